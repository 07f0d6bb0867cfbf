// The order worked out when a pair is opened: its text keys, the name and
// identifier orders, the city column, the marks and the memory it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/test_support.h"
#include "format_writer/byte_buffer.h"
#include "format_writer/index_writer.h"
#include "index/airport_order.h"
#include "index/airport_search.h"
#include "index/folded_names.h"

namespace wexo {
namespace {

using formats::IndexWriter;

// A pair opened from the writer's bytes, which it keeps alive.
struct OpenPair {
  std::vector<uint8_t> indexBytes, strBytes;
  FacilityIndex index;
  explicit OpenPair(const IndexWriter& w) : OpenPair(w.IndexFileBytes(), w.StrIndexBytes()) {}
  OpenPair(std::vector<uint8_t> indexFile, std::vector<uint8_t> strIndex)
      : indexBytes(std::move(indexFile)), strBytes(std::move(strIndex)) {
    IndexProblem problem;
    EXPECT_EQ(OpenIndexPairFromMemory(indexBytes.data(), indexBytes.size(), strBytes.data(), strBytes.size(), index,
                                      &problem),
              1)
        << problem.field << ": " << problem.what;
  }
  const MappedFile* idx() const { return index.indexFile.get(); }
};

// The eight-bytes-at-a-time key must be the byte-by-byte one for every
// text: letters at the edges of 'A'-'Z' and 'a'-'z', bytes above 127, the
// end of the text at every place in and around the sixteen bytes, and names
// so near the end of the file that the bytes are read one at a time.
TEST(TextKeys, ReadFromTheFileAsFromTheText) {
  const std::vector<std::string> texts = {"",
                                          "a",
                                          "@AZ[`az{",
                                          "ABCDEFG",
                                          "ABCDEFGH",
                                          "ABCDEFGHI",
                                          "abcdefghijklmno",
                                          "ABCDEFGHIJKLMNOP",
                                          "ABCDEFGHIJKLMNOPQ",
                                          "\xC9"
                                          "cole \xE9t\xE9 \xFF\x80\x7F",
                                          "\x01\x02 x",
                                          "Seattle-Tacoma International Airport"};
  IndexWriter w;
  std::vector<uint32_t> at;
  for (const std::string& t : texts) at.push_back(w.AddLooseEntry(t));
  // The same texts last in the file, each in a file of its own.
  for (size_t k = 0; k < texts.size(); ++k) {
    SCOPED_TRACE("text " + std::to_string(k));
    const std::vector<uint8_t> bytes = w.IndexFileBytes();
    MappedFilePtr file(MapMemory(bytes.data(), bytes.size(), "INDEX_FILE"));
    const TextKey expected = TextKeyOf(texts[k].c_str());
    EXPECT_EQ(EntryTextKey(file.get(), at[k]), expected);
    IndexWriter last;
    const uint32_t only = last.AddLooseEntry(texts[k]);
    const std::vector<uint8_t> lastBytes = last.IndexFileBytes();
    MappedFilePtr lastFile(MapMemory(lastBytes.data(), lastBytes.size(), "INDEX_FILE"));
    EXPECT_EQ(EntryTextKey(lastFile.get(), only), expected);
  }
}

// A city's chain from the file: region, country, state, city.
std::tuple<uint32_t, uint32_t, uint32_t, uint32_t> ChainOf(const MappedFile* idx, uint32_t city) {
  const uint32_t state = EntryParent(idx, city), country = EntryParent(idx, state);
  return {EntryParent(idx, country), country, state, city};
}

// Checks every promise of the order against the file: both orders sorted
// as CompareNoCase sorts, equal names in table order, equal identifiers in
// name order and flagged, every airport in its city, the cities ascending by
// their chains, and at most 16 bytes held per airport.
void ExpectOrderKeepsItsPromises(const FacilityIndex& index) {
  const MappedFile* idx = index.indexFile.get();
  const AirportOrder& order = index.order();
  const int32_t count = AirportCount(index.strIndex.get());
  ASSERT_EQ(order.size(), size_t(count));
  std::unordered_map<uint32_t, uint32_t> tablePosition, nameSlot;  // by airport offset
  const uint8_t* table = AirportTable(index.strIndex.get());
  for (int32_t i = 0; i < count; ++i) tablePosition[TableElement(table, i)] = uint32_t(i);

  const std::vector<uint32_t>& byName = order.byName();
  for (size_t i = 0; i < byName.size(); ++i) {
    nameSlot[byName[i]] = uint32_t(i);
    if (i == 0) continue;
    const int c = CompareEntryNames(idx, byName[i - 1], byName[i]);
    EXPECT_LE(c, 0) << "name slot " << i;
    if (c == 0) {
      EXPECT_LT(tablePosition[byName[i - 1]], tablePosition[byName[i]]) << "name slot " << i;
    }
  }

  size_t withIdent = 0;
  for (uint32_t a : byName) withIdent += EntryIdent(idx, a) != 0;
  ASSERT_EQ(order.identCount(), withIdent);
  bool shared = false;
  for (size_t i = 0; i < order.identCount(); ++i) {
    const uint32_t a = order.IdentOrderAirport(i);
    ASSERT_NE(EntryIdent(idx, a), 0u);
    const int c = i > 0 ? CompareEntryIdents(idx, order.IdentOrderAirport(i - 1), a) : -1;
    EXPECT_LE(c, 0) << "identifier slot " << i;
    EXPECT_EQ(order.SharesIdentWithPrevious(i), c == 0) << "identifier slot " << i;
    if (c == 0) {
      EXPECT_LT(nameSlot[order.IdentOrderAirport(i - 1)], nameSlot[a]) << "identifier slot " << i;
    }
    shared = shared || c == 0;
  }
  EXPECT_EQ(order.HasSharedIdents(), shared);

  const std::vector<uint32_t>& cities = order.cities();
  for (size_t i = 0; i < byName.size(); ++i) {
    ASSERT_LT(order.CityNumberAt(i), cities.size());
    EXPECT_EQ(cities[order.CityNumberAt(i)], EntryParent(idx, byName[i])) << "name slot " << i;
  }
  for (size_t k = 1; k < cities.size(); ++k)
    EXPECT_LT(ChainOf(idx, cities[k - 1]), ChainOf(idx, cities[k])) << "city " << k;

  // The names the folded search keeps a second time, as found reading every
  // name in name order (the build finds them walking the file).
  std::vector<uint32_t> folding;
  for (size_t i = 0; i < byName.size(); ++i)
    if (FoldsBeyondAscii(ShownName(EntryName(idx, byName[i])))) folding.push_back(uint32_t(i));
  EXPECT_EQ(order.foldedNames(), FoldedNameSlotsAmong(folding, [&](size_t i) { return EntryName(idx, byName[i]); }));
  // Four bytes more for each name the folded search keeps a second time.
  EXPECT_LE(order.MemoryBytes(), 16 * order.size() + 4 * order.foldedNames().size());
}

// Airports with few names and identifiers, under listed cities and under
// the nameless city no table lists.
IndexWriter Crowd(int airports, uint32_t seed) {
  IndexWriter w;
  std::vector<uint32_t> cities;
  for (const char* r : {"Europe", "Asia"}) {
    const uint32_t region = w.AddRegion(r);
    for (int c = 0; c < 2; ++c) {
      const uint32_t country = w.AddCountry(std::string(r) + " " + char('A' + c), region);
      for (int s = 0; s < 2; ++s) {
        const uint32_t state = w.AddState("State " + std::to_string(s), country);
        cities.push_back(w.AddCity("City " + std::to_string(cities.size()), state));
        cities.push_back(w.AddLooseEntry("", state));
      }
    }
  }
  const char* names[] = {"Alpha",
                         "ALPHA",
                         "alpha field",
                         "Fazenda Santa Maria do Norte",
                         "FAZENDA SANTA MARIA DO SUL",
                         "Fazenda Santa Maria do Norte 2",
                         "\xC9"
                         "cole",
                         "\xE9"
                         "cole",
                         "b"};
  const char* idents[] = {
      "K1", "k1", "K10", "", "E\xE9", "LONGIDENTIFIER-AB-1", "longidentifier-ab-1", "LONGIDENTIFIER-AB-2"};
  std::mt19937 random(seed);
  for (int i = 0; i < airports; ++i)
    w.AddAirport(names[random() % std::size(names)], idents[random() % std::size(idents)],
                 cities[random() % cities.size()]);
  return w;
}

TEST(AirportOrder, KeepsItsPromisesOverACrowdOfEqualNames) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const OpenPair pair(Crowd(500, seed));
    ExpectOrderKeepsItsPromises(pair.index);
    EXPECT_TRUE(pair.index.order().HasSharedIdents());
    // Entries of 33 bytes and more apart: a mark for every 32 bytes.
    EXPECT_EQ(pair.index.order().markShift(), 5);
  }
}

