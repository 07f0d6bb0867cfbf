// The facility index pair: table accessors, comparisons, opening, and the
// refusal of files that would make the readers leave the mapping.
#include <gtest/gtest.h>

#include "core/test_support.h"
#include "format_writer/byte_buffer.h"
#include "format_writer/index_writer.h"
#include "index/facility_index.h"
#include "platform/last_error.h"

namespace wexo {
namespace {

using formats::ByteBuffer;
using formats::IndexWriter;
using formats::WriteFileBytes;
using testing::TempDir;

MappedFilePtr MapBytes(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  WriteFileBytes(dir / name, bytes);
  return MappedFilePtr(OpenMappedFile((dir / name).c_str()));
}

TEST(StrIndexTables, CountsComeFromNeighbouringOffsets) {
  TempDir dir;
  ByteBuffer b;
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
  CloseMappedFile(str.get());
  EXPECT_EQ(RegionCount(str.get()), -1);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegionTable(str.get()), nullptr);
}

TEST(IndexEntries, FileReferenceIsCountedFromTheAirportEntry) {
  TempDir dir;
  ByteBuffer b;
  b.padTo(1000);
  b.u32(0);           // parent
  b.u32(0);           // ident
  b.zeros(8);
  b.u32(60);          // fileRefOffset
  b.zeros(12);
  b.cstr("X");
  b.padTo(1060);
  for (uint32_t w : {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u, 0x00012A40u}) b.u32(w);
  auto idx = MapBytes(dir, "INDEX_FILE", b.bytes());
  ASSERT_TRUE(idx);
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
  const CompareCase cases[] = {
      {"Abbey", "abbey field", -1}, {"ZULU", "zulu", 0},   {"Z", "a", 1},
      {"_x", "Ax", -1},             {"", "", 0},           {"a", "", 1},
      {"\xE9t\xE9", "ete", 1},      {"\xC9T\xC9", "\xE9t\xE9", -1},  // no folding beyond ASCII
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
  const Case cases[] = {
      {"SAN DIEGO", "san", true},      {"Santa Maria", "san", true}, {"Lake San Marcos", "san", false},
      {"KSEA", "k", true},             {"kbfi", "K", true},          {"Abcdefghi", "abcdefghij", false},
      {"anything", "", true},          {"S\xE9o", "s\xE9", true},    {"S\xC9o", "s\xE9", false},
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
  MappedFilePtr idx(OpenMappedFile((dir / "INDEX_FILE").c_str()));
  ASSERT_TRUE(idx);
  EXPECT_LT(CompareEntryNames(idx.get(), abbey, field), 0);
  EXPECT_GT(CompareEntryIdents(idx.get(), abbey, field), 0);
  EXPECT_EQ(CompareEntryIdents(idx.get(), abbey, noIdent), 0);
  EXPECT_EQ(CompareEntryIdents(idx.get(), noIdent, field), 0);
  EXPECT_EQ(CompareEntryNames(nullptr, abbey, field), 0);
  EXPECT_STREQ(AirportIdentText(idx.get(), noIdent), "");
}

// A small valid pair, then one mutation per case: each must be refused with
// the file and offset of the first fault.
class CorruptIndex : public ::testing::Test {
 public:
  void SetUp() override {
    const uint32_t r = w.AddRegion("Europe");
    country = w.AddCountry("France", r);
    state = w.AddState("Ile-de-France", country);
    city = w.AddCity("Paris", state);
    airport = w.AddAirport("Charles de Gaulle", "LFPG", city);
    index = w.IndexFileBytes();
    str = w.StrIndexBytes();
  }
  static void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
  }
  int Open(std::string* message) {
    WriteFileBytes(dir / "INDEX_FILE", index);
    WriteFileBytes(dir / "STR_INDEX", str);
    FacilityIndex pair;
    const int ok = OpenIndexPair(dir.path(), pair, message);
    EXPECT_EQ(pair.isOpen(), ok == 1);
    return ok;
  }
  TempDir dir;
  IndexWriter w;
  uint32_t country = 0, state = 0, city = 0, airport = 0;
  std::vector<uint8_t> index, str;
};

TEST_F(CorruptIndex, ValidPairOpens) {
  std::string message;
  EXPECT_EQ(Open(&message), 1) << message;
}

TEST_F(CorruptIndex, EachFaultIsRefusedWithItsOffset) {
  struct Case {
    const char* name;
    std::function<void(CorruptIndex&)> mutate;
    const char* file;
    std::function<uint64_t(CorruptIndex&)> offset;
  };
  const uint32_t airportElement = 24 + 4 * 4;  // the one element of the airport table
  const Case cases[] = {
      {"airport entry past the end", [&](CorruptIndex& t) { Put32(t.str, airportElement, uint32_t(t.index.size()) - 8); },
       "INDEX_FILE", [](CorruptIndex& t) { return uint64_t(t.index.size() - 8); }},
      {"entry offset far past the end", [&](CorruptIndex& t) { Put32(t.str, airportElement, 0xFFFFFFF0u); },
       "INDEX_FILE", [](CorruptIndex&) { return uint64_t(0xFFFFFFF0u); }},
      {"unterminated name",
       [](CorruptIndex& t) {
         // The last entry is the airport with its file reference after the
         // name; make every byte from its name on non-zero.
         for (size_t i = t.airport + 32; i < t.index.size(); ++i) t.index[i] = 'x';
       },
       "INDEX_FILE", [](CorruptIndex& t) { return uint64_t(t.airport); }},
      {"broken parent chain", [](CorruptIndex& t) { Put32(t.index, t.state, 0x00FFFFFFu); },
       "INDEX_FILE", [](CorruptIndex&) { return uint64_t(0x00FFFFFFu); }},
      {"identifier outside", [](CorruptIndex& t) { Put32(t.index, t.airport + 4, 0x7FFFFFFFu); },
       "INDEX_FILE", [](CorruptIndex&) { return uint64_t(0x7FFFFFFFu); }},
      {"file reference outside", [](CorruptIndex& t) { Put32(t.index, t.airport + 16, 0x1000u); },
       "INDEX_FILE", [](CorruptIndex& t) { return uint64_t(t.airport) + 0x1000u; }},
      {"decreasing table offsets", [](CorruptIndex& t) { Put32(t.str, 8, 20); },
       "STR_INDEX", [](CorruptIndex&) { return uint64_t(8); }},
      {"table past the end", [](CorruptIndex& t) { Put32(t.str, 20, uint32_t(t.str.size()) + 4); },
       "STR_INDEX", [](CorruptIndex&) { return uint64_t(20); }},
      {"header cut short", [](CorruptIndex& t) { t.str.resize(20); }, "STR_INDEX", [](CorruptIndex&) { return uint64_t(0); }},
  };
  for (const auto& c : cases) {
    SetUp();
    c.mutate(*this);
    std::string message;
    EXPECT_EQ(Open(&message), 0) << c.name;
    EXPECT_EQ(LastError(), ERROR_INVALID_DATA) << c.name;
    char where[64];
    std::snprintf(where, sizeof where, " at offset 0x%08llX", static_cast<unsigned long long>(c.offset(*this)));
    EXPECT_EQ(message.rfind(std::string("ERROR:D Cannot open ") + c.file + ".\r\n\r\nThe data is invalid.\r\n", 0), 0u)
        << c.name << ": " << message;
    EXPECT_NE(message.find(std::string(c.file) + where), std::string::npos) << c.name << ": " << message;
    w = IndexWriter();
  }
}

TEST(OpenIndexPair, MissingFilesAreReportedWithTheSystemText) {
  TempDir dir;
  FacilityIndex pair;
  std::string message;
  EXPECT_EQ(OpenIndexPair(dir.path(), pair, &message), 0);
  EXPECT_EQ(message, "ERROR:2 Cannot open INDEX_FILE.\r\n\r\nThe system cannot find the file specified.\r\n");
  EXPECT_FALSE(pair.indexFile);

  IndexWriter w;
  WriteFileBytes(dir / "INDEX_FILE", w.IndexFileBytes());
  EXPECT_EQ(OpenIndexPair(dir.path(), pair, &message), 0);
  EXPECT_EQ(message, "ERROR:2 Cannot open STR_INDEX.\r\n\r\nThe system cannot find the file specified.\r\n");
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
  std::string message;
  EXPECT_EQ(OpenIndexPair(dir.path() + "\\", pair, &message), 1) << message;
  EXPECT_EQ(std::string(pair.indexFile->path), dir.path() + "\\\\INDEX_FILE");
  EXPECT_EQ(RegionCount(pair.strIndex.get()), 1);
}

TEST(OpenIndexPair, AFolderTooLongForThePathIsRefusedNotCut) {
  FacilityIndex pair;
  std::string message;
  EXPECT_EQ(OpenIndexPair(std::string(250, 'a'), pair, &message), 0);
  EXPECT_EQ(LastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(message, "ERROR:CE Cannot open INDEX_FILE.\r\n\r\nThe filename or extension is too long.\r\n");
}

}  // namespace
}  // namespace wexo
