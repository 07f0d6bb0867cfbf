// The one airport query: every strategy gives the linear reference's rows
// for every kind of question, on the sample's Flight Simulator 2002 with
// the facts of its scenery files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "facility/airport_query.h"
#include "index/search_cache.h"
#include "sim/scenery_library.h"
#include "sim/sim_table.h"

namespace wexo {
namespace {

// The sample Wine prefix, the simulator folder under it whose index pair every test here opens,
// and the row of that simulator in the table that DetectSupportedSims fills; the same row goes to
// LoadSceneryLibrary and to SimPath, so the catalogue and the facts path come from one simulator.
const std::string kSample = WEXO_SAMPLE_PREFIX;
const std::string kSampleFs2002 = kSample + "/drive_c/Program Files/Microsoft Games/FS2002";
constexpr int kFs2002Row = 5;

// One World holds the opened pair and the facts read for it. It is built once for the whole suite
// and shared by every test through s_world, while each test gets its own temporary directory for
// the cache files it writes.
class OneQuery : public ::testing::Test {
 protected:
  // The steps run in a fixed order: detect the simulators, open the pair, load that simulator's
  // scenery catalogue, then plan the facts read from the index and the catalogue. The catalogue is
  // freed only after ReadAirportFacts returns. A failed ASSERT returns from this function early
  // and leaves s_world partly filled.
  static void SetUpTestSuite() {
    // Allocated before any ASSERT can return, so TearDownTestSuite always has an object to delete.
    s_world = new World;
    const WinePrefix prefix(kSample);
    SimTable sims;
    DetectSupportedSims(sims, prefix);
    ASSERT_EQ(wexo::testing::OpenPairMessage(WinePrefix(), kSampleFs2002, s_world->index), "");
    SceneryCatalogue catalogue;
    ASSERT_EQ(LoadSceneryLibrary(prefix, sims, kFs2002Row, catalogue), 1);
    s_world->facts = ReadAirportFacts(PlanFactsRead(s_world->index, catalogue, prefix, *SimPath(sims, kFs2002Row)));
    FreeCatalogue(catalogue);
    // A floor on the facts read, so that an empty or mostly unread sample fails here rather than
    // making every comparison below pass on nothing.
    ASSERT_GT(s_world->facts.KnownCount(), 40000u);
  }
  static void TearDownTestSuite() {
    delete s_world;
    s_world = nullptr;
  }
  // An identifier search matches by prefix and can return longer identifiers that start with the
  // one asked for, such as "KSEA" and something beginning with "KSEA". Only the row whose
  // identifier equals the text exactly is taken. Returns 0 after recording a failure when none
  // matches.
  uint32_t Entry(const std::string& ident) const {
    AirportQuery q;
    q.id = ident;
    for (uint32_t a : SearchAirports(s_world->index, q).rows)
      if (AirportIdentText(s_world->index.indexFile.get(), a) == ident) return a;
    ADD_FAILURE() << "no " << ident;
    return 0;
  }
  // An airport with no facts, or with facts but no position, fails the expectation and gives a
  // default GeoPoint.
  GeoPoint PlaceOf(const std::string& ident) const {
    const AirportFacts* f = s_world->facts.ForEntry(Entry(ident));
    EXPECT_TRUE(f && f->hasPosition()) << ident;
    return f ? GeoPoint{f->latDeg, f->lonDeg} : GeoPoint{};
  }
  struct World {
    FacilityIndex index;
    AirportFactsTable facts;
  };
  // Owned by the suite: created in SetUpTestSuite and deleted and cleared in TearDownTestSuite.
  static World* s_world;
  testing::TempDir m_cacheHome;
};
OneQuery::World* OneQuery::s_world = nullptr;

TEST_F(OneQuery, EveryStrategyGivesTheReferenceRows) {
  const FacilityIndex& index = s_world->index;
  const MappedFile* idx = index.indexFile.get();
  // Walks up the parent chain from KSEA: the airport's parent is its city, the city's parent its
  // state, and the state's parent its country. These give the entry filters used by the cases
  // below.
  const uint32_t seattle = EntryParent(idx, Entry("KSEA"));
  const uint32_t washington = EntryParent(idx, seattle);
  const uint32_t us = EntryParent(idx, washington);
  const GeoPoint sea = PlaceOf("KSEA");
  // Each case is a label shown in the trace and a setter that fills a default question. The
  // setters that capture by reference use the entries and the position found above.
  struct Case {
    const char* what;
    std::function<void(AirportQuestion&)> set;
  };
  const Case cases[] = {
      {"everything", [](AirportQuestion&) {}},
      {"name prefix", [](AirportQuestion& q) { q.name = "san"; }},
      {"name prefix, any case", [](AirportQuestion& q) { q.name = "SEATTLE"; }},
      {"identifier prefix", [](AirportQuestion& q) { q.id = "ks"; }},
      {"name and identifier",
       [](AirportQuestion& q) {
         q.name = "s";
         q.id = "K";
       }},
      {"nothing", [](AirportQuestion& q) { q.name = "zzzzqq"; }},
      {"words",
       [](AirportQuestion& q) {
         q.name = "int san";
         q.words = true;
       }},
      {"words and identifier",
       [](AirportQuestion& q) {
         q.name = "field";
         q.words = true;
         q.id = "W";
       }},
      {"state by entry", [&](AirportQuestion& q) { q.filters.state = washington; }},
      {"city by entry and name",
       [&](AirportQuestion& q) {
         q.filters.city = seattle;
         q.name = "b";
       }},
      {"country by entry and identifier",
       [&](AirportQuestion& q) {
         q.filters.country = us;
         q.id = "KS";
       }},
      {"state by name", [](AirportQuestion& q) { q.placeNames[1] = "washington"; }},
      {"country and region by name",
       [](AirportQuestion& q) {
         q.placeNames[2] = "France";
         q.placeNames[3] = "Europe";
       }},
      {"city by name with a name prefix",
       [](AirportQuestion& q) {
         q.placeNames[0] = "London";
         q.name = "l";
       }},
      {"a place no table names", [](AirportQuestion& q) { q.placeNames[2] = "Nowhere"; }},
      {"region by name", [](AirportQuestion& q) { q.placeNames[3] = "Europe"; }},
      {"region by name with a name prefix",
       [](AirportQuestion& q) {
         q.placeNames[3] = "europe";
         q.name = "sa";
       }},
      {"region by name with an identifier prefix",
       [](AirportQuestion& q) {
         q.placeNames[3] = "North America";
         q.id = "CY";
       }},
      {"state by name with an identifier prefix",
       [](AirportQuestion& q) {
         q.placeNames[1] = "Oregon";
         q.id = "K";
       }},
      {"state by a name that begins several", [](AirportQuestion& q) { q.placeNames[1] = "new"; }},
      {"city by name", [](AirportQuestion& q) { q.placeNames[0] = "Seattle"; }},
      {"city by a name of several cities, with a name prefix",
       [](AirportQuestion& q) {
         q.placeNames[0] = "Springfield";
         q.name = "s";
       }},
      {"city by a name that begins several, with an identifier prefix",
       [](AirportQuestion& q) {
         q.placeNames[0] = "san";
         q.id = "K";
       }},
      {"city and region by name",
       [](AirportQuestion& q) {
         q.placeNames[0] = "Portland";
         q.placeNames[3] = "North America";
       }},
      {"runway, surface and ILS on one runway",
       [](AirportQuestion& q) {
         q.facts.minRunway = 8000;
         q.facts.surface = kSurfaceSoft;
       }},
      {"hard with ILS",
       [](AirportQuestion& q) {
         q.facts.surface = kSurfaceHard;
         q.facts.ils = true;
         q.id = "K";
       }},
      {"services",
       [](AirportQuestion& q) {
         q.facts.services = ServiceBit(FrequencyService::kTower) | ServiceBit(FrequencyService::kAtis);
       }},
      {"within 60 nm, hard 6000 ft with ILS",
       [&](AirportQuestion& q) {
         q.facts.near = sea;
         q.facts.radiusNm = 60;
         q.facts.minRunway = 6000;
         q.facts.surface = kSurfaceHard;
         q.facts.ils = true;
       }},
      {"a ring from 20 to 40 nm",
       [&](AirportQuestion& q) {
         q.facts.near = sea;
         q.facts.minRadiusNm = 20;
         q.facts.radiusNm = 40;
       }},
      {"beyond 5000 nm, water",
       [&](AirportQuestion& q) {
         q.facts.near = sea;
         q.facts.minRadiusNm = 5000;
         q.facts.surface = kSurfaceWater;
       }},
      {"near the antimeridian",
       [](AirportQuestion& q) {
         q.facts.near = GeoPoint{52.0, 179.9};
         q.facts.radiusNm = 300;
       }},
      {"words, place and facts together",
       [&](AirportQuestion& q) {
         q.name = "international";
         q.words = true;
         q.filters.country = us;
         q.placeNames[3] = "North America";
         q.facts.ils = true;
       }},
  };

  // The cache is written once per test from the opened pair. Each case below then opens it again
  // for itself.
  const std::string cachePath = m_cacheHome / "search.cache";
  ASSERT_TRUE(WriteSearchCache(cachePath, WinePrefix(), kSampleFs2002, index));
  const SearchSources pair{&index, &s_world->facts, nullptr};
  // The facts as the query tool keeps them beside its cache.
  const std::vector<uint8_t> factsBytes = CachedFactsBytes(s_world->facts, index.order().byName());
  CachedFacts cachedFacts;
  ASSERT_TRUE(cachedFacts.Open(factsBytes.data(), factsBytes.size()));
  EXPECT_EQ(cachedFacts.size(), s_world->facts.KnownCount());
  // These count the cases the cache answers alone and with facts beside it, for the floors checked
  // after the loop.
  size_t cached = 0, cachedWithFacts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AirportQuestion q;
    c.set(q);
    // The linear strategy is the reference every other strategy is held to, for both its rows and
    // its count text.
    const QuestionAnswer reference = Search(pair, q, SearchStrategy::kLinear);
    ASSERT_TRUE(reference.answered);
    EXPECT_EQ(reference.tableCount, AirportCount(index.strIndex.get()));
    // The reference itself is the rule, airport by airport.
    const AirportMatcher matcher(index, &s_world->facts, q);
    size_t matching = 0;
    for (int32_t i = 0; i < reference.tableCount; ++i) matching += matcher.Matches(i);
    EXPECT_EQ(reference.rows.size(), matching);

    for (SearchStrategy s : {SearchStrategy::kOrdered, SearchStrategy::kBest}) {
      const QuestionAnswer a = Search(pair, q, s);
      EXPECT_EQ(a.rows, reference.rows);
      EXPECT_EQ(a.countText, reference.countText);
    }
    // A cache with no pair and no facts answers only the questions answerableFromCache() allows.
    // When it declines, it must hand back no rows at all, not part of an answer.
    SearchCache cache;
    ASSERT_TRUE(cache.Open(cachePath, WinePrefix(), kSampleFs2002));
    const QuestionAnswer fromCache = Search(SearchSources{nullptr, nullptr, &cache}, q, SearchStrategy::kCache);
    EXPECT_EQ(fromCache.answered, q.answerableFromCache());
    if (fromCache.answered) {
      ++cached;
      EXPECT_EQ(fromCache.rows, reference.rows);
      EXPECT_EQ(fromCache.countText, reference.countText);
      EXPECT_EQ(fromCache.cacheRows.size(), reference.rows.size());
    } else {
      EXPECT_TRUE(fromCache.rows.empty());
    }
    // With the facts kept beside it, the cache answers the facts filters
    // too, and hands over the facts of its rows.
    SearchCache withFacts;
    ASSERT_TRUE(withFacts.Open(cachePath, WinePrefix(), kSampleFs2002));
    const QuestionAnswer fromFacts =
        Search(SearchSources{nullptr, nullptr, &withFacts, &cachedFacts}, q, SearchStrategy::kCache);
    // answerableFromCache(true) is the wider rule that holds once facts sit beside the cache. The
    // facts handed back for each row must agree with the table's: present or absent alike, and
    // with a position equal to the exact double.
    EXPECT_EQ(fromFacts.answered, q.answerableFromCache(true));
    if (fromFacts.answered) {
      ++cachedWithFacts;
      EXPECT_EQ(fromFacts.rows, reference.rows);
      EXPECT_EQ(fromFacts.countText, reference.countText);
      EXPECT_EQ(fromFacts.cacheRows.size(), reference.rows.size());
      for (uint32_t airport : reference.rows) {
        const AirportFacts* want = s_world->facts.ForEntry(airport);
        const AirportFacts* got = fromFacts.rowFacts.ForEntry(airport);
        ASSERT_EQ(got != nullptr, want != nullptr) << airport;
        if (!want) continue;
        EXPECT_EQ(got->hasPosition(), want->hasPosition()) << airport;
        if (want->hasPosition()) {
          EXPECT_TRUE(got->latDeg == want->latDeg && got->lonDeg == want->lonDeg) << airport;
        }
      }
    }
    // The best strategy with a cache at hand takes it where it can, and
    // reads the pair otherwise.
    SearchCache again;
    ASSERT_TRUE(again.Open(cachePath, WinePrefix(), kSampleFs2002));
    // With the pair, the facts and a cache all at hand, the best strategy must give the reference
    // rows either way. It reports fromCache exactly when the cache alone could answer.
    const QuestionAnswer best = Search(SearchSources{&index, &s_world->facts, &again}, q, SearchStrategy::kBest);
    EXPECT_EQ(best.rows, reference.rows);
    EXPECT_EQ(best.fromCache, q.answerableFromCache());
  }
  // At least 17 of the cases are answered by the cache alone, and the facts beside it let it
  // answer at least 7 more.
  EXPECT_GE(cached, 17u);
  EXPECT_GE(cachedWithFacts, cached + 7);
}

// A facts filter with no facts table, or with a table of only three default entries that belongs
// to no airport here, keeps no rows. tableCount still reports the full airport table, so the count
// text is built from the pair's own size.
TEST_F(OneQuery, FactsOfAnotherIndexOrNoneKeepNothingByFacts) {
  AirportQuestion q;
  q.facts.ils = true;
  const AirportFactsTable other(std::vector<AirportFacts>(3));
  for (const AirportFactsTable* facts : {static_cast<const AirportFactsTable*>(nullptr), &other})
    for (SearchStrategy s : {SearchStrategy::kLinear, SearchStrategy::kOrdered}) {
      const QuestionAnswer a = Search(SearchSources{&s_world->index, facts, nullptr}, q, s);
      EXPECT_TRUE(a.rows.empty());
      EXPECT_GT(a.tableCount, 40000);
    }
  // No open pair: no table.
  const FacilityIndex closed;
  const QuestionAnswer none = Search(SearchSources{&closed, nullptr, nullptr}, q, SearchStrategy::kOrdered);
  EXPECT_EQ(none.tableCount, -1);
  EXPECT_EQ(none.countText, "(No airports found)");
}

}  // namespace
}  // namespace wexo