// Every airport in a region, country, state and city of its own holds the
// most cities the order can hold: still within 16 bytes per airport.
TEST(AirportOrder, HoldsAtMostSixteenBytesPerAirport) {
  IndexWriter w;
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    const uint32_t city = w.AddCity("City " + n, w.AddState("S" + n, w.AddCountry("C" + n, w.AddRegion("R" + n))));
    w.AddAirport("Airport " + n, "ID" + n, city);
  }
  const OpenPair pair(w);
  ExpectOrderKeepsItsPromises(pair.index);
  EXPECT_EQ(pair.index.order().cities().size(), 300u);
}

TEST(AirportOrder, OfTheSampleSimulator) {
  FacilityIndex index;
  ASSERT_EQ(wexo::testing::OpenPairMessage(
                WinePrefix(), std::string(WEXO_SAMPLE_PREFIX) + "/drive_c/Program Files/Microsoft Games/FS2002", index),
            "");
  ExpectOrderKeepsItsPromises(index);
  // Every airport of the sample has an identifier of its own: ordering all
  // of them by identifier is the order itself.
  EXPECT_EQ(index.order().identCount(), index.order().size());
  EXPECT_FALSE(index.order().HasSharedIdents());
}

TEST(AirportOrder, EmptyForNoAirports) {
  IndexWriter w;
  w.AddCity("C", w.AddState("S", w.AddCountry("K", w.AddRegion("R"))));
  const OpenPair pair(w);
  EXPECT_EQ(pair.index.order().size(), 0u);
  EXPECT_EQ(pair.index.order().MemoryBytes(), 0u);
  EXPECT_TRUE(SearchAirports(pair.index, {}).rows.empty());
}

