// The search, the filter lists with their cascade, and the ordering of rows,
// over index pairs built with the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/test_support.h"
#include "format_writer/byte_buffer.h"
#include "format_writer/index_writer.h"
#include "index/airport_search.h"

namespace wexo {
namespace {

using formats::IndexWriter;
using testing::TempDir;

// Writes the writer's index pair into the directory and opens it. OpenPairMessage gives an empty
// string on success; a failure is only a non-fatal expectation, so the index is returned either
// way and the caller's own checks report what follows.
FacilityIndex OpenWritten(const TempDir& dir, const IndexWriter& w) {
  w.WriteTo(dir.path());
  FacilityIndex index;
  EXPECT_EQ(wexo::testing::OpenPairMessage(WinePrefix(), dir.path(), index), "");
  return index;
}

// Maps each row to the text of one cell through AirportRowCell, keeping the rows' order, so a
// comparison against an expected list also checks the order of the rows. Column 0 is the name and
// column 1 the identifier, as the tests use them.
std::vector<std::string> Names(const FacilityIndex& index, const std::vector<uint32_t>& rows, int column = 0) {
  std::vector<std::string> out;
  for (uint32_t r : rows) out.push_back(AirportRowCell(index, r, column));
  return out;
}

// Two regions, three countries, a handful of airports.
class World : public ::testing::Test {
 protected:
  // Each Add call returns a handle that becomes the parent of the next level, from region down to
  // city, and airports hang from cities. The names mix cases ("SAN DIEGO INTL", "ksmx"), and Paris
  // Heliport has an empty identifier, so case folding and missing identifiers are both exercised.
  // Every writer call must come before OpenWritten, because the pair is written once, at the end.
  void SetUp() override {
    na = w.AddRegion("North America");
    eu = w.AddRegion("Europe");
    us = w.AddCountry("United States", na);
    ca = w.AddCountry("Canada", na);
    fr = w.AddCountry("France", eu);
    cal = w.AddState("California", us);
    wa = w.AddState("Washington", us);
    on = w.AddState("Ontario", ca);
    idf = w.AddState("Ile-de-France", fr);
    sanDiego = w.AddCity("San Diego", cal);
    santaMaria = w.AddCity("Santa Maria", cal);
    marcos = w.AddCity("San Marcos", cal);
    seattle = w.AddCity("Seattle", wa);
    toronto = w.AddCity("Toronto", on);
    paris = w.AddCity("Paris", idf);
    w.AddAirport("SAN DIEGO INTL", "KSAN", sanDiego);
    w.AddAirport("Santa Maria Pub", "ksmx", santaMaria);
    w.AddAirport("Lake San Marcos", "CA83", marcos);
    w.AddAirport("Seattle-Tacoma Intl", "KSEA", seattle);
    w.AddAirport("Boeing Field", "KBFI", seattle);
    w.AddAirport("Toronto Pearson", "CYYZ", toronto);
    w.AddAirport("Charles de Gaulle", "LFPG", paris);
    w.AddAirport("Orly", "LFPO", paris);
    w.AddAirport("Paris Heliport", "", paris);
    index = OpenWritten(dir, w);
  }
  TempDir dir;
  IndexWriter w;
  FacilityIndex index;
  // The writer's handles are kept so that filter selections and list items can be compared with
  // them directly.
  uint32_t na, eu, us, ca, fr, cal, wa, on, idf, sanDiego, santaMaria, marcos, seattle, toronto, paris;
};

TEST_F(World, NameAndIdPrefixesMatchWithoutCase) {
  struct Case {
    const char* name;
    const char* id;
    std::vector<std::string> expected;
    const char* count;
  };
  // Expected rows come in name order without regard to case, and the count names the table size
  // once any text narrows the search. For example, "san" finds "SAN DIEGO INTL" and "Santa Maria
  // Pub" but not "Lake San Marcos", because only the start of a name is matched. Identifier "k"
  // finds four rows, still listed by name.
  const Case cases[] = {
      {"",
       "",
       {"Boeing Field", "Charles de Gaulle", "Lake San Marcos", "Orly", "Paris Heliport", "SAN DIEGO INTL",
        "Santa Maria Pub", "Seattle-Tacoma Intl", "Toronto Pearson"},
       "(9 airports found)"},
      {"san", "", {"SAN DIEGO INTL", "Santa Maria Pub"}, "(2 of 9 airports found)"},
      {"",
       "k",
       {"Boeing Field", "SAN DIEGO INTL", "Santa Maria Pub", "Seattle-Tacoma Intl"},
       "(4 of 9 airports found)"},
      {"s", "KS", {"SAN DIEGO INTL", "Santa Maria Pub", "Seattle-Tacoma Intl"}, "(3 of 9 airports found)"},
      {"Orly Airport", "", {}, "(0 of 9 airports found)"},  // longer than the name: no match
      {"", "LFPGX", {}, "(0 of 9 airports found)"},
      {"san ", "", {"SAN DIEGO INTL"}, "(1 of 9 airports found)"},  // the text is not trimmed
  };
  for (const auto& c : cases) {
    // A fresh query per case, so no field of an earlier case carries over.
    AirportQuery q;
    q.name = c.name;
    q.id = c.id;
    const auto result = SearchAirports(index, q);
    EXPECT_EQ(Names(index, result.rows), c.expected) << c.name << "/" << c.id;
    EXPECT_EQ(result.countText, c.count) << c.name << "/" << c.id;
  }
}

TEST_F(World, AnAirportWithoutIdentifierHasAnEmptyIdCellAndFailsAnyIdPrefix) {
  AirportQuery q;
  // Only Paris Heliport starts with "Paris", so the query yields the single airport whose
  // identifier is empty.
  q.name = "Paris H";
  auto result = SearchAirports(index, q);
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_STREQ(AirportRowCell(index, result.rows[0], 1), "");
  // Once any identifier prefix is given, the empty identifier cannot start with it, so the row
  // drops out.
  q.id = "L";
  EXPECT_TRUE(SearchAirports(index, q).rows.empty());
}

TEST_F(World, RowCellsFollowTheParentChain) {
  AirportQuery q;
  q.id = "CYYZ";
  const auto result = SearchAirports(index, q);
  ASSERT_EQ(result.rows.size(), 1u);
  // ReadAirportRow follows the airport's city up through each parent: city, then state, country
  // and region, giving six cells for the row.
  const AirportRowCells cells = ReadAirportRow(index, result.rows[0]);
  EXPECT_STREQ(cells.name, "Toronto Pearson");
  EXPECT_STREQ(cells.ident, "CYYZ");
  EXPECT_STREQ(cells.city, "Toronto");
  EXPECT_STREQ(cells.state, "Ontario");
  EXPECT_STREQ(cells.country, "Canada");
  EXPECT_STREQ(cells.region, "North America");
}

TEST_F(World, FiltersNarrowByEveryLevel) {
  struct Case {
    const char* what;
    FilterSelection s;
    size_t expected;
  };
  // Selections are brace-initialised in the order region, country, state, city, and every level
  // set must hold. Europe has 3 airports (two at Paris plus the heliport) and the United States 5
  // (three in California, two in Seattle). Europe with Seattle contradicts itself and finds 0.
  const Case cases[] = {
      {"any", {}, 9},
      {"Europe", {eu, kAnyEntry, kAnyEntry, kAnyEntry}, 3},
      {"United States", {kAnyEntry, us, kAnyEntry, kAnyEntry}, 5},
      {"Washington", {kAnyEntry, kAnyEntry, wa, kAnyEntry}, 2},
      {"Seattle", {kAnyEntry, kAnyEntry, kAnyEntry, seattle}, 2},
      {"Europe and Seattle", {eu, kAnyEntry, kAnyEntry, seattle}, 0},
      {"North America, Canada", {na, ca, kAnyEntry, kAnyEntry}, 1},
  };
  for (const auto& c : cases) {
    AirportQuery q;
    q.filters = c.s;
    EXPECT_EQ(SearchAirports(index, q).rows.size(), c.expected) << c.what;
  }
}

TEST_F(World, FilterListsHoldOnlyEntriesInsideTheChoicesAbove) {
  // FillFilterList gives something testable as a bool and used through ->, holding the entries in
  // the order they were added. The summary keeps a fixed noun per level even for one entry ("There
  // are 1 cities").
  auto regions = FillFilterList(index, FilterLevel::Region, {});
  ASSERT_TRUE(regions);
  EXPECT_EQ(regions->summary, "There are 2 regions");
  EXPECT_EQ(regions->items, (std::vector<uint32_t>{na, eu}));

  FilterSelection s;
  // With North America chosen, the countries are the United States and Canada, the states
  // California, Washington and Ontario (3), and the cities San Diego, Santa Maria, San Marcos,
  // Seattle and Toronto (5).
  s.region = na;
  auto countries = FillFilterList(index, FilterLevel::Country, s);
  EXPECT_EQ(countries->summary, "There are 2 countries/regions");
  EXPECT_EQ(countries->items, (std::vector<uint32_t>{us, ca}));
  auto states = FillFilterList(index, FilterLevel::State, s);
  EXPECT_EQ(states->summary, "There are 3 states/provinces");
  auto cities = FillFilterList(index, FilterLevel::City, s);
  EXPECT_EQ(cities->summary, "There are 5 cities");

  // Narrowing by country and state leaves only the cities of Washington.
  s.country = us;
  s.state = wa;
  cities = FillFilterList(index, FilterLevel::City, s);
  EXPECT_EQ(cities->items, (std::vector<uint32_t>{seattle}));
  EXPECT_EQ(cities->summary, "There are 1 cities");

  // The choices of the list itself and those below do not narrow it.
  FilterSelection below;
  // Choosing Paris leaves all 4 states listed, because a choice below a list does not narrow that
  // list.
  below.city = paris;
  EXPECT_EQ(FillFilterList(index, FilterLevel::State, below)->items.size(), 4u);
}

TEST_F(World, AChoiceMovesTheListsAboveToItsAncestors) {
  // FilterAncestors fills the levels above the chosen entry with its ancestors and leaves the
  // chosen level itself at kAnyEntry. Toronto gives Ontario, Canada and North America.
  const FilterSelection city = FilterAncestors(index, FilterLevel::City, toronto);
  EXPECT_EQ(city.state, on);
  EXPECT_EQ(city.country, ca);
  EXPECT_EQ(city.region, na);
  EXPECT_EQ(city.city, kAnyEntry);
  const FilterSelection state = FilterAncestors(index, FilterLevel::State, idf);
  EXPECT_EQ(state.country, fr);
  EXPECT_EQ(state.region, eu);
  EXPECT_EQ(state.state, kAnyEntry);
  const FilterSelection country = FilterAncestors(index, FilterLevel::Country, us);
  EXPECT_EQ(country.region, na);
  EXPECT_EQ(country.country, kAnyEntry);
  // The summary item moves nothing.
  const FilterSelection none = FilterAncestors(index, FilterLevel::City, kAnyEntry);
  EXPECT_EQ(none.region, kAnyEntry);
}

TEST_F(World, RowsOrderByNameOrIdentifierEitherWay) {
  AirportQuery q;
  auto rows = SearchAirports(index, q).rows;
  // An airport without an identifier compares equal to every row, which
  // leaves no total order by identifier; order the identified ones.
  std::erase_if(rows, [&](uint32_t r) { return *AirportRowCell(index, r, 1) == 0; });
  // The comparison sort works on the mapped index file and takes a column and a direction.
  // Identifiers compare without case, so "ksmx" falls after "KSEA": at the third letter, A, E and
  // M come in that order.
  SortRowsByComparison(index.indexFile.get(), rows, 1, true);
  EXPECT_EQ(Names(index, rows, 1),
            (std::vector<std::string>{"CA83", "CYYZ", "KBFI", "KSAN", "KSEA", "ksmx", "LFPG", "LFPO"}));
  // Descending by name puts Toronto Pearson first and Boeing Field last among the identified rows.
  SortRowsByComparison(index.indexFile.get(), rows, 0, false);
  EXPECT_EQ(Names(index, rows).front(), "Toronto Pearson");
  EXPECT_EQ(Names(index, rows).back(), "Boeing Field");
  // Columns 2 to 5 compare every pair equal: the order stays.
  const auto before = rows;
  // Column 3 is one of those that compare every pair equal, and the sort is stable, so the rows
  // stay exactly as they were.
  SortRowsByComparison(index.indexFile.get(), rows, 3, true);
  EXPECT_EQ(rows, before);
}

TEST(AirportSearch, SortedInsertKeepsTableOrderForEqualNames) {
  TempDir dir;
  IndexWriter w;
  // The single city is built inline, region to city, because each Add returns the parent handle
  // for the next call.
  const uint32_t c = w.AddCity("C", w.AddState("S", w.AddCountry("K", w.AddRegion("R"))));
  w.AddAirport("Zeta", "Z1", c);
  w.AddAirport("Alpha", "A1", c);
  w.AddAirport("beta", "B1", c);
  w.AddAirport("ALPHA", "A2", c);
  w.AddAirport("Beta", "B2", c);
  const FacilityIndex index = OpenWritten(dir, w);
  // The search with an empty query returns every airport in name order without case. Equal names
  // keep table order: "Alpha" (A1) was added before "ALPHA" (A2), and "beta" (B1) before "Beta"
  // (B2).
  const auto rows = SearchAirports(index, {}).rows;
  EXPECT_EQ(Names(index, rows, 1), (std::vector<std::string>{"A1", "A2", "B1", "B2", "Z1"}));
}

// The orders worked out at open must order exactly as the row comparison
// does, equal names and identifiers keeping their present order.
TEST(AirportSearch, OrderingFromTheOrdersMatchesTheRowComparison) {
  TempDir dir;
  IndexWriter w;
  const uint32_t c = w.AddCity("C", w.AddState("S", w.AddCountry("K", w.AddRegion("R"))));
  // The names include case variants of one word, a leading underscore and a name starting with a
  // byte above 127. The identifiers repeat ("K1" twice) and differ only in case ("k1", "a2").
  const char* names[] = {"Zeta",
                         "alpha",
                         "Beta",
                         "ALPHA",
                         "beta",
                         "Alpha",
                         "gamma",
                         "_under",
                         "\xC9"
                         "cole"};
  const char* idents[] = {"K1", "k1", "B7", "A2", "a2", "Z9", "K1", "M0", "E1"};
  for (int i = 0; i < 9; ++i) w.AddAirport(names[i], idents[i], c);
  const FacilityIndex index = OpenWritten(dir, w);
  // The orders worked out at open hold one entry per airport.
  ASSERT_EQ(index.order().size(), 9u);
  const auto searched = SearchAirports(index, {}).rows;
  auto compared = searched;
  SortRowsByComparison(index.indexFile.get(), compared, 0, true);
  // The search's own order must already equal the stable comparison sort by name.
  EXPECT_EQ(searched, compared);
  for (int column : {0, 1})
    for (bool ascending : {true, false}) {
      auto byOrder = searched;
      auto byCompare = searched;
      // Starting from the reversed rows changes which of two equal rows comes first, so
      // tie-breaking by present order is checked too.
      std::reverse(byOrder.begin(), byOrder.end());  // start from another present order
      std::reverse(byCompare.begin(), byCompare.end());
      // SortResultRows orders through the index's precomputed orders, while SortRowsByComparison
      // compares the rows. The two must agree for both columns and both directions.
      SortResultRows(index, byOrder, column, ascending);
      SortRowsByComparison(index.indexFile.get(), byCompare, column, ascending);
      EXPECT_EQ(byOrder, byCompare) << "column " << column << (ascending ? " ascending" : " descending");
    }
}

// An airport without an identifier compares equal to every row by
// identifier, so a stable sort keeps it where it stands and no row passes
// it: the rows between two such airports are ordered among themselves.
// Expected orders written out by hand.
TEST(AirportSearch, RowsWithoutIdentifierStayWhereTheyStandInAnOrderingById) {
  TempDir dir;
  IndexWriter w;
  const uint32_t c = w.AddCity("C", w.AddState("S", w.AddCountry("K", w.AddRegion("R"))));
  // Bravo and Foxtrot have no identifier, and Charlie's "K1" equals Echo's "k1" without case.
  const char* airports[][2] = {{"Golf", "K0"},  {"Bravo", ""},   {"Echo", "k1"},  {"Alpha", "K2"},
                               {"Hotel", "A9"}, {"Foxtrot", ""}, {"Delta", "K3"}, {"Charlie", "K1"}};
  for (const auto& [name, ident] : airports) w.AddAirport(name, ident, c);
  const FacilityIndex index = OpenWritten(dir, w);
  const std::vector<uint32_t> byName = SearchAirports(index, {}).rows;
  ASSERT_EQ(Names(index, byName),
            (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel"}));
  auto reversed = byName;
  std::reverse(reversed.begin(), reversed.end());
  struct Case {
    const char* what;
    std::vector<uint32_t> present;
    bool ascending;
    std::vector<std::string> expected;
  };
  // Worked out for "by name, up": Bravo and Foxtrot split the rows into stretches. Alpha stands
  // alone. Charlie K1, Delta K3 and Echo k1 become Charlie, Echo, Delta, and Golf K0 with Hotel A9
  // becomes Hotel, Golf. For "a part", Charlie, Delta and Echo sort the same way, and Foxtrot
  // fences Golf off alone.
  const std::vector<Case> cases = {
      {"by name, up", byName, true, {"Alpha", "Bravo", "Charlie", "Echo", "Delta", "Foxtrot", "Hotel", "Golf"}},
      // Charlie and Echo share K1: they keep their present order.
      {"by name, down", byName, false, {"Alpha", "Bravo", "Delta", "Charlie", "Echo", "Foxtrot", "Golf", "Hotel"}},
      {"reversed, up", reversed, true, {"Hotel", "Golf", "Foxtrot", "Echo", "Charlie", "Delta", "Bravo", "Alpha"}},
      {"reversed, down", reversed, false, {"Golf", "Hotel", "Foxtrot", "Delta", "Echo", "Charlie", "Bravo", "Alpha"}},
      // Fewer rows than every airport: the search's rows of a name prefix.
      {"a part, up",
       {byName[2], byName[3], byName[4], byName[5], byName[6]},
       true,
       {"Charlie", "Echo", "Delta", "Foxtrot", "Golf"}},
  };
  // Each case is checked against both the ordering from the orders and the comparison sort.
  for (const Case& c : cases)
    for (bool fromTheOrders : {true, false}) {
      std::vector<uint32_t> rows = c.present;
      if (fromTheOrders)
        SortResultRows(index, rows, 1, c.ascending);
      else
        SortRowsByComparison(index.indexFile.get(), rows, 1, c.ascending);
      EXPECT_EQ(Names(index, rows), c.expected) << c.what << (fromTheOrders ? ", from the orders" : ", compared");
    }
  // Ordered up, then down: the rows without identifier have not moved.
  std::vector<uint32_t> rows = byName;
  // Sorting up turns the middle stretch into Charlie, Echo, Delta. Sorting down then puts Delta
  // first and keeps Charlie before Echo, which gives the same rows as "by name, down".
  SortResultRows(index, rows, 1, true);
  SortResultRows(index, rows, 1, false);
  EXPECT_EQ(Names(index, rows), cases[1].expected);
}

// Every airport by identifier, from the name order and from others, for
// identifiers each its own, shared and missing (a few, and so many that
// every other airport lacks one): the orders worked out at open give the
// row comparison's stable sort, up and down.
TEST(AirportSearch, EveryAirportByIdentifierWhateverTheIdentifiers) {
  // Copies: twenty airports of one name with identifiers "ID7-1"... side by
  // side in both orders, a few without one: the stretches come in long runs.
  enum Kind { kUnique, kShared, kFewMissing, kManyMissing, kCopies, kSharedCopies };
  // For each kind, a fresh writer and directory are used, so the tables never mix.
  for (Kind kind : {kUnique, kShared, kFewMissing, kManyMissing, kCopies, kSharedCopies}) {
    SCOPED_TRACE("identifiers of kind " + std::to_string(int(kind)));
    TempDir dir;
    IndexWriter w;
    const uint32_t c = w.AddCity("C", w.AddState("S", w.AddCountry("K", w.AddRegion("R"))));
    // A fixed seed makes the identifiers and names the same on every run.
    std::mt19937 random(11);
    constexpr int kAirports = 3000;
    for (int i = 0; i < kAirports; ++i) {
      // Identifiers are drawn from 100000 values, so repeats are rare. kShared draws from 300
      // values, so about ten airports share each identifier.
      std::string ident = "ID" + std::to_string(random() % 100000);
      if (kind == kShared) ident = "ID" + std::to_string(random() % 300);
      std::string name = "Airport " + std::to_string(random() % 2000);
      if (kind == kCopies || kind == kSharedCopies) {
        // For the copy kinds, blocks of 20 consecutive airports share a name and an identifier
        // stem. For example, i = 45 is in block 2, named "Airport 88" since 2*7919 % 150 = 88. Its
        // identifier is "ID2-5" for kCopies and "ID2-2" for kSharedCopies, where pairs within a
        // block share an identifier.
        name = "Airport " + std::to_string((i / 20) * 7919 % 150);
        ident = "ID" + std::to_string(i / 20) + "-" + std::to_string(kind == kCopies ? i % 20 : i % 20 / 2);
      }
      // kFewMissing and the two copy kinds lose the identifier at i = 5, 705, 1405, 2105 and 2805.
      // kManyMissing loses it at every even i, so every other airport has none.
      if ((kind != kUnique && kind != kShared && kind != kManyMissing && i % 700 == 5) ||
          (kind == kManyMissing && i % 2 == 0))
        ident.clear();
      w.AddAirport(name, ident, c);
    }
    const FacilityIndex index = OpenWritten(dir, w);
    if (kind == kCopies || kind == kSharedCopies) {
      // The copy kinds must make the index record at least one run end of identifier stretches.
      EXPECT_FALSE(index.order().identStretchRunEnds().empty());
    }
    const std::vector<uint32_t> byName = SearchAirports(index, {}).rows;
    ASSERT_EQ(byName.size(), size_t(kAirports));
    std::vector<uint32_t> ascending = byName;
    SortRowsByComparison(index.indexFile.get(), ascending, 1, true);
    std::vector<uint32_t> shuffled = byName;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    auto reversed = byName;
    std::reverse(reversed.begin(), reversed.end());
    // There are four starting orders, one already ascending by identifier. The precomputed
    // ordering must reproduce the stable comparison sort from each one, up and down.
    const std::pair<const char*, const std::vector<uint32_t>*> presents[] = {
        {"by name", &byName}, {"reversed", &reversed}, {"shuffled", &shuffled}, {"by identifier", &ascending}};
    for (const auto& [what, present] : presents)
      for (bool up : {true, false}) {
        std::vector<uint32_t> ordered = *present, compared = *present;
        SortResultRows(index, ordered, 1, up);
        SortRowsByComparison(index.indexFile.get(), compared, 1, up);
        EXPECT_EQ(ordered, compared) << what << (up ? ", up" : ", down");
      }
  }
}

// A table of `n` airports named "A0000"...; the ones in `kept` are named so
// that the name prefix "K" finds them.
FacilityIndex NumberedAirports(const TempDir& dir, int n, const std::vector<int>& kept) {
  IndexWriter w;
  const uint32_t c = w.AddCity("C", w.AddState("S", w.AddCountry("K", w.AddRegion("R"))));
  for (int i = 0; i < n; ++i) {
    const bool k = std::find(kept.begin(), kept.end(), i) != kept.end();
    char name[16];
    // %04d pads the index, so the names sort in table order: "A0003" before "A0004".
    std::snprintf(name, sizeof name, "%s%04d", k ? "K" : "A", i);
    w.AddAirport(name, name, c);
  }
  return OpenWritten(dir, w);
}

TEST(AirportSearch, CountAndProgressTexts) {
  struct Case {
    int airports;
    // When a row of the table is empty with all set to false, the name filter "K" finds nothing.
    std::vector<int> kept;  // empty with all = true: no name filter
    bool all;
    std::vector<std::string> progress;
    const char* count;
  };
  std::vector<int> twelve;
  // Twelve kept rows at 7, 407, ... 4407, spread across the 5000-airport table.
  for (int i = 0; i < 12; ++i) twelve.push_back(i * 400 + 7);
  // The walk's progress texts start at "(0 of N)" and step by 50 in the unfiltered cases shown:
  // 300 airports give six texts and 120 give three. A count of one uses the singular "airport",
  // and an empty table reports no progress at all.
  const Case cases[] = {
      {1, {}, true, {"(0 of 1)"}, "(1 airport found)"},
      {300,
       {},
       true,
       {"(0 of 300)", "(50 of 300)", "(100 of 300)", "(150 of 300)", "(200 of 300)", "(250 of 300)"},
       "(300 airports found)"},
      {120, {}, true, {"(0 of 120)", "(50 of 120)", "(100 of 120)"}, "(120 airports found)"},
      {200, {3, 50}, false, {"(50 of 200)"}, "(2 of 200 airports found)"},
      {5000, twelve, false, {}, "(12 of 5000 airports found)"},
      {5000, {}, false, {}, "(0 of 5000 airports found)"},
      {0, {}, true, {}, "(0 airports found)"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const FacilityIndex index = NumberedAirports(dir, c.airports, c.kept);
    AirportQuery q;
    if (!c.all) q.name = "K";
    std::vector<std::string> progress;
    // The callback collects every progress text the linear walk reports, in order.
    const auto walked = SearchAirportsLinear(index, q, [&](const std::string& t) { progress.push_back(t); });
    EXPECT_EQ(progress, c.progress) << c.count;
    EXPECT_EQ(walked.countText, c.count);
    EXPECT_EQ(walked.tableCount, c.airports);
    const auto result = SearchAirports(index, q);
    // Both searches must give the same count text and table size.
    EXPECT_EQ(result.countText, c.count);
    EXPECT_EQ(result.tableCount, c.airports);
  }
}

TEST(AirportSearch, WithoutAnOpenTableNothingIsFound) {
  // A default-constructed index has no table. The search reports a table count of -1 and its own
  // text, and FillFilterList gives nothing.
  FacilityIndex closed;
  const auto result = SearchAirports(closed, {});
  EXPECT_TRUE(result.rows.empty());
  EXPECT_EQ(result.tableCount, -1);
  EXPECT_EQ(result.countText, "(No airports found)");
  EXPECT_FALSE(FillFilterList(closed, FilterLevel::Region, {}));
}

TEST(AirportSearch, SevenRegionsMakeASummaryOfSeven) {
  TempDir dir;
  IndexWriter w;
  // The regions have no countries beneath them, yet the region list still holds all seven.
  for (const char* r : {"Africa", "Antarctica", "Asia", "Europe", "North America", "Oceania", "South America"})
    w.AddRegion(r);
  const FacilityIndex index = OpenWritten(dir, w);
  const auto list = FillFilterList(index, FilterLevel::Region, {});
  EXPECT_EQ(list->items.size(), 7u);
  EXPECT_EQ(list->summary, "There are 7 regions");
}

TEST(ResultOrdering, HeadingClicksRememberTheDirection) {
  struct Step {
    const char* what;
    int column;  // -1: a search from the name field (SortResults(0)); -2: from the ID field
    size_t rows;
    bool acted;
    int sortColumn;
    bool ascending;
  };
  const Step steps[] = {
      {"first click on ID", 1, 9, true, 1, true},
      {"second click on ID", 1, 9, true, 1, false},
      {"click on name", 0, 9, true, 0, true},
      {"click on name again", 0, 9, true, 0, false},
      {"typing keeps the direction", -1, 9, true, 0, false},
      {"typing an ID keeps it too", -2, 9, true, 1, false},
      {"click on City", 2, 9, true, 2, true},
      {"click on an empty list", 0, 0, false, 2, true},
  };
  // The initial state is column 0, ascending.
  ResultOrdering o;
  EXPECT_EQ(o.sortColumn(), 0);
  EXPECT_TRUE(o.sortAscending());
  // Per the steps: clicking the current column flips its direction, and clicking another column
  // starts it ascending. SortResults switches the column while keeping the direction, so a name
  // sorted down stays down when an ID is typed. Clicking with zero rows returns false and changes
  // nothing.
  for (const auto& s : steps) {
    bool acted = true;
    if (s.column == -1)
      o.SortResults(0);
    else if (s.column == -2)
      o.SortResults(1);
    else
      acted = o.ColumnClick(s.column, s.rows);
    EXPECT_EQ(acted, s.acted) << s.what;
    EXPECT_EQ(o.sortColumn(), s.sortColumn) << s.what;
    EXPECT_EQ(o.sortAscending(), s.ascending) << s.what;
  }
}

// ---------------------------------------------------------------------------
// The search over the orders worked out at open must answer every question
// exactly as the walk over the whole table does, rows and order alike, and
// the ordering through those orders exactly as the row comparison.

// A filter chosen by what it is: the ancestors of some airport, or values no
// list offers (an entry of another kind, offsets inside an entry or past the
// end of the file), which match no airport.
enum class Pick {
  Any,
  Region,
  Country,
  State,
  City,
  AllFour,
  Mismatched,
  StateAndCity,
  OtherKind,
  InsideAnEntry,
  PastTheEnd
};

// Values are read from two airports, the one at table position count/3 and the last one, by
// following EntryParent from each airport's city upward. An empty or missing table gives the
// all-any selection.
FilterSelection PickFilters(const FacilityIndex& index, Pick pick) {
  FilterSelection s;
  const int32_t count = AirportCount(index.strIndex.get());
  if (pick == Pick::Any || count <= 0) return s;
  const MappedFile* idx = index.indexFile.get();
  const uint8_t* table = AirportTable(index.strIndex.get());
  auto chain = [&](int32_t position) {
    FilterSelection c;
    c.city = EntryParent(idx, TableElement(table, position));
    c.state = EntryParent(idx, c.city);
    c.country = EntryParent(idx, c.state);
    c.region = EntryParent(idx, c.country);
    return c;
  };
  const FilterSelection a = chain(count / 3), b = chain(count - 1);
  switch (pick) {
    case Pick::Region: s.region = a.region; break;
    case Pick::Country: s.country = a.country; break;
    case Pick::State: s.state = a.state; break;
    case Pick::City: s.city = a.city; break;
    // All four levels come from one airport, so at least that airport matches.
    case Pick::AllFour: s = a; break;
    case Pick::Mismatched:
      // The region of one airport is combined with the city of the other.
      s.region = a.region;
      s.city = b.city;
      break;
    case Pick::StateAndCity:
      s.state = b.state;
      s.city = b.city;
      break;
    case Pick::OtherKind:
      // Handles of the wrong level are placed in a slot: a state as the country and a region as
      // the city.
      s.country = a.state;
      s.city = b.region;
      break;
    // One past the start of a state entry gives an offset inside that entry.
    case Pick::InsideAnEntry: s.state = a.state + 1; break;
    // An offset two bytes short of the file's end, beyond any entry a list offers.
    case Pick::PastTheEnd: s.country = uint32_t(MappedFileSize(idx)) - 2; break;
    case Pick::Any: break;
  }
  return s;
}

const char* PickName(Pick p) {
  static const char* const kNames[] = {"any",          "region",          "country",     "state",
                                       "city",         "all four",        "mismatched",  "state and city",
                                       "another kind", "inside an entry", "past the end"};
  // The names are indexed by the enum's value, so their order must follow Pick's declaration.
  return kNames[int(p)];
}

// Asks every combination of the names, identifiers and filters of both
// searches and orders every answer both ways; gives the number of rows found
// over all questions, so a caller can tell the table found something.
size_t ExpectSameAnswers(const FacilityIndex& index, const std::vector<std::string>& names,
                         const std::vector<std::string>& ids, const std::vector<Pick>& picks) {
  size_t found = 0;
  // A fixed seed keeps the shuffled starting orders the same on every run.
  std::mt19937 shuffle(7);
  for (const std::string& name : names)
    for (const std::string& id : ids)
      for (Pick pick : picks) {
        AirportQuery q;
        q.name = name;
        q.id = id;
        q.filters = PickFilters(index, pick);
        const std::string what = "name '" + name + "' id '" + id + "' filter " + PickName(pick);
        // Both searches must agree on the rows, their order, the count text and the table size.
        const AirportSearchResult fast = SearchAirports(index, q);
        const AirportSearchResult linear = SearchAirportsLinear(index, q);
        EXPECT_EQ(fast.rows, linear.rows) << what;
        EXPECT_EQ(fast.countText, linear.countText) << what;
        EXPECT_EQ(fast.tableCount, linear.tableCount) << what;
        found += fast.rows.size();
        // Larger answers still count toward found but skip the ordering checks.
        if (fast.rows.size() > 5000) continue;  // the row comparison is the slow side
        for (int column : {0, 1})
          for (bool ascending : {true, false})
            for (bool shuffled : {false, true}) {
              // Both sides start from the same present order, shuffled or not, because ties keep
              // present order.
              std::vector<uint32_t> ordered = fast.rows;
              if (shuffled) std::shuffle(ordered.begin(), ordered.end(), shuffle);
              std::vector<uint32_t> compared = ordered;
              SortResultRows(index, ordered, column, ascending);
              SortRowsByComparison(index.indexFile.get(), compared, column, ascending);
              EXPECT_EQ(ordered, compared) << what << ", column " << column << (ascending ? " up" : " down")
                                           << (shuffled ? " from a shuffled order" : "");
            }
      }
  return found;
}

// Many airports sharing few names and identifiers: names equal but for
// case, equal in their first eight bytes only, differing only in a byte
// above 127; identifiers repeated and missing; some airports under the
// nameless city no table lists.
void WriteCrowd(IndexWriter& w) {
  // Each region has two countries. Each country has two states with one named city each, plus a
  // nameless loose entry under a state without cities. That gives 12 city handles, 4 of them
  // nameless.
  std::vector<uint32_t> cities;
  for (const char* r : {"Europe", "Asia"}) {
    const uint32_t region = w.AddRegion(r);
    for (int c = 0; c < 2; ++c) {
      const uint32_t country = w.AddCountry(std::string(r) + " country " + char('A' + c), region);
      for (int s = 0; s < 2; ++s) {
        const uint32_t state = w.AddState("State " + std::to_string(s), country);
        cities.push_back(w.AddCity("City " + std::to_string(cities.size()), state));
      }
      cities.push_back(w.AddLooseEntry("", w.AddState("State without cities", country)));
    }
  }
  const char* names[] = {"Alpha", "ALPHA", "alpha field", "Alpha", "Saint-Pierre A", "SAINT-PIERRE A", "Saint-Pierre B",
                         "Saint-Pierre",
                         "\xC9"
                         "cole",
                         "\xE9"
                         "cole",
                         "\xE9"
                         "cole",
                         "Beta", "b", "_x",
                         // alike in their first sixteen bytes and more
                         "International Airport North", "INTERNATIONAL AIRPORT north", "International Airport South"};
  const char* idents[] = {"K1",
                          "k1",
                          "K10",
                          "",
                          "E\xE9",
                          "E\xC9",
                          "LFPG",
                          "",
                          "K1",
                          "LONGIDENTIFIER-AB-1",
                          "longidentifier-ab-1",
                          "LONGIDENTIFIER-AB-2"};
  std::mt19937 random(11);
  // 700 airports each draw a name, an identifier and a city from the fixed-seed generator, so many
  // share names and identifiers.
  for (int i = 0; i < 700; ++i)
    w.AddAirport(names[random() % std::size(names)], idents[random() % std::size(idents)],
                 cities[random() % cities.size()]);
}

// The same pair with its airport table listed back to front, so that table
// order and file order disagree.
std::vector<uint8_t> ReversedAirportTable(std::vector<uint8_t> str) {
  // Two 32-bit values are read as the table's begin and end offsets. The loop swaps 4-byte
  // elements from both ends toward the middle. The vector is taken by value, so the writer's bytes
  // are untouched.
  const uint32_t begin = ReadU32(str.data() + 16), end = ReadU32(str.data() + 20);
  for (uint32_t a = begin, b = end - 4; a < b; a += 4, b -= 4)
    for (int i = 0; i < 4; ++i) std::swap(str[a + i], str[b + i]);
  return str;
}

TEST(OrderedSearch, AnswersAsTheWalkOverACrowdOfEqualNames) {
  const std::vector<std::string> names = {"",
                                          "a",
                                          "alpha",
                                          "ALPHA F",
                                          "alpha field and more",
                                          "saint-pierre",
                                          "Saint-Pierre ",
                                          "SAINT-PIERRE A",
                                          "\xC9",
                                          "\xE9"
                                          "cole",
                                          "b",
                                          "_",
                                          "zzz",
                                          "international airport ",
                                          "INTERNATIONAL AIRPORT N"};
  const std::vector<std::string> ids = {
      "", "k", "K1", "k10", "e\xe9", "E\xC9", "Q", std::string("K\0", 2), "longidentifier-"};
  const std::vector<Pick> picks = {Pick::Any,       Pick::Region,        Pick::Country,    Pick::State,
                                   Pick::City,      Pick::AllFour,       Pick::Mismatched, Pick::StateAndCity,
                                   Pick::OtherKind, Pick::InsideAnEntry, Pick::PastTheEnd};
  IndexWriter w;
  WriteCrowd(w);
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "airport table back to front" : "airport table in file order");
    // The index file is the same in both layouts; only the string file's airport table is reversed
    // when asked.
    const std::vector<uint8_t> indexBytes = w.IndexFileBytes();
    const std::vector<uint8_t> strBytes = reversed ? ReversedAirportTable(w.StrIndexBytes()) : w.StrIndexBytes();
    FacilityIndex index;
    IndexProblem problem;
    // Opening from memory returns 1 on success, and problem.what explains any failure.
    ASSERT_EQ(OpenIndexPairFromMemory(indexBytes.data(), indexBytes.size(), strBytes.data(), strBytes.size(), index,
                                      &problem),
              1)
        << problem.what;
    // More than 700 rows found over all questions shows the questions reached the table.
    EXPECT_GT(ExpectSameAnswers(index, names, ids, picks), 700u);
  }
}

TEST(OrderedSearch, AnswersAsTheWalkOverTheSampleSimulator) {
  FacilityIndex index;
  // The sample install lies under the build's WEXO_SAMPLE_PREFIX.
  ASSERT_EQ(wexo::testing::OpenPairMessage(
                WinePrefix(), std::string(WEXO_SAMPLE_PREFIX) + "/drive_c/Program Files/Microsoft Games/FS2002", index),
            "");
  ASSERT_GT(AirportCount(index.strIndex.get()), 1000);
  // A name that several airports share, so that a prefix ends inside a run
  // of equal names.
  std::vector<uint32_t> all = SearchAirports(index, {}).rows;
  std::string shared;
  // The loop takes the first adjacent pair in name order whose names compare equal. That name and
  // the name less its last byte both end inside a run of equal names.
  for (size_t i = 1; i < all.size() && shared.empty(); ++i)
    if (CompareEntryNames(index.indexFile.get(), all[i - 1], all[i]) == 0)
      shared = EntryName(index.indexFile.get(), all[i]);
  ASSERT_FALSE(shared.empty());
  const std::vector<std::string> names = {"", "san", "S", "sAN ", "int", shared, shared.substr(0, shared.size() - 1),
                                          "\xE9", "qqqq",
                                          // Letters beyond A-Z, typed or found by folding.
                                          "zurich", "Z\xDCRICH", "sao", "o", "\xD8", "ae", "stras", "e"};
  // Identifiers with spaces and commas are asked as they stand, and both searches must answer them
  // alike.
  const std::vector<std::string> ids = {"", "k", "KS", "lf", "E", "0", "Q9Q9", "KSEA KBFI, KPAE", "k ks", "lf,e"};
  const std::vector<Pick> picks = {Pick::Any,       Pick::Region,        Pick::Country,    Pick::State,
                                   Pick::City,      Pick::AllFour,       Pick::Mismatched, Pick::StateAndCity,
                                   Pick::OtherKind, Pick::InsideAnEntry, Pick::PastTheEnd};
  EXPECT_GT(ExpectSameAnswers(index, names, ids, picks), all.size());
  // Every airport by identifier, both ways, from the name order.
  for (bool ascending : {true, false}) {
    // Every airport is sorted by identifier from the name order, each way.
    std::vector<uint32_t> ranked = all, compared = all;
    SortResultRows(index, ranked, 1, ascending);
    SortRowsByComparison(index.indexFile.get(), compared, 1, ascending);
    EXPECT_EQ(ranked, compared) << (ascending ? "ascending" : "descending");
  }
}

}  // namespace
}  // namespace wexo
