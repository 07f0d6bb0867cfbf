// The facility index pair: table accessors, comparisons, opening, and the
// refusal of files that would make the readers leave the mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <type_traits>

#include "core/test_support.h"
#include "format_writer/byte_buffer.h"
#include "format_writer/index_writer.h"
#include "index/airport_search.h"
#include "index/facility_index.h"
#include "platform/last_error.h"

namespace wexo {
namespace {

using formats::ByteBuffer;
using formats::IndexWriter;
using formats::WriteFileBytes;
using testing::TempDir;

// The ordered search and the walk over the table, which answer alike.
using SearchFunction = AirportSearchResult (*)(const FacilityIndex&, const AirportQuery&);
// Adapts the linear walk to SearchFunction so that both searches can be looped over in
// kBothSearches; every test expects the same rows from either one.
AirportSearchResult WalkTheTable(const FacilityIndex& index, const AirportQuery& query) {
  return SearchAirportsLinear(index, query);
}
const SearchFunction kBothSearches[] = {&SearchAirports, &WalkTheTable};

// Writes the bytes to dir/name and maps that file through the Wine prefix; callers assert the
// pointer before using it.
MappedFilePtr MapBytes(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  WriteFileBytes(dir / name, bytes);
  return MappedFilePtr(OpenMappedFile(WinePrefix(), (dir / name).c_str()));
}

TEST(StrIndexTables, CountsComeFromNeighbouringOffsets) {
  TempDir dir;
  ByteBuffer b;
  // STR_INDEX starts with six offsets; table k runs from offset k to offset k + 1 in 4-byte
  // elements: regions (24-24)/4 = 0, countries (32-24)/4 = 2, states 0, cities (40-32)/4 = 2,
  // airports (52-40)/4 = 3.
  for (uint32_t off : {24u, 24u, 32u, 32u, 40u, 52u}) b.u32(off);
  b.padTo(52);
  auto str = MapBytes(dir, "STR_INDEX", b.bytes());
  ASSERT_TRUE(str);
  EXPECT_EQ(RegionCount(str.get()), 0);
  EXPECT_EQ(CountryCount(str.get()), 2);
  EXPECT_EQ(StateCount(str.get()), 0);
  EXPECT_EQ(CityCount(str.get()), 2);
  EXPECT_EQ(AirportCount(str.get()), 3);
  EXPECT_EQ(AirportTable(str.get()), str->view + 40);
}

TEST(StrIndexTables, ADifferenceOfTenHoldsTwoElements) {
  TempDir dir;
  ByteBuffer b;
  // The region table spans 34 - 24 = 10 bytes; integer division by 4 gives 2 elements, and the
  // spare 2 bytes are ignored rather than refused.
  for (uint32_t off : {24u, 34u, 34u, 34u, 34u, 34u}) b.u32(off);
  b.padTo(34);
  auto str = MapBytes(dir, "STR_INDEX", b.bytes());
  EXPECT_EQ(RegionCount(str.get()), 2);
}

TEST(StrIndexTables, AccessorsFailWithoutAnOpenRecord) {
  SetLastError(0);
  EXPECT_EQ(AirportCount(nullptr), -1);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CityTable(nullptr), nullptr);

  TempDir dir;
  ByteBuffer b;
  for (int i = 0; i < 6; ++i) b.u32(24);
  auto str = MapBytes(dir, "STR_INDEX", b.bytes());
  // MappedFilePtr still owns the record after the close, so the accessors get a non-null but
  // closed record; they answer -1 or nullptr with ERROR_FILE_NOT_FOUND instead of
  // ERROR_INVALID_PARAMETER.
  CloseMappedFile(str.get());
  EXPECT_EQ(RegionCount(str.get()), -1);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegionTable(str.get()), nullptr);
}

TEST(IndexEntries, FileReferenceIsCountedFromTheAirportEntry) {
  TempDir dir;
  ByteBuffer b;
  b.padTo(1000);
  b.u32(0);  // parent
  b.u32(0);  // ident
  b.zeros(8);
  // The entry at 1000 holds its parent at +0, its identifier entry at +4 and fileRefOffset at +16,
  // and its name from +32; the word at +24, nameLength in other cases, stays zero.
  b.u32(60);  // fileRefOffset
  b.zeros(12);
  b.cstr("X");
  b.padTo(1060);
  for (uint32_t w : {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u, 0x00012A40u}) b.u32(w);
  auto idx = MapBytes(dir, "INDEX_FILE", b.bytes());
  ASSERT_TRUE(idx);
  // fileRefOffset counts from the entry's own start: 1000 + 60 = 1060. The reference there is four
  // GUID words and then the airport's offset in its scenery file.
  EXPECT_EQ(AirportFileRefOffset(idx.get(), 1000), 1060u);
  const AirportFileRef ref = ReadAirportFileRef(idx.get(), 1000);
  EXPECT_EQ(ref.fileGuid[0], 0x11111111u);
  EXPECT_EQ(ref.fileGuid[3], 0x44444444u);
  EXPECT_EQ(ref.airportOffset, 0x00012A40u);
}

struct CompareCase {
  const char* a;
  const char* b;
  int expected;
};