// Two airports whose entries overlap, the second starting eight bytes into
// the first, in the fields the first leaves unread: the marks must tell
// them apart all the same.
TEST(AirportOrder, TellsOverlappingAirportsApart) {
  IndexWriter w;
  const uint32_t city = w.AddCity("C", w.AddState("S", w.AddCountry("K", w.AddRegion("R"))));
  const uint32_t identA = w.AddLooseEntry("K2"), identB = w.AddLooseEntry("K1");
  w.AddAirport("Alpha", "K3", city);
  w.AddAirport("Zulu", "", city);
  std::vector<uint8_t> indexBytes = w.IndexFileBytes();
  const uint32_t first = uint32_t(indexBytes.size());
  formats::ByteBuffer tail;
  tail.u32(city);    // first: parentOffset
  tail.u32(identA);  // first: identOffset
  tail.u32(city);    // second: parentOffset
  tail.u32(identB);  // second: identOffset
  tail.u32(0);       // first: fileRefOffset (its record at the entry itself)
  tail.u32(0);
  tail.u32(1);  // first: nameLength; second: fileRefOffset
  tail.u32(0);
  tail.u32(5);  // first: nameText "\x05"; second: nameLength
  tail.u32(0);
  tail.cstr("Bravo");  // second: nameText
  tail.zeros(16);
  const std::vector<uint8_t> tailBytes = tail.take();
  indexBytes.insert(indexBytes.end(), tailBytes.begin(), tailBytes.end());
  // Listed last in the airport table, which ends the file.
  std::vector<uint8_t> strBytes = w.StrIndexBytes();
  for (uint32_t airport : {first, first + 8})
    for (int b = 0; b < 4; ++b) strBytes.push_back(uint8_t(airport >> (8 * b)));
  const uint32_t end = uint32_t(strBytes.size());
  for (int b = 0; b < 4; ++b) strBytes[20 + size_t(b)] = uint8_t(end >> (8 * b));

  const OpenPair pair(std::move(indexBytes), std::move(strBytes));
  ASSERT_TRUE(pair.index.isOpen());
  ExpectOrderKeepsItsPromises(pair.index);
  EXPECT_EQ(pair.index.order().markShift(), 3);
  std::vector<uint32_t> rows = SearchAirports(pair.index, {}).rows;
  EXPECT_EQ(rows, SearchAirportsLinear(pair.index, {}).rows);
  ASSERT_EQ(rows.size(), 4u);
  AirportQuery k;
  k.id = "k";
  EXPECT_EQ(SearchAirports(pair.index, k).rows, SearchAirportsLinear(pair.index, k).rows);
  std::erase_if(rows, [&](uint32_t r) { return EntryIdent(pair.idx(), r) == 0; });
  for (bool ascending : {true, false}) {
    std::vector<uint32_t> ordered = rows, compared = rows;
    SortResultRows(pair.index, ordered, 1, ascending);
    SortRowsByComparison(pair.idx(), compared, 1, ascending);
    EXPECT_EQ(ordered, compared);
  }
}

}  // namespace
}  // namespace wexo