TEST(NoCaseComparison, FoldsOnlyAsciiLettersAndComparesUnsignedBytes) {
  // Letters fold to lower case before the unsigned compare: "_x" against "Ax" compares '_' (0x5F)
  // with 'a' (0x61) and gives -1, and 0xE9 sorts after 'e' because bytes are unsigned.
  const CompareCase cases[] = {
      {"Abbey", "abbey field", -1},
      {"ZULU", "zulu", 0},
      {"Z", "a", 1},
      {"_x", "Ax", -1},
      {"", "", 0},
      {"a", "", 1},
      {"\xE9t\xE9", "ete", 1},
      {"\xC9T\xC9", "\xE9t\xE9", -1},  // no folding beyond ASCII
      {"abbot", "ABBOT", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareNoCase(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(NoCaseComparison, PrefixMatch) {
  struct Case {
    const char* text;
    const char* prefix;
    bool expected;
  };
  // The prefix must sit at the very start of the text, must not be longer than it, and must match
  // non-ASCII bytes exactly; "S\xC9o" fails against "s\xE9".
  const Case cases[] = {
      {"SAN DIEGO", "san", true}, {"Santa Maria", "san", true}, {"Lake San Marcos", "san", false},
      {"KSEA", "k", true},        {"kbfi", "K", true},          {"Abcdefghi", "abcdefghij", false},
      {"anything", "", true},     {"S\xE9o", "s\xE9", true},    {"S\xC9o", "s\xE9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(StartsWithNoCase(c.text, c.prefix), c.expected) << c.text << " / " << c.prefix;
}

TEST(IndexEntries, EntryComparisonsReadNamesAndIdentifiers) {
  TempDir dir;
  IndexWriter w;
  const uint32_t r = w.AddRegion("R");
  const uint32_t c = w.AddCity("C", w.AddState("S", w.AddCountry("K", r)));
  const uint32_t abbey = w.AddAirport("Abbey", "KZZZ", c);
  const uint32_t field = w.AddAirport("abbey field", "kaaa", c);
  const uint32_t noIdent = w.AddAirport("Zulu", "", c);
  w.WriteTo(dir.path());
  MappedFilePtr idx(OpenMappedFile(WinePrefix(), (dir / "INDEX_FILE").c_str()));
  ASSERT_TRUE(idx);
  EXPECT_LT(CompareEntryNames(idx.get(), abbey, field), 0);
  EXPECT_GT(CompareEntryIdents(idx.get(), abbey, field), 0);
  // An airport with an empty identifier compares equal by identifier to any other, in either
  // argument position, so it is not sorted to one end.
  EXPECT_EQ(CompareEntryIdents(idx.get(), abbey, noIdent), 0);
  EXPECT_EQ(CompareEntryIdents(idx.get(), noIdent, field), 0);
  EXPECT_EQ(CompareEntryNames(nullptr, abbey, field), 0);
  EXPECT_STREQ(AirportIdentText(idx.get(), noIdent), "");
}

// Only the opening functions put files into an index, so an index with both
// files open is always a validated one.
static_assert(!std::is_aggregate_v<FacilityIndex>);
// Outside code cannot move-assign an IndexFileHandle or build one from a raw MappedFilePtr, so it
// cannot put an unchecked mapping into an opened index.
static_assert(!std::is_assignable_v<IndexFileHandle&, IndexFileHandle&&>);
static_assert(!std::is_constructible_v<IndexFileHandle, MappedFilePtr>);

// A small valid pair written afresh for every case, then one change per
// case: each must be refused at the offset and field of its fault, or, for
// the cases that stay inside the format, opened.
struct SmallPair {
  // Builds a single region-country-state-city-airport chain; each value the writer returns is that
  // entry's offset in INDEX_FILE, which the mutations use to aim their changes.
  SmallPair() {
    region = w.AddRegion("Europe");
    country = w.AddCountry("France", region);
    state = w.AddState("Ile-de-France", country);
    city = w.AddCity("Paris", state);
    airport = w.AddAirport("Charles de Gaulle", "LFPG", city);
  }
  // Writer steps a case adds before the bytes are taken.
  void Finish() {
    index = w.IndexFileBytes();
    str = w.StrIndexBytes();
    // The airport's word at +4 is its identifier entry's offset. Finish must run after any build
    // steps, because later writer calls would not reach index and str.
    ident = ReadU32(index.data() + airport + 4);
  }
  void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    // Writes v little-endian; at() throws std::out_of_range if a mutation aims past the buffer,
    // instead of writing outside it.
    for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
  }
  // The start of a 32-byte bucket inside a run of zeros, where every offset
  // reads as an entry with an empty name: several entries fit in it.
  uint32_t AddZeroBucket() { return (w.AddZeros(96) + 31) & ~31u; }
  // STR_INDEX offset of element i of table k.
  size_t ElementAt(int k, uint32_t i) const { return ReadU32(str.data() + 4 * k) + 4 * size_t(i); }

  IndexWriter w;
  // These offsets stay those of the chain the constructor wrote, unless a case reassigns one, as
  // EmptyTables does with airport.
  uint32_t region = 0, country = 0, state = 0, city = 0, airport = 0, ident = 0;
  uint32_t second = 0;  // a second airport, for the cases that add one
  // The written bytes that mutations change; they stay empty until Finish.
  std::vector<uint8_t> index, str;
};

struct Mutation {
  const char* name;
  std::function<void(SmallPair&)> build;   // writer steps; may be empty
  std::function<void(SmallPair&)> mutate;  // changes to the written bytes; may be empty
  const char* file;
  // A function of the pair, because the offset at fault is known only once the bytes are written
  // and changed.
  std::function<uint64_t(const SmallPair&)> offset;
  const char* field;
  const char* said;  // a piece of the problem's text
};

// Lets gtest name a failing case by its name instead of printing the std::function members.
void PrintTo(const Mutation& m, std::ostream* os) { *os << m.name; }

class CorruptIndex : public ::testing::TestWithParam<Mutation> {};

TEST_P(CorruptIndex, IsRefusedAtItsFieldAndOffset) {
  const Mutation& m = GetParam();
  SmallPair pair;
  // The order matters: writer steps come before Finish takes the bytes, and byte changes come
  // after it.
  if (m.build) m.build(pair);
  pair.Finish();
  if (m.mutate) m.mutate(pair);
  const uint64_t offset = m.offset(pair);

  FacilityIndex fromMemory;
  IndexProblem problem;
  // Cleared first, so the ERROR_INVALID_DATA checked below must come from this open.
  SetLastError(0);
  // Opening from memory returns 0 on refusal, fills problem, and leaves fromMemory closed.
  EXPECT_EQ(OpenIndexPairFromMemory(pair.index.data(), pair.index.size(), pair.str.data(), pair.str.size(), fromMemory,
                                    &problem),
            0);
  EXPECT_EQ(LastError(), ERROR_INVALID_DATA);
  EXPECT_FALSE(fromMemory.isOpen());
  EXPECT_EQ(problem.file, m.file);
  EXPECT_EQ(problem.offset, offset);
  EXPECT_EQ(problem.field, m.field);
  EXPECT_NE(problem.what.find(m.said), std::string::npos) << problem.what;

  // The window's open reads the same files and says the same.
  TempDir dir;
  // The same bytes are written as files, so the open used by the window must refuse them with the
  // same offset and field.
  WriteFileBytes(dir / "INDEX_FILE", pair.index);
  WriteFileBytes(dir / "STR_INDEX", pair.str);
  FacilityIndex opened;
  const Result<void> result = OpenIndexPair(WinePrefix(), dir.path(), opened);
  ASSERT_FALSE(result);
  EXPECT_FALSE(opened.indexFile);
  EXPECT_EQ(result.failure().code, ERROR_INVALID_DATA);
  // The failure names the full path, the folder joined to the file name by a backslash.
  EXPECT_EQ(result.failure().file, dir.path() + "\\" + m.file);
  EXPECT_EQ(result.failure().offset, offset);
  EXPECT_EQ(result.failure().field, m.field);
  const std::string message = IndexOpenMessage(result.failure(), MessageForm::kErrorBox);
  char where[64];
  // For offset 40 this gives " at offset 0x00000028 (40)": the hex form padded to eight digits,
  // then the decimal.
  std::snprintf(where, sizeof where, " at offset 0x%08llX (%llu)", static_cast<unsigned long long>(offset),
                static_cast<unsigned long long>(offset));
  // rfind(..., 0) == 0 tests for a prefix. "ERROR:D" is ERROR_INVALID_DATA (13) in hex, and each
  // line ends in CRLF in the box form.
  EXPECT_EQ(message.rfind(std::string("ERROR:D Cannot open ") + m.file + ".\r\n\r\nThe data is invalid.\r\n", 0), 0u)
      << message;
  EXPECT_NE(message.find(std::string(m.file) + where + ": " + problem.what), std::string::npos) << message;
}

// Used both as a listed table element and as a parent offset, and then expected verbatim as the
// reported offset.
constexpr uint32_t kFar = 0xFFFFFFF0u;

const Mutation kMutations[] = {
    {"AirportEntryPastTheEnd",
     {},
     [](SmallPair& t) { t.Put32(t.str, t.ElementAt(4, 0), uint32_t(t.index.size()) - 8); },
     "INDEX_FILE",
     [](const SmallPair& t) { return uint64_t(t.index.size() - 8); },
     "entry",
     "past the end"},
    {"EntryOffsetFarPastTheEnd",
     {},
     [](SmallPair& t) { t.Put32(t.str, t.ElementAt(4, 0), kFar); },
     "INDEX_FILE",
     [](const SmallPair&) { return uint64_t(kFar); },
     "entry",
     "airport table element 0"},
    {"UnterminatedName",
     {},
     [](SmallPair& t) {
       // The airport is the last entry, its file reference after its name.
       for (size_t i = t.airport + 32; i < t.index.size(); ++i) t.index[i] = 'x';
     },
     "INDEX_FILE",
     [](const SmallPair& t) { return uint64_t(t.airport) + 32; },
     "nameText",
     "no terminating zero"},
    {"NameLongerThanTheScanCap",
     [](SmallPair& t) { t.second = t.w.AddAirport(std::string(kMaxNameScanBytes, 'N'), "", t.city); },
     {},
     "INDEX_FILE",
     [](const SmallPair& t) { return uint64_t(t.second) + 32; },
     "nameText",
     "longer than 65535 bytes"},
    {"MegabyteNameListedOverAndOver",
     [](SmallPair& t) { t.second = t.w.AddAirport(std::string(1 << 20, 'M'), "", t.city); },
     [](SmallPair& t) {
       // Every airport element, many more of them, names the long one.
       ByteBuffer b;
       // The megabyte airport is listed as every one of 1000 airport elements.
       const uint32_t airports = 1000;
       // STR_INDEX offset 16 holds tableOffset[4], the start of the airport table.
       const uint32_t start = ReadU32(t.str.data() + 16);
       for (int k = 0; k < 5; ++k) b.u32(ReadU32(t.str.data() + 4 * k));
       // The sixth header word, the end of the last table, is moved to 1000 elements past the
       // airport table's start.
       b.u32(start + 4 * airports);
       // Bytes between the header and the airport table are copied unchanged, so the other tables'
       // elements stay where their offsets say.
       b.raw(std::string(t.str.begin() + 24, t.str.begin() + start));
       for (uint32_t i = 0; i < airports; ++i) b.u32(t.second);
       // The refusal is expected at start + 4: element 1 repeats element 0, so the second listing
       // of the entry is the fault.
       t.str = b.take();
     },
     "STR_INDEX", [](const SmallPair& t) { return uint64_t(ReadU32(t.str.data() + 16)) + 4; }, "table element",
     "again"},
    {"BrokenParentChain",
     {},
     [](SmallPair& t) { t.Put32(t.index, t.state, 0x00FFFFFFu); },
     "INDEX_FILE",
     [](const SmallPair& t) { return uint64_t(t.state); },
     "parentOffset",
     "no table lists"},
    {"CountryWhoseParentIsACity",
     {},
     [](SmallPair& t) { t.Put32(t.index, t.country, t.city); },
     "INDEX_FILE",
     [](const SmallPair& t) { return uint64_t(t.country); },
     "parentOffset",
     "is a city, not a region"},
    {"CityWhoseParentIsItself",
     {},
     [](SmallPair& t) { t.Put32(t.index, t.city, t.city); },
     "INDEX_FILE",
     [](const SmallPair& t) { return uint64_t(t.city); },
     "parentOffset",
     "is a city, not a state"},
    {"AirportWhoseParentIsItself",
     {},
     [](SmallPair& t) { t.Put32(t.index, t.airport, t.airport); },
     "INDEX_FILE",
     [](const SmallPair& t) { return uint64_t(t.airport); },
     "parentOffset",
     "is an airport, not a city"},
    {"ZeroedIndexFile",
     {},
     [](SmallPair& t) { std::fill(t.index.begin(), t.index.end(), 0); },
     "INDEX_FILE",
     [](const SmallPair& t) { return uint64_t(t.country); },
     "parentOffset",
     "not a region"},
    {"AirportUnderAnUnlistedEntryOfACountry",
     [](SmallPair& t) { t.second = t.w.AddAirport("Field", "", t.w.AddLooseEntry("", t.country)); },
     {},
     "INDEX_FILE",
     [](const SmallPair& t) { return uint64_t(t.second); },
     "parentOffset",
     "is an entry no table lists, not a city"},
    {"UnlistedCityWithANameLongerThanTheScanCap",
     [](SmallPair& t) {
       // As with a listed airport, a name of kMaxNameScanBytes bytes is refused while one byte
       // fewer opens. The entry is read only as the airport's parent, so the message calls it an
       // unlisted city entry.
       t.second = t.w.AddLooseEntry(std::string(kMaxNameScanBytes, 'N'), t.state);
       t.w.AddAirport("Field", "", t.second);
     },
     {},
     "INDEX_FILE",
     [](const SmallPair& t) { return uint64_t(t.second) + 32; },
     "nameText",
     "unlisted city entry"},
    {"IdentifierWithANameLongerThanTheScanCap",
     [](SmallPair& t) { t.second = t.w.AddAirport("Field", std::string(kMaxNameScanBytes + 10, 'I'), t.city); },
     {},
     "INDEX_FILE",
     [](const SmallPair& t) { return uint64_t(ReadU32(t.index.data() + t.second + 4)) + 32; },
     "nameText",
     "identifier entry"},
    {"IdentifierOutside",
     {},
     [](SmallPair& t) { t.Put32(t.index, t.airport + 4, 0x7FFFFFFFu); },
     "INDEX_FILE",
     [](const SmallPair&) { return uint64_t(0x7FFFFFFFu); },
     "entry",
     "identifier entry"},
    {"FileReferenceOutside",
     {},
     [](SmallPair& t) { t.Put32(t.index, t.airport + 16, 0x1000u); },
     "INDEX_FILE",
     [](const SmallPair& t) { return uint64_t(t.airport) + 0x1000u; },
     "fileRefOffset",
     "past the end"},
    {"SameAirportTwiceInItsTable", [](SmallPair& t) { t.second = t.w.AddAirport("Orly", "LFPO", t.city); },
     [](SmallPair& t) { t.Put32(t.str, t.ElementAt(4, 1), t.airport); }, "STR_INDEX",
     [](const SmallPair& t) { return uint64_t(t.ElementAt(4, 1)); }, "table element",
     "airport table element 1 lists the entry"},
    {"CityListedAsAnAirportToo",
     {},
     [](SmallPair& t) { t.Put32(t.str, t.ElementAt(4, 0), t.city); },
     "STR_INDEX",
     [](const SmallPair& t) { return uint64_t(t.ElementAt(4, 0)); },
     "table element",
     "city table element 0 lists it already"},
    {"RegionElementNamingAnAirport",
     {},
     [](SmallPair& t) { t.Put32(t.str, t.ElementAt(0, 0), t.airport); },
     "STR_INDEX",
     [](const SmallPair& t) { return uint64_t(t.ElementAt(4, 0)); },
     "table element",
     "region table element 0 lists it already"},
    {"CountryUnderAnUnlistedEntryBesideTwoRegions",
     [](SmallPair& t) {
       // zeros + 8 reads as an empty-named entry in a bucket whose offsets 0 and 16 are listed
       // regions; the refusal shows that parents are matched by exact offset, not by a bucket
       // holding listed entries.
       const uint32_t zeros = t.AddZeroBucket();
       t.w.ListOffset(0, zeros);
       t.w.ListOffset(0, zeros + 16);
       t.second = t.w.AddCountry("Andorra", zeros + 8);
     },
     {},
     "INDEX_FILE",
     [](const SmallPair& t) { return uint64_t(t.second); },
     "parentOffset",
     "is an entry no table lists, not a region"},
    {"RepeatedInACrowdedBucket",
     [](SmallPair& t) {
       // Regions at zeros and zeros + 8 share a bucket; zeros + 8 is then listed again as city
       // element 1 (Paris is element 0), and that repeat is caught even beside its neighbour.
       const uint32_t zeros = t.AddZeroBucket();
       t.w.ListOffset(0, zeros);
       t.w.ListOffset(0, zeros + 8);
       t.w.ListOffset(3, zeros + 8);
     },
     {},
     "STR_INDEX",
     [](const SmallPair& t) { return uint64_t(t.ElementAt(3, 1)); },
     "table element",
     "city table element 1 lists the entry at 0x"},
    {"PastTheEndListedTwice",
     [](SmallPair& t) {
       // Cities 1 and 2 both name an offset past the end of INDEX_FILE. The fault reported is the
       // repeat at element 2, citing element 1, not the offset lying outside the file.
       t.w.ListOffset(3, kFar);
       t.w.ListOffset(3, kFar);
     },
     {},
     "STR_INDEX",
     [](const SmallPair& t) { return uint64_t(t.ElementAt(3, 2)); },
     "table element",
     "city table element 2 lists the entry at 0xFFFFFFF0 again (city table element 1"},
    {"CountryUnderACityPastTheEnd",
     [](SmallPair& t) {
       // The country's parent is refused as a city, a kind known from the city table's listing
       // alone, although no entry lies at that offset.
       t.w.ListOffset(3, kFar);
       t.second = t.w.AddCountry("Andorra", kFar);
     },
     {},
     "INDEX_FILE",
     [](const SmallPair& t) { return uint64_t(t.second); },
     "parentOffset",
     "is a city, not a region"},
    {"RepeatedCityNamedBeforeAnAirportRepeatedLowerDown",
     [](SmallPair& t) {
       // Both tables get a repeat: the airport is listed again as airport element 1 and Lyon as
       // city element 2. The city's repeat is reported, since the city table lies before the
       // airport table in STR_INDEX, though the writer added the airport's repeat first.
       t.second = t.w.AddCity("Lyon", t.state);
       t.w.ListOffset(4, t.airport);
       t.w.ListOffset(3, t.second);
     },
     {},
     "STR_INDEX",
     [](const SmallPair& t) { return uint64_t(t.ElementAt(3, 2)); },
     "table element",
     "(city table element 1 lists it already)"},
    {"DecreasingTableOffsets",
     {},
     [](SmallPair& t) { t.Put32(t.str, 8, ReadU32(t.str.data() + 4) - 2); },
     "STR_INDEX",
     [](const SmallPair&) { return uint64_t(8); },
     "tableOffset[2]",
     "smaller than the one before"},
    {"TablePastTheEnd",
     {},
     [](SmallPair& t) { t.Put32(t.str, 20, uint32_t(t.str.size()) + 4); },
     "STR_INDEX",
     [](const SmallPair&) { return uint64_t(20); },
     "tableOffset[5]",
     "past the end"},
    {"HeaderCutShort",
     {},
     [](SmallPair& t) { t.str.resize(20); },
     "STR_INDEX",
     [](const SmallPair&) { return uint64_t(0); },
     "tableOffset",
     "cut short"},
};

// The generator names each case by its name field, so each name must be a valid gtest test name.
INSTANTIATE_TEST_SUITE_P(Mutations, CorruptIndex, ::testing::ValuesIn(kMutations),
                         [](const ::testing::TestParamInfo<Mutation>& info) { return std::string(info.param.name); });

// Pairs at the edges of what the format allows open, from files and from
// memory alike.
struct Allowed {
  const char* name;
  std::function<void(SmallPair&)> build;
  std::function<void(SmallPair&)> mutate;
};

void PrintTo(const Allowed& a, std::ostream* os) { *os << a.name; }

class AllowedIndex : public ::testing::TestWithParam<Allowed> {};

// Each allowed pair must open from memory and from files alike.
TEST_P(AllowedIndex, Opens) {
  SmallPair pair;
  if (GetParam().build) GetParam().build(pair);
  pair.Finish();
  if (GetParam().mutate) GetParam().mutate(pair);
  FacilityIndex fromMemory;
  IndexProblem problem;
  EXPECT_EQ(OpenIndexPairFromMemory(pair.index.data(), pair.index.size(), pair.str.data(), pair.str.size(), fromMemory,
                                    &problem),
            1)
      << problem.field << ": " << problem.what;
  EXPECT_TRUE(fromMemory.isOpen());
  // The name order holds one entry for every element of the airport table.
  EXPECT_EQ(fromMemory.order().size(), size_t(AirportCount(fromMemory.strIndex.get())));
  TempDir dir;
  WriteFileBytes(dir / "INDEX_FILE", pair.index);
  WriteFileBytes(dir / "STR_INDEX", pair.str);
  FacilityIndex opened;
  // OpenPairMessage yields the open's error text, which is empty when the pair opens.
  EXPECT_EQ(testing::OpenPairMessage(WinePrefix(), dir.path(), opened), "");
}

const Allowed kAllowed[] = {
    {"AsWritten", {}, {}},
    {"NameOf259Bytes", [](SmallPair& t) { t.w.AddAirport(std::string(kMaxNameBytes, 'N'), "", t.city); }, {}},
    {"NameJustWithinTheScanCap",
     [](SmallPair& t) { t.w.AddAirport(std::string(kMaxNameScanBytes - 1, 'N'), "", t.city); },
     {}},
    {"NameLengthCountingTheTerminator", {}, [](SmallPair& t) { t.Put32(t.index, t.airport + 24, 18); }},
    // nameLength is carried, never relied on: no value of it refuses a file.
    {"NameLengthUnlikeTheName", {}, [](SmallPair& t) { t.Put32(t.index, t.airport + 24, 5); }},
    {"UnlistedCityWithAnOddNameLength",
     [](SmallPair& t) {
       // An unlisted entry under a state may be an airport's parent, unlike one under a country;
       // its nameLength of 2, unlike its 7-byte name, does not matter.
       t.second = t.w.AddLooseEntry("Nowhere", t.state);
       t.w.AddAirport("Field", "", t.second);
     },
     [](SmallPair& t) { t.Put32(t.index, t.second + 24, 2); }},
    {"IdentifierNameRunningPastItsLength",
     {},
     [](SmallPair& t) { std::fill(t.index.begin() + t.ident + 32, t.index.begin() + t.airport, uint8_t('x')); }},
    // Only an identifier's name is read: any entry inside the file may be one.
    {"IdentifierIsACity", {}, [](SmallPair& t) { t.Put32(t.index, t.airport + 4, t.city); }},
    {"IdentifierIsTheAirportItself", {}, [](SmallPair& t) { t.Put32(t.index, t.airport + 4, t.airport); }},
    {"IdentifierIsARegionSharingItsBucket",
     [](SmallPair& t) {
       // Three listed regions fill offsets 0, 8 and 16 of one bucket, and the airport's identifier
       // points at the middle one; any entry may serve as an identifier.
       t.second = t.AddZeroBucket();
       for (uint32_t d : {0u, 8u, 16u}) t.w.ListOffset(0, t.second + d);
     },
     [](SmallPair& t) { t.Put32(t.index, t.airport + 4, t.second + 8); }},
    // STR_INDEX is read only through its tables: a table may begin inside
    // the header, whose bytes are then checked as elements like any other.
    {"ZeroedStrIndex", {}, [](SmallPair& t) { std::fill(t.str.begin(), t.str.end(), 0); }},
    {"TableStartingInsideTheHeader", {}, [](SmallPair& t) { t.Put32(t.str, 0, 20); }},
    {"AirportWithoutIdentifier", [](SmallPair& t) { t.w.AddAirport("Heliport", "", t.city); }, {}},
    {"TwoAirportsSharingAnIdentifierEntry", [](SmallPair& t) { t.second = t.w.AddAirport("Orly", "LFPO", t.city); },
     [](SmallPair& t) { t.Put32(t.index, t.second + 4, t.ident); }},
    {"EmptyTables",
     [](SmallPair& t) {
       // A fresh writer with only a region. airport is set to the region's offset, so that
       // Finish's read at airport + 4 stays inside the new, smaller bytes.
       t.w = IndexWriter();
       t.airport = t.w.AddRegion("Alone");
     },
     {}},
    {"AirportUnderAnUnlistedCityOfAState",
     [](SmallPair& t) { t.w.AddAirport("Field", "", t.w.AddLooseEntry("", t.state)); },
     {}},
    {"EntriesSharingA32ByteBucket",
     [](SmallPair& t) {
       // Countries name the regions at +8 and +0 of a shared bucket as parents; each resolves by
       // its exact offset among three neighbours.
       t.second = t.AddZeroBucket();
       for (uint32_t d : {0u, 8u, 16u}) t.w.ListOffset(0, t.second + d);
       t.w.AddCountry("Andorra", t.second + 8);
       t.w.AddCountry("Monaco", t.second);
     },
     // An identifier entry no table lists, in the same bucket.
     [](SmallPair& t) { t.Put32(t.index, t.airport + 4, t.second + 24); }},
};

INSTANTIATE_TEST_SUITE_P(Edges, AllowedIndex, ::testing::ValuesIn(kAllowed),
                         [](const ::testing::TestParamInfo<Allowed>& info) { return std::string(info.param.name); });

// Every element of the airport table is an airport, its first and its last
// too: each is ordered, found by its name, identifier and city, and shown
// with its city. The table order is unlike the name and identifier orders,
// so that neither edge is found by lying at an edge of an order.
struct TableEdgeAirport {
  const char* name;
  const char* ident;
  const char* city;
};

const TableEdgeAirport kTableEdgeAirports[] = {
    {"Kilo Field", "KKIL", "Kent"},  {"Alpha Strip", "PAAA", "Ash"},    {"Zulu Base", "BZZZ", "York"},
    {"Delta Park", "XDDD", "Dover"}, {"Mike Airfield", "MMMM", "Mold"},
};

TEST(AirportTable, FirstAndLastAirportsAreOrderedFoundAndShown) {
  // For the table of the first n airports above: the names in name order and
  // in identifier order.
  struct Case {
    size_t n;
    std::vector<std::string> byName;
    std::vector<std::string> byIdent;
  };
  // Identifier order sorts by identifier, not by name: for n = 5, BZZZ, KKIL, MMMM, PAAA, XDDD
  // gives Zulu, Kilo, Mike, Alpha, Delta.
  const Case cases[] = {
      {1, {"Kilo Field"}, {"Kilo Field"}},
      {2, {"Alpha Strip", "Kilo Field"}, {"Kilo Field", "Alpha Strip"}},
      {3, {"Alpha Strip", "Kilo Field", "Zulu Base"}, {"Zulu Base", "Kilo Field", "Alpha Strip"}},
      {5,
       {"Alpha Strip", "Delta Park", "Kilo Field", "Mike Airfield", "Zulu Base"},
       {"Zulu Base", "Kilo Field", "Mike Airfield", "Alpha Strip", "Delta Park"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("airports in the table: " + std::to_string(c.n));
    IndexWriter w;
    // Every airport gets a city of its own under one state, so a city filter isolates exactly one
    // airport.
    const uint32_t state = w.AddState("Shire", w.AddCountry("Land", w.AddRegion("Zone")));
    std::vector<uint32_t> airports, cities;
    for (size_t k = 0; k < c.n; ++k) {
      cities.push_back(w.AddCity(kTableEdgeAirports[k].city, state));
      airports.push_back(w.AddAirport(kTableEdgeAirports[k].name, kTableEdgeAirports[k].ident, cities.back()));
    }
    TempDir dir;
    w.WriteTo(dir.path());
    FacilityIndex index;
    ASSERT_EQ(testing::OpenPairMessage(WinePrefix(), dir.path(), index), "");
    ASSERT_EQ(index.order().size(), c.n);
    // Every airport here has an identifier, so the identifier order counts all n of them.
    ASSERT_EQ(index.order().identCount(), c.n);

    std::vector<std::string> byName, byIdent;
    for (uint32_t a : index.order().byName()) byName.push_back(EntryName(index.indexFile.get(), a));
    for (size_t i = 0; i < c.n; ++i)
      byIdent.push_back(EntryName(index.indexFile.get(), index.order().IdentOrderAirport(i)));
    EXPECT_EQ(byName, c.byName);
    EXPECT_EQ(byIdent, c.byIdent);

    for (SearchFunction search : kBothSearches) {
      // An empty query returns every airport.
      EXPECT_EQ(search(index, {}).rows.size(), c.n);
      // k runs over the first and the last table element, which are the same airport when n is 1.
      for (size_t k : {size_t(0), c.n - 1}) {
        SCOPED_TRACE(kTableEdgeAirports[k].name);
        const std::vector<uint32_t> just = {airports[k]};
        // The first field of the query is the name typed and the second the identifier; each
        // search must return just this airport.
        EXPECT_EQ(search(index, {kTableEdgeAirports[k].name, "", {}}).rows, just);
        EXPECT_EQ(search(index, {"", kTableEdgeAirports[k].ident, {}}).rows, just);
        AirportQuery byCity;
        byCity.filters.city = cities[k];
        EXPECT_EQ(search(index, byCity).rows, just);
      }
    }
    for (size_t k : {size_t(0), c.n - 1}) {
      EXPECT_STREQ(ReadAirportRow(index, airports[k]).city, kTableEdgeAirports[k].city);
      // Column 1 of an airport row is its identifier; column 0, used below, is its name.
      EXPECT_STREQ(AirportRowCell(index, airports[k], 1), kTableEdgeAirports[k].ident);
    }
    // With no filter above it, the city list holds every city, in the order they were added here.
    const auto cityList = FillFilterList(index, FilterLevel::City, {});
    ASSERT_TRUE(cityList);
    EXPECT_EQ(cityList->items, cities);
  }
}

// Names of any length open whatever their nameLength; what is shown, searched
// and ordered of a name is its first 259 bytes.
enum class NameLengthIs { Length, LengthAndZero, Zero, MinusOne, RoundedUpTo4, Largest };

// Gives the nameLength word written at +24. For length 258, RoundedUpTo4 gives (258 + 1 + 3) & ~3
// = 260, and MinusOne is stored as 0xFFFFFFFF.
int32_t StatedLength(NameLengthIs rule, uint32_t length) {
  switch (rule) {
    case NameLengthIs::Length: return int32_t(length);
    case NameLengthIs::LengthAndZero: return int32_t(length + 1);
    case NameLengthIs::Zero: return 0;
    case NameLengthIs::MinusOne: return -1;
    case NameLengthIs::RoundedUpTo4: return int32_t((length + 1 + 3) & ~3u);
    case NameLengthIs::Largest: return 0x7FFFFFFF;
  }
  // Only a value outside the enum reaches this return.
  return 0;
}

class LongName : public ::testing::TestWithParam<std::tuple<uint32_t, NameLengthIs>> {};

TEST_P(LongName, OpensShownSearchedAndOrderedByItsFirst259Bytes) {
  const auto [length, rule] = GetParam();
  // "Long field ..." with 'X' as byte 258 (the last shown) and 'Y' as byte
  // 259 (the first cut off), where the name reaches them.
  std::string name = "Long field " + std::string(length - 11, 'm');
  if (length > 258) name[258] = 'X';
  if (length > 259) name[259] = 'Y';
  // For length 258 neither mark is set, and shown is the whole name.
  const std::string shown = name.substr(0, 259);

  SmallPair t;
  // With Charles de Gaulle already in the table, only these three names start with "l".
  const uint32_t first = t.w.AddAirport("Lisbon", "LPPT", t.city);
  const uint32_t longOne = t.w.AddAirport(name, "LONG", t.city);
  const uint32_t last = t.w.AddAirport("Lyon", "LFLL", t.city);
  t.Finish();
  // The stated length is overwritten in the bytes after Finish, so the writer's own value is
  // replaced.
  t.Put32(t.index, longOne + 24, uint32_t(StatedLength(rule, length)));

  FacilityIndex index;
  IndexProblem problem;
  ASSERT_EQ(OpenIndexPairFromMemory(t.index.data(), t.index.size(), t.str.data(), t.str.size(), index, &problem), 1)
      << problem.field << ": " << problem.what;
  TempDir dir;
  WriteFileBytes(dir / "INDEX_FILE", t.index);
  WriteFileBytes(dir / "STR_INDEX", t.str);
  FacilityIndex fromFiles;
  EXPECT_EQ(testing::OpenPairMessage(WinePrefix(), dir.path(), fromFiles), "");

  // EntryName gives the whole stored name, never cut to the shown part.
  EXPECT_EQ(std::string(EntryName(index.indexFile.get(), longOne)), name);
  EXPECT_EQ(ShownName(AirportRowCell(index, longOne, 0)), shown);
  EXPECT_EQ(ShownName(AirportRowCell(index, longOne, 1)), "LONG");

  // 'Lisbon' < 'Long field' < 'Lyon', by name and by the walk alike.
  const std::vector<uint32_t> byName = {first, longOne, last};
  for (SearchFunction search : kBothSearches) {
    EXPECT_EQ(search(index, {"l", "", {}}).rows, byName);
    EXPECT_EQ(search(index, {"LONG FIELD", "", {}}).rows, std::vector<uint32_t>{longOne});
    EXPECT_EQ(search(index, {shown, "", {}}).rows, std::vector<uint32_t>{longOne});
    // Nothing past the shown part is matched: a longer prefix finds nothing.
    EXPECT_EQ(search(index, {shown + "Y", "", {}}).rows, std::vector<uint32_t>{});
  }
  // SortResultRows on column 0, ascending, must give the same name order as the search.
  std::vector<uint32_t> rows = {last, longOne, first};
  SortResultRows(index, rows, 0, true);
  EXPECT_EQ(rows, byName);
  EXPECT_LT(CompareEntryNames(index.indexFile.get(), first, longOne), 0);
  EXPECT_GT(CompareEntryNames(index.indexFile.get(), last, longOne), 0);
}

// Builds names such as Bytes258_NameLengthLength; kRules is indexed by the enum's value, so its
// order must follow the enum's declaration.
std::string LongNameCaseName(const ::testing::TestParamInfo<LongName::ParamType>& info) {
  static const char* const kRules[] = {"Length", "LengthAndZero", "Zero", "MinusOne", "RoundedUpTo4", "Largest"};
  return "Bytes" + std::to_string(std::get<0>(info.param)) + "_NameLength" + kRules[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(LengthsAndStatedLengths, LongName,
                         ::testing::Combine(::testing::Values(258u, 259u, 260u, 295u, 4000u, 65000u),
                                            ::testing::Values(NameLengthIs::Length, NameLengthIs::LengthAndZero,
                                                              NameLengthIs::Zero, NameLengthIs::MinusOne,
                                                              NameLengthIs::RoundedUpTo4, NameLengthIs::Largest)),
                         LongNameCaseName);

// Names alike in their first 259 bytes compare equal, whatever follows, and
// keep their table order; a difference in byte 258 orders them.
TEST(LongNames, CompareByTheirShownPart) {
  // base fills bytes 0 to 257, so byte 258, the last shown byte, decides each comparison below.
  const std::string base(258, 'k');
  SmallPair t;
  const uint32_t tailZ = t.w.AddAirport(base + "b" + std::string(40, 'z'), "", t.city);
  const uint32_t tailA = t.w.AddAirport(base + "b" + std::string(4000, 'a'), "", t.city);
  // 'B' in byte 258 differs from tailA's 'b' only in case, and the name comparison folds ASCII
  // case, so the two compare equal.
  const uint32_t shortB = t.w.AddAirport(base + "B", "", t.city);
  const uint32_t markA = t.w.AddAirport(base + "a" + std::string(100, 'z'), "", t.city);
  t.Finish();
  FacilityIndex index;
  ASSERT_EQ(OpenIndexPairFromMemory(t.index.data(), t.index.size(), t.str.data(), t.str.size(), index, nullptr), 1);
  const MappedFile* idx = index.indexFile.get();
  EXPECT_EQ(CompareEntryNames(idx, tailZ, tailA), 0);
  EXPECT_EQ(CompareEntryNames(idx, tailA, shortB), 0);
  EXPECT_LT(CompareEntryNames(idx, markA, tailZ), 0);
  const std::vector<uint32_t> expected = {markA, tailZ, tailA, shortB};
  // Charles de Gaulle sorts first ('c' before 'k'), then markA; the three tied names keep their
  // table order.
  EXPECT_EQ(index.order().byName(), (std::vector<uint32_t>{t.airport, markA, tailZ, tailA, shortB}));
  // The search, through both routes, lists the four names that begin with base, in name order.
  for (SearchFunction search : kBothSearches) EXPECT_EQ(search(index, {base, "", {}}).rows, expected);
  std::vector<uint32_t> rows = {shortB, tailA, markA, tailZ};
  SortRowsByComparison(idx, rows, 0, true);
  // This sort keeps tied rows in their input order: shortB, tailA and tailZ come out in the order
  // they went in, unlike the name order's table order.
  EXPECT_EQ(rows, (std::vector<uint32_t>{markA, shortB, tailA, tailZ}));
}

TEST(OpenIndexPair, MissingFilesAreReportedWithTheSystemText) {
  TempDir dir;
  FacilityIndex pair;
  // An empty folder: INDEX_FILE is tried first and is the file reported.
  Result<void> opened = OpenIndexPair(WinePrefix(), dir.path(), pair);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.failure().code, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(opened.failure().file, dir.path() + "\\INDEX_FILE");
  // A system error carries no field, only its code, its path and the host's text.
  EXPECT_EQ(opened.failure().field, "");
  // The window's box, and the query tool's lines with the host's account.
  EXPECT_EQ(IndexOpenMessage(opened.failure(), MessageForm::kErrorBox),
            "ERROR:2 Cannot open INDEX_FILE.\r\n\r\nThe system cannot find the file specified.\r\n" +
                opened.failure().text + "\r\n");
  EXPECT_EQ(
      IndexOpenMessage(opened.failure(), MessageForm::kTerminal),
      "ERROR:2 Cannot open INDEX_FILE.\n\nThe system cannot find the file specified.\n" + opened.failure().text + "\n");
  EXPECT_NE(opened.failure().text.find(dir.path()), std::string::npos) << opened.failure().text;
  EXPECT_FALSE(pair.indexFile);

  IndexWriter w;
  // Only INDEX_FILE is written now, from an empty writer, so STR_INDEX is the file reported
  // missing.
  WriteFileBytes(dir / "INDEX_FILE", w.IndexFileBytes());
  opened = OpenIndexPair(WinePrefix(), dir.path(), pair);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.failure().code, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(IndexOpenMessage(opened.failure(), MessageForm::kErrorBox)
                .rfind("ERROR:2 Cannot open STR_INDEX.\r\n\r\nThe system cannot find the file specified.\r\n", 0),
            0u);
  EXPECT_TRUE(pair.indexFile);  // INDEX_FILE stays open,
  EXPECT_FALSE(pair.strIndex);
  EXPECT_EQ(AirportCount(pair.strIndex.get()), -1);  // and the airport count reads -1
}

TEST(OpenIndexPair, FolderEndingInBackslashAndOtherCase) {
  TempDir dir;
  IndexWriter w;
  w.AddRegion("Europe");
  WriteFileBytes(dir / "index_file", w.IndexFileBytes());
  WriteFileBytes(dir / "Str_Index", w.StrIndexBytes());
  FacilityIndex pair;
  // A trailing backslash is taken as given, and files whose names differ only in case are still
  // found through the Wine prefix.
  EXPECT_EQ(testing::OpenPairMessage(WinePrefix(), dir.path() + "\\", pair), "");
  // The joined path keeps both backslashes, since the folder's own is not stripped before the file
  // name is added.
  EXPECT_EQ(std::string(pair.indexFile->path), dir.path() + "\\\\INDEX_FILE");
  EXPECT_EQ(RegionCount(pair.strIndex.get()), 1);
}

TEST(OpenIndexPair, AFolderTooLongForThePathIsRefusedNotCut) {
  FacilityIndex pair;
  // The joined path would be 250 + 11 = 261 characters. The open refuses it with
  // ERROR_FILENAME_EXCED_RANGE, "ERROR:CE" in hex, and shows no host text line.
  const Result<void> opened = OpenIndexPair(WinePrefix(), std::string(250, 'a'), pair);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.failure().code, ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(IndexOpenMessage(opened.failure(), MessageForm::kErrorBox),
            "ERROR:CE Cannot open INDEX_FILE.\r\n\r\nThe filename or extension is too long.\r\n");
  EXPECT_EQ(IndexOpenMessage(opened.failure(), MessageForm::kTerminal),
            "ERROR:CE Cannot open INDEX_FILE.\n\nThe filename or extension is too long.\n");
}

}  // namespace
}  // namespace wexo
