// The airport facts: what one record offers, the reading pass over a small
// scenery library, distance and bearing, the facts filters, word matching,
// and the search that joins them to the name/identifier/region search.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "facility/airport_facts.h"
#include "facility/facts_filter.h"
#include "facility/geo.h"
#include "facility/starting_positions.h"
#include "facility/word_match.h"
#include "format_writer/airport_record_writer.h"
#include "format_writer/byte_buffer.h"
#include "format_writer/index_writer.h"
#include "format_writer/scenery_writer.h"
#include "sim/scenery_catalogue.h"

namespace wexo {
namespace {

using formats::AirportRecordSpec;
using Freq = AirportRecordSpec::Frequency;
using Runway = AirportRecordSpec::Runway;
using Ils = AirportRecordSpec::Ils;
using testing::TempDir;

using testing::SceneryImage;

// Builds one runway of the given number, length in feet and surface code, with any ILS aids
// attached. Every other runway field keeps its default, so a test changes only what it checks.
Runway Strip(int number, int32_t length, uint32_t surface, std::vector<Ils> ils = {}) {
  Runway r;
  r.number = number;
  r.length = length;
  r.surface = surface;
  r.ils = std::move(ils);
  return r;
}

// Every aid gets the same frequency, so only the identifier, the end it serves and its kind
// differ. The default kind is the one the facts reader counts; FullAirport shows a kind-5 aid
// being passed over.
Ils Aid(const char* ident, bool primary = true, uint32_t kind = kIlsKindShown) {
  Ils i;
  i.mhz = 110.3;
  i.ident = ident;
  i.primaryEnd = primary;
  i.kind = kind;
  return i;
}

// The airport sits at lat/lon with an elevation field of 132 and the identifier TEST. It gets one
// 118.1 frequency for each listed kind, with duplicates kept. It gets `parking` places numbered 1
// upward, each with the same other two fields.
AirportRecordSpec Spec(double lat, double lon, std::vector<Runway> runways, std::vector<uint32_t> kinds = {},
                       size_t parking = 0) {
  // A default spec: the two callers that use it directly set the identifier and nothing else.
  AirportRecordSpec s;
  s.position = AirportRecordSpec::Position{lat, lon, 132};
  s.ident = "TEST";
  s.runways = std::move(runways);
  for (uint32_t k : kinds) s.frequencies.push_back(Freq{k, 118.1});
  for (size_t i = 0; i < parking; ++i) s.parking.push_back({1, uint32_t(i + 1), 2});
  return s;
}

// ---------------------------------------------------------------------------
// One record.

TEST(AirportFactsOfRecord, FullAirport) {
  // Three runways with surface codes 3, 2 and 4 cover both the hard and the soft class. The five
  // kinds include 6 twice, so they set four service bits, not five. Four aids are given, but only
  // three count.
  AirportRecordSpec spec = Spec(47.449, -122.309,
                                {Strip(16, 11901, 3, {Aid("ISEA"), Aid("ISZI", false), Aid("XXXX", true, 5)}),
                                 Strip(13, 3000, 4), Strip(18, 9400, 2, {Aid("IBFI")})},
                                {1, 5, 6, 6, 13}, 7);
  const SceneryImage file({spec});
  const std::optional<AirportFacts> f = ReadFactsOfRecord(file.Record());
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->known());
  EXPECT_TRUE(f->hasPosition());
  EXPECT_NEAR(f->latDeg, 47.449, 1e-4);
  EXPECT_NEAR(f->lonDeg, -122.309, 1e-4);
  // 132 m divided by 0.3048 is 433.07 ft, which is stored as 433.
  EXPECT_EQ(f->elevationFt, 433);  // 132 m
  EXPECT_EQ(f->longestRunway, 11901);
  EXPECT_EQ(f->surfaces(), kSurfaceHard | kSurfaceSoft);
  EXPECT_EQ(f->ilsCount, 3);  // the kind-5 aid is passed over
  EXPECT_EQ(f->services, ServiceBit(FrequencyService::kAtis) | ServiceBit(FrequencyService::kGround) |
                             ServiceBit(FrequencyService::kTower) | ServiceBit(FrequencyService::kAwos));
  EXPECT_EQ(f->parkingCount, 7);
}

TEST(AirportFactsOfRecord, SurfaceCodesFallIntoClasses) {
  struct Case {
    uint32_t code;
    uint8_t classBits;
  };
  // Codes 0 and 11 land in no class, and only code 10 is water. This is the table the later runway
  // tests rely on: 3 is hard, 4 and 5 are soft.
  const Case cases[] = {{0, 0},
                        {1, kSurfaceSoft},
                        {2, kSurfaceHard},
                        {3, kSurfaceHard},
                        {4, kSurfaceSoft},
                        {5, kSurfaceSoft},
                        {6, kSurfaceHard},
                        {7, kSurfaceSoft},
                        {8, kSurfaceSoft},
                        {9, kSurfaceSoft},
                        {10, kSurfaceWater},
                        {11, 0}};
  for (const Case& c : cases) {
    // Each code gets a file of its own with one runway, so surfaces() reflects that code alone.
    const SceneryImage file({Spec(1, 1, {Strip(9, 2000, c.code)})});
    const std::optional<AirportFacts> f = ReadFactsOfRecord(file.Record());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->surfaces(), c.classBits) << "surface code " << c.code;
  }
}

TEST(AirportFactsOfRecord, EveryKindReachesItsService) {
  // Kinds 0 and 14 sit just outside the mapped range 1 to 13, so their frequency adds no service
  // bit.
  for (uint32_t kind = 0; kind <= 14; ++kind) {
    const SceneryImage file({Spec(1, 1, {}, {kind})});
    const std::optional<AirportFacts> f = ReadFactsOfRecord(file.Record());
    ASSERT_TRUE(f);
    const std::optional<FrequencyService> s = ServiceOfKind(kind);
    EXPECT_EQ(s.has_value(), kind >= 1 && kind <= 13) << kind;
    EXPECT_EQ(f->services, s ? ServiceBit(*s) : 0) << "kind " << kind;
  }
  // Turning each service into its keyword and back must give the same service. ServiceByKeyword
  // also accepts upper case, as "TOWER" shows. An unknown word gives an empty optional.
  for (int s = 0; s < kFrequencyServiceCount; ++s)
    EXPECT_EQ(ServiceByKeyword(ServiceKeyword(FrequencyService(s))), FrequencyService(s));
  EXPECT_EQ(ServiceByKeyword("TOWER"), FrequencyService::kTower);
  EXPECT_FALSE(ServiceByKeyword("radar"));
}

TEST(AirportFactsOfRecord, NoPositionNoRunwaysStillKnown) {
  // With no position and no runways the record is still read: known() and hasPosition() are
  // separate flags.
  AirportRecordSpec spec;
  spec.ident = "NONE";
  const SceneryImage file({spec});
  const std::optional<AirportFacts> f = ReadFactsOfRecord(file.Record());
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->known());
  EXPECT_FALSE(f->hasPosition());
  EXPECT_EQ(f->longestRunway, 0);
  EXPECT_EQ(f->surfaces(), 0);
}

// A position the record's fields can hold but no place on the earth has
// (a latitude past a pole) places the airport nowhere; its other facts
// stay.
TEST(AirportFactsOfRecord, PositionOffTheEarthIsNoPosition) {
  struct Case {
    double lat;
    bool placed;
  };
  // A latitude of 500 is rejected, but the runway length from the same record is still read.
  for (const Case& c : {Case{89.9, true}, Case{-89.9, true}, Case{500, false}, Case{-500, false}}) {
    SCOPED_TRACE(c.lat);
    const SceneryImage file({Spec(c.lat, 10, {Strip(9, 5000, 3)})});
    const std::optional<AirportFacts> f = ReadFactsOfRecord(file.Record());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->hasPosition(), c.placed);
    EXPECT_EQ(f->longestRunway, 5000);
  }
}

TEST(AirportFactsOfRecord, RecordOutsideTheFileHasNoFacts) {
  const SceneryImage file({Spec(1, 1, {Strip(9, 2000, 3)})});
  // A view that starts 8 bytes before the end of the file, or past it, gives no facts instead of
  // reading beyond the buffer.
  EXPECT_FALSE(ReadFactsOfRecord(file.At(file.size() - 8)));
  EXPECT_FALSE(ReadFactsOfRecord(file.At(file.size() + 100)));
  // A view over no bytes at all also yields nothing.
  EXPECT_FALSE(ReadFactsOfRecord(RecordView{nullptr, 0, 0}));
}

// ---------------------------------------------------------------------------
// Distance and bearing, against values worked out by hand on the sphere.

TEST(Geo, DistanceAndBearing) {
  struct Case {
    const char* what;
    GeoPoint from, to;
    double nm;
    int bearing;
  };
  // One degree of arc is 60.0405 nm, which means a sphere of about 3440.07 nm radius. Crossing the
  // antimeridian counts as one degree, not 359. Going from longitude 0 to 180 at 89.5 degrees
  // passes over the pole, so that path is also one degree and heads north. The same place gives 0
  // nm and bearing 0.
  const Case cases[] = {
      {"one degree north", {0, 0}, {1, 0}, 60.0405, 0},
      {"one degree east on the equator", {0, 0}, {0, 1}, 60.0405, 90},
      {"short hop KSEA-KPDX", {47.449, -122.309}, {45.5887, -122.5975}, 112.3272, 186},
      {"across the antimeridian", {0, 179.5}, {0, -179.5}, 60.0405, 90},
      {"back across it", {0, -179.5}, {0, 179.5}, 60.0405, 270},
      {"over the pole", {89.5, 0}, {89.5, 180}, 60.0405, 0},
      {"near the pole", {89, 0}, {89, 90}, 84.9079, 45},
      {"ocean crossing EGLL-KJFK", {51.4706, -0.4619}, {40.6398, -73.7789}, 2991.1702, 288},
      {"same place", {10, 10}, {10, 10}, 0, 0},
  };
  for (const Case& c : cases) {
    // Distances must agree to a thousandth of a nautical mile, while bearings are compared as
    // whole degrees.
    EXPECT_NEAR(GreatCircleNm(c.from, c.to), c.nm, 1e-3) << c.what;
    EXPECT_EQ(InitialBearingDeg(c.from, c.to), c.bearing) << c.what;
  }
}

TEST(Geo, BearingStaysWithinACircle) {
  // 359.6 degrees rounds to 360, which is shown as 0.
  const GeoPoint from{0, 0};
  // The target lies 0.01 degrees away at a heading of 359.6 degrees: the cosine goes into latitude
  // and the sine into longitude. That puts it just west of north.
  const double rad = 359.6 * 3.14159265358979323846 / 180;
  const GeoPoint to{std::cos(rad) * 0.01, std::sin(rad) * 0.01};
  // The rounded bearing is kept within 0 to 359, so 360 wraps to 0.
  EXPECT_EQ(InitialBearingDeg(from, to), 0);
}

TEST(Geo, ParsesDecimalDegrees) {
  struct Case {
    const char* text;
    bool ok;
    double lat, lon;
  };
  // A point is exactly two numbers, latitude then longitude, with optional spaces and a plus sign.
  // The bounds 90 and 180 are inclusive. The parser rejects a value just beyond them, a single
  // number, a third field, empty parts and nan.
  const Case cases[] = {{"47.449,-122.309", true, 47.449, -122.309},
                        {" -33.9 , 151.2 ", true, -33.9, 151.2},
                        {"+10,20", true, 10, 20},
                        {"90,180", true, 90, 180},
                        {"91,0", false, 0, 0},
                        {"0,-180.5", false, 0, 0},
                        {"47.449", false, 0, 0},
                        {"KSEA", false, 0, 0},
                        {"1,2,3", false, 0, 0},
                        {",", false, 0, 0},
                        {"nan,1", false, 0, 0}};
  for (const Case& c : cases) {
    const std::optional<GeoPoint> p = ParseGeoPoint(c.text);
    ASSERT_EQ(p.has_value(), c.ok) << c.text;
    if (p) {
      EXPECT_DOUBLE_EQ(p->latDeg, c.lat) << c.text;
      EXPECT_DOUBLE_EQ(p->lonDeg, c.lon) << c.text;
    }
  }
}

// ---------------------------------------------------------------------------
// Word matching.

TEST(WordMatch, WordsStartNameWordsInAnyOrder) {
  struct Case {
    const char* name;
    const char* typed;
    bool match;
  };
  // Every typed word must begin some word of the name, in any order and ignoring case. A hyphen or
  // a bracket starts a new name word, which is how "tacoma" and "keahole" match. "orly airport"
  // fails because "airport" matches no word. Empty or blank input has no words and matches every
  // name.
  const Case cases[] = {
      {"London Heathrow", "heathrow", true},
      {"London Heathrow", "HEATH", true},
      {"London Heathrow", "eathrow", false},  // not the start of a word
      {"San Francisco International", "int san", true},
      {"San Francisco International", "san  int ", true},
      {"San Francisco International", "int oak", false},
      {"Seattle-Tacoma Intl", "tacoma", true},
      {"Seattle-Tacoma Intl", "seattle-tac", true},
      {"Kona (Keahole)", "keahole", true},
      {"Orly", "orly airport", false},
      {"Orly", "", true},
      {"Orly", "   ", true},
      {"\xC9vora", "\xC9v", true},  // letters beyond ASCII by case and accent
      {"\xC9vora", "\xE9v", true},
      {"\xC9vora", "ev", true},
      {"\xC9vora", "\xC8w", false},
  };
  // The typed text goes through SplitTypedWords first, so the matcher only ever sees lower-case
  // words.
  for (const Case& c : cases)
    EXPECT_EQ(NameMatchesWords(c.name, SplitTypedWords(c.typed)), c.match) << c.name << " / " << c.typed;
  // Spaces and tabs both separate words, and runs of them give no empty words.
  EXPECT_EQ(SplitTypedWords(" a\tbc  d "), (std::vector<std::string>{"a", "bc", "d"}));
  // Hyphens, slashes, dots, brackets and quotes split words too, and upper case is folded to
  // lower.
  EXPECT_EQ(SplitTypedWords("Paris-CDG/\x96X.(y)\"z\"\xDF"),
            (std::vector<std::string>{"paris", "cdg", "x", "y", "z", "ss"}));

  // A long name is matched in its shown part, its first 259 bytes: 'runway'
  // stands at bytes 251 to 256, 'tower' at 258 to 262.
  const std::string longName = std::string(250, 'a') + " runway tower";
  // "runway" ends at byte 256, inside the shown part, so it matches.
  EXPECT_TRUE(NameMatchesWords(longName.c_str(), SplitTypedWords("runway")));
  EXPECT_TRUE(NameMatchesWords(longName.c_str(), SplitTypedWords("t")));
  // Only the "t" of "tower" falls inside the first 259 bytes (0 to 258), so "to" cannot match.
  EXPECT_FALSE(NameMatchesWords(longName.c_str(), SplitTypedWords("to")));
  // Both words must match, and the cut-off "tower" fails, so the pair fails.
  EXPECT_FALSE(NameMatchesWords(longName.c_str(), SplitTypedWords("runway tower")));
}

// ---------------------------------------------------------------------------
// The facts filters, alone and together.

AirportFacts Facts(float lat, float lon, int32_t runway, uint8_t surfaces, uint8_t ils, uint16_t services) {
  // Builds facts directly, without a record, always known and placed. This lets the filter tests
  // set exact distances and flags.
  AirportFacts f;
  f.latDeg = lat;
  f.lonDeg = lon;
  f.longestRunway = runway;
  // One byte carries the known and placed flags together with the surface class bits. Clearing
  // kHasPosition later drops only the position.
  f.classes = AirportFacts::kKnown | AirportFacts::kHasPosition | surfaces;
  f.ilsCount = ils;
  f.services = services;
  return f;
}

// At the equator, big lies half a degree east, 30.02 nm from the origin. strip lies at the origin,
// 0 nm. lake lies two degrees north, 120.08 nm. unread is default facts, not known, so it passes
// only when no filter is set.
TEST(FactsFilter, EachFilterAndTheirCombination) {
  const uint16_t tower = ServiceBit(FrequencyService::kTower), atis = ServiceBit(FrequencyService::kAtis);
  const AirportFacts big = Facts(0, 0.5, 9000, kSurfaceHard, 2, tower | atis);  // 30 nm east
  const AirportFacts strip = Facts(0, 0, 2500, kSurfaceSoft, 0, 0);
  const AirportFacts lake = Facts(2, 0, 4000, kSurfaceWater, 0, tower);  // 120 nm north
  AirportFacts unread;
  const GeoPoint origin{0, 0};
  struct Case {
    const char* what;
    FactsFilter filter;
    bool big, strip, lake, unread;
  };
  // Starts from a default filter and lets each case set only the fields it tests.
  auto with = [](auto set) {
    FactsFilter f;
    set(f);
    return f;
  };
  const Case cases[] = {
      {"none", FactsFilter{}, true, true, true, true},
      {"near alone filters nothing", with([&](FactsFilter& f) { f.near = origin; }), true, true, true, true},
      {"radius 30.1", with([&](FactsFilter& f) {
         f.near = origin;
         f.radiusNm = 30.1;
       }),
       true, true, false, false},
      {"radius 29.9", with([&](FactsFilter& f) {
         f.near = origin;
         f.radiusNm = 29.9;
       }),
       false, true, false, false},
      {"runway 4000 inclusive", with([](FactsFilter& f) { f.minRunway = 4000; }), true, false, true, false},
      {"hard", with([](FactsFilter& f) { f.surface = kSurfaceHard; }), true, false, false, false},
      {"soft", with([](FactsFilter& f) { f.surface = kSurfaceSoft; }), false, true, false, false},
      {"water", with([](FactsFilter& f) { f.surface = kSurfaceWater; }), false, false, true, false},
      {"ils", with([](FactsFilter& f) { f.ils = true; }), true, false, false, false},
      {"tower", with([&](FactsFilter& f) { f.services = tower; }), true, false, true, false},
      {"tower and atis", with([&](FactsFilter& f) { f.services = tower | atis; }), true, false, false, false},
      {"runway and radius", with([&](FactsFilter& f) {
         // Within 200 nm both big (30 nm) and lake (120 nm) stay. strip is close but its 2500 ft
         // runway is below 3000.
         f.near = origin;
         f.radiusNm = 200;
         f.minRunway = 3000;
       }),
       true, false, true, false},
      {"all at once", with([&](FactsFilter& f) {
         f.near = origin;
         f.radiusNm = 60;
         f.minRunway = 6000;
         f.surface = kSurfaceHard;
         f.ils = true;
         f.services = tower;
       }),
       true, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FactsFilterAccepts(c.filter, &big), c.big) << c.what;
    EXPECT_EQ(FactsFilterAccepts(c.filter, &strip), c.strip) << c.what;
    EXPECT_EQ(FactsFilterAccepts(c.filter, &lake), c.lake) << c.what;
    EXPECT_EQ(FactsFilterAccepts(c.filter, &unread), c.unread) << c.what;
    // A null facts pointer is treated like facts that were never read.
    EXPECT_EQ(FactsFilterAccepts(c.filter, nullptr), c.unread) << c.what;
  }
}

// Length, surface and ILS are asked of one runway: airports whose runways
// each meet some of them, read from their records into a table.
TEST(FactsFilter, OneRunwayMeetsEveryRunwayCriterion) {
  // These codes fall into classes as in SurfaceCodesFallIntoClasses: 3 is hard, 4 and 5 are soft,
  // 10 is water.
  const uint32_t asphalt = 3, grass = 4, gravel = 5, water = 10;
  const std::vector<AirportRecordSpec> airports = {
      // Like UNCC: the long runway is the soft one.
      Spec(55.0, 82.9, {Strip(15, 5494, asphalt), Strip(3, 8174, grass)}),
      // Like PANA: a gravel strip and a long water lane.
      Spec(60.7, -161.9, {Strip(4, 2151, gravel), Strip(2, 10007, water)}),
      // The ILS serves the short soft runway, not the long hard one.
      Spec(1, 1, {Strip(9, 9000, asphalt), Strip(18, 3000, grass, {Aid("ISFT")})}),
      // One runway meets all (passes today too).
      Spec(47.449, -122.309, {Strip(16, 11901, asphalt, {Aid("ISEA")}), Strip(13, 3000, grass)}),
      // One runway alone.
      Spec(2, 2, {Strip(7, 6000, asphalt, {Aid("IONE")})}),
  };
  const SceneryImage file(airports);
  std::vector<AirportFacts> facts;
  // ReadFactsOfRecord fills these per-runway lists through its second argument. The table keeps
  // them, so the runway criteria are tested against one runway at a time rather than the airport
  // summary.
  std::vector<std::vector<RunwayFacts>> runways(airports.size());
  for (size_t k = 0; k < airports.size(); ++k) {
    const std::optional<AirportFacts> f = ReadFactsOfRecord(file.Record(k), &runways[k]);
    ASSERT_TRUE(f);
    facts.push_back(*f);
  }
  const AirportFactsTable table(std::move(facts), runways);
  // The first airport, with two runways, keeps both.
  ASSERT_EQ(table.RunwaysAt(0).size(), 2u);
  EXPECT_TRUE(table.RunwaysAt(4).empty());  // one runway: its summary tells it
  struct Case {
    const char* what;
    std::optional<int32_t> minRunway;
    uint8_t surface;
    bool ils;
    std::array<bool, 5> pass;  // UNCC, PANA, split ILS, one meets all, single
  };
  // For "8000 ft hard", UNCC fails: its only runway of 8000 ft or more is the grass one. "3000 ft
  // soft" accepts the 3000 ft grass runways because the length is inclusive, but rejects PANA's
  // 2151 ft gravel strip. "soft with ILS" passes only where the ILS sits on the soft runway. PANA
  // passes "8000 ft alone" through its water lane.
  const Case cases[] = {
      {"8000 ft hard", 8000, kSurfaceHard, false, {false, false, true, true, false}},
      {"8000 ft soft", 8000, kSurfaceSoft, false, {true, false, false, false, false}},
      {"10000 ft water", 10000, kSurfaceWater, false, {false, true, false, false, false}},
      {"3000 ft soft", 3000, kSurfaceSoft, false, {true, false, true, true, false}},
      {"hard with ILS", std::nullopt, kSurfaceHard, true, {false, false, false, true, true}},
      {"soft with ILS", std::nullopt, kSurfaceSoft, true, {false, false, true, false, false}},
      {"6000 ft with ILS", 6000, 0, true, {false, false, false, true, true}},
      {"6000 ft hard with ILS", 6000, kSurfaceHard, true, {false, false, false, true, true}},
      {"8000 ft alone", 8000, 0, false, {true, true, true, true, false}},
      {"ILS alone", std::nullopt, 0, true, {false, false, true, true, true}},
      {"soft alone", std::nullopt, kSurfaceSoft, false, {true, true, true, true, false}},
  };
  for (const Case& c : cases) {
    FactsFilter f;
    f.minRunway = c.minRunway;
    f.surface = c.surface;
    f.ils = c.ils;
    for (int32_t k = 0; k < 5; ++k)
      EXPECT_EQ(FactsFilterAccepts(f, table, k), c.pass[size_t(k)]) << c.what << ", airport " << k;
  }
}

TEST(FactsFilter, PositionsOffTheGlobePlaceNothing) {
  struct Case {
    double lat;
    bool placed;
  };
  // The format stores latitudes far beyond the poles; the decoder folds
  // those between 90 and 180 back into the south.
  const Case cases[] = {{89.9, true}, {-89.9, true}, {150, true}, {300, false}, {-120, false}, {19000, false}};
  // hasPosition() and PlaceFrom must agree for each latitude: an airport without a place gets no
  // distance either.
  for (const Case& c : cases) {
    const SceneryImage file({Spec(c.lat, 10, {Strip(9, 5000, 3)})});
    const std::optional<AirportFacts> f = ReadFactsOfRecord(file.Record());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->hasPosition(), c.placed) << c.lat;
    EXPECT_EQ(PlaceFrom(GeoPoint{0, 0}, &*f).has_value(), c.placed) << c.lat;
  }
  // The bounds are inclusive at -90 and 180; values just past them are rejected.
  EXPECT_TRUE(IsOnGlobe(-90, 180));
  EXPECT_FALSE(IsOnGlobe(90.001, 0));
  EXPECT_FALSE(IsOnGlobe(0, -180.5));
}

TEST(FactsFilter, RadiusNeedsAPosition) {
  // The facts carry a latitude and longitude of 0,0, but the cleared flag makes them count as
  // unplaced.
  AirportFacts noPosition = Facts(0, 0, 9000, kSurfaceHard, 1, 0);
  noPosition.classes &= uint8_t(~AirportFacts::kHasPosition);
  FactsFilter f;
  f.near = GeoPoint{0, 0};
  f.radiusNm = 10000;
  // Even a 10000 nm radius rejects an airport with no position.
  EXPECT_FALSE(FactsFilterAccepts(f, &noPosition));
  EXPECT_FALSE(PlaceFrom(GeoPoint{0, 0}, &noPosition));
  f.near.reset();  // a radius without a reference point keeps nothing
  // This airport passes every other criterion, so the rejection below comes from the missing
  // reference point alone.
  const AirportFacts placed = Facts(0, 0, 1, 0, 0, 0);
  EXPECT_FALSE(FactsFilterAccepts(f, &placed));
}

// ---------------------------------------------------------------------------
// The reading pass and the search, over a small written library.

class FactsLibrary : public ::testing::Test {
 protected:
  // Seven index entries point into two scenery files by GUID and record offset. "Lost Field" uses
  // a GUID that no catalogue entry has. "Beyond Field" uses an offset of 1<<20 (1048576), past the
  // end of EAST.bgl. The index and the catalogue must both be ready before PlanFactsRead, which
  // joins entries to files through them.
  void SetUp() override {
    // Two scenery files; a third GUID no catalogue knows; a record offset
    // past the end of its file.
    std::vector<AirportRecordSpec> west = {
        Spec(47.449, -122.309, {Strip(16, 11901, 3, {Aid("ISEA")})}, {6, 1}, 3),  // Seattle-Tacoma
        Spec(47.53, -122.302, {Strip(13, 10000, 3, {Aid("IBFI")})}, {6}),         // Boeing Field, 4.9 nm
        Spec(47.90, -122.28, {Strip(16, 5000, 4)}, {3}),                          // Cedar strip, 27 nm
        Spec(47.60, -122.33, {Strip(1, 5000, 10)}, {}),                           // Lake Union seaplanes
    };
    std::vector<AirportRecordSpec> east = {
        Spec(45.5887, -122.5975, {Strip(10, 11000, 2, {Aid("IPDX")})}, {6}),  // Portland, 112 nm
    };
    // SceneryFileBytes reports where each record landed. The index references must use these
    // offsets to reach the right records.
    std::vector<uint32_t> westOffsets, eastOffsets;
    formats::WriteFileBytes(dir / "WEST.bgl", formats::SceneryFileBytes(west, &westOffsets));
    formats::WriteFileBytes(dir / "EAST.bgl", formats::SceneryFileBytes(east, &eastOffsets));
    // The first two GUIDs match the catalogue entries written below; the third matches none.
    const uint32_t westGuid[4] = {1, 2, 3, 4}, eastGuid[4] = {5, 6, 7, 8}, lostGuid[4] = {9, 9, 9, 9};
    auto ref = [](const uint32_t g[4], uint32_t offset) {
      formats::FileRefSpec r;
      std::memcpy(r.guid, g, sizeof r.guid);
      r.airportOffset = offset;
      return r;
    };
    // AddAirport links each airport to a city, which hangs off a state, a country and a region.
    // This builds the smallest chain that reaches the airports.
    const uint32_t na = w.AddRegion("North America");
    const uint32_t us = w.AddCountry("United States", na);
    const uint32_t wa = w.AddState("Washington", us);
    const uint32_t ore = w.AddState("Oregon", us);
    const uint32_t seattle = w.AddCity("Seattle", wa);
    const uint32_t portland = w.AddCity("Portland", ore);
    ksea = w.AddAirport("Seattle-Tacoma International", "KSEA", seattle, ref(westGuid, westOffsets[0]));
    kbfi = w.AddAirport("Boeing Field King County International", "KBFI", seattle, ref(westGuid, westOffsets[1]));
    cedar = w.AddAirport("Cedar Strip", "W01", seattle, ref(westGuid, westOffsets[2]));
    lake = w.AddAirport("Lake Union Seaplane Base", "W55", seattle, ref(westGuid, westOffsets[3]));
    kpdx = w.AddAirport("Portland International", "KPDX", portland, ref(eastGuid, eastOffsets[0]));
    lost = w.AddAirport("Lost Field", "LOST", portland, ref(lostGuid, 64));
    beyond = w.AddAirport("Beyond Field", "BYND", portland, ref(eastGuid, 1u << 20));
    w.WriteTo(dir.path());
    // The pair opens cleanly when the message is empty.
    ASSERT_EQ(wexo::testing::OpenPairMessage(WinePrefix(), dir.path(), index), "");

    // The catalogue is reset, given its slots and given its kind before ParseCatalogue reads the
    // bytes. TearDown frees and resets it again.
    ResetCatalogue(catalogue);
    AllocateCatalogueSlots(catalogue);
    SetCatalogueKind(catalogue, kCatalogueKind22);
    formats::CatalogueEntry a{{1, 2, 3, 4}, "WEST"}, b{{5, 6, 7, 8}, "EAST"};
    const std::vector<uint8_t> cat = formats::CatalogueFileBytes(kCatalogueKind22, {a, b});
    // 1 means the two entries were parsed.
    ASSERT_EQ(ParseCatalogue(catalogue, cat.data(), cat.size()), 1);
    plan = PlanFactsRead(index, catalogue, WinePrefix(), dir.path());
    table = ReadAirportFacts(plan);
  }
  void TearDown() override {
    FreeCatalogue(catalogue);
    ResetCatalogue(catalogue);
  }
  // Rows are entry offsets into the index file; this turns them into identifiers for readable
  // comparisons.
  std::vector<std::string> Idents(const std::vector<uint32_t>& rows) const {
    std::vector<std::string> out;
    for (uint32_t r : rows) out.push_back(AirportIdentText(index.indexFile.get(), r));
    return out;
  }
  TempDir dir;
  formats::IndexWriter w;
  FacilityIndex index;
  SceneryCatalogue catalogue;
  FactsReadPlan plan;
  AirportFactsTable table;
  // The entry offsets AddAirport returned. They serve both as search rows and as keys for
  // ForEntry.
  uint32_t ksea, kbfi, cedar, lake, kpdx, lost, beyond;
};

TEST_F(FactsLibrary, EachFileIsReadOnceAndUnreadableRecordsHaveNoFacts) {
  // Each known file is read once for all its airports. That gives 7 entries, of which 5 have
  // facts: "Lost Field" and "Beyond Field" have none.
  ASSERT_EQ(plan.files.size(), 2u);  // the unknown GUID gets no file
  ASSERT_EQ(table.size(), 7u);
  EXPECT_EQ(table.KnownCount(), 5u);
  EXPECT_FALSE(table.ForEntry(lost));
  EXPECT_FALSE(table.ForEntry(beyond));
  // 12345 is not an entry offset at all, so it finds nothing.
  EXPECT_FALSE(table.ForEntry(12345));
  const AirportFacts* sea = table.ForEntry(ksea);
  ASSERT_TRUE(sea);
  // The facts carry their own entry offset, which links them back to the index.
  EXPECT_EQ(sea->entryOffset, ksea);
  EXPECT_EQ(sea->longestRunway, 11901);
  EXPECT_EQ(sea->parkingCount, 3);
  EXPECT_EQ(table.ForEntry(kpdx)->longestRunway, 11000);
  EXPECT_EQ(table.AtPosition(0), sea);
  // Positions run from 0 to size()-1; 7 and -1 are both outside that range.
  EXPECT_FALSE(table.AtPosition(7));
  EXPECT_FALSE(table.AtPosition(-1));
  // The facts, the entry lookup's keys and positions, the latitude order.
  EXPECT_LE(AirportFactsTable::kBytesPerAirport, 36u);
}

TEST_F(FactsLibrary, AMissingSceneryFileLeavesItsAirportsWithoutFacts) {
  // The plan is rebuilt after the file is removed. EAST's only readable airport, KPDX, loses its
  // facts, leaving 4.
  std::remove((dir / "EAST.bgl").c_str());
  const AirportFactsTable again = ReadAirportFacts(PlanFactsRead(index, catalogue, WinePrefix(), dir.path()));
  EXPECT_EQ(again.KnownCount(), 4u);
  EXPECT_FALSE(again.ForEntry(kpdx));
  EXPECT_TRUE(again.ForEntry(ksea));
}

TEST_F(FactsLibrary, CancelStopsTheReading) {
  // Cancellation set before the start stops the pass before any airport, so the progress callback
  // is never called.
  std::atomic<bool> cancel{true};
  size_t calls = 0;
  const AirportFactsTable none = ReadAirportFacts(
      plan, [&](size_t, size_t) { ++calls; }, &cancel);
  EXPECT_EQ(none.KnownCount(), 0u);
  EXPECT_EQ(calls, 0u);
  size_t last = 0;
  // The total counts all 7 entries, and done must rise with every report.
  ReadAirportFacts(plan, [&](size_t done, size_t total) {
    EXPECT_EQ(total, 7u);
    EXPECT_GT(done, last);
    last = done;
  });
  // "Lost Field" belongs to no file, so the last report is 6 of 7 rather than 7.
  EXPECT_EQ(last, 6u);  // every airport of the two files, unreadable ones too
}

TEST_F(FactsLibrary, SearchJoinsFactsToTheNameSearch) {
  const GeoPoint sea{47.449, -122.309};
  struct Case {
    const char* what;
    FactsQuery query;
    std::vector<std::string> idents;
    const char* count;
  };
  auto q = [](auto set) {
    FactsQuery f;
    set(f);
    return f;
  };
  // The count reads "(7 airports found)" only when nothing narrows the search. Any name, word or
  // facts filter gives the "N of 7" form, even when N is 0.
  const Case cases[] = {
      {"nothing set is the airport search",
       FactsQuery{},
       {"BYND", "KBFI", "W01", "W55", "LOST", "KPDX", "KSEA"},
       "(7 airports found)"},
      {"hard 6000 ft with ILS within 60 nm",
       q([&](FactsQuery& f) {
         f.facts.near = sea;
         f.facts.radiusNm = 60;
         f.facts.minRunway = 6000;
         f.facts.surface = kSurfaceHard;
         f.facts.ils = true;
       }),
       {"KBFI", "KSEA"},
       "(2 of 7 airports found)"},
      {"within 200 nm",
       q([&](FactsQuery& f) {
         f.facts.near = sea;
         f.facts.radiusNm = 200;
       }),
       {"KBFI", "W01", "W55", "KPDX", "KSEA"},
       "(5 of 7 airports found)"},
      {"water", q([](FactsQuery& f) { f.facts.surface = kSurfaceWater; }), {"W55"}, "(1 of 7 airports found)"},
      {"unicom",
       q([](FactsQuery& f) { f.facts.services = ServiceBit(FrequencyService::kUnicom); }),
       {"W01"},
       "(1 of 7 airports found)"},
      {"name prefix with a facts filter",
       q([](FactsQuery& f) {
         f.base.name = "p";
         f.facts.ils = true;
       }),
       {"KPDX"},
       "(1 of 7 airports found)"},
      {"words",
       q([](FactsQuery& f) {
         f.base.name = "int sea";
         f.words = true;
       }),
       {"KSEA"},
       "(1 of 7 airports found)"},
      {"words in any order, identifier prefix",
       q([](FactsQuery& f) {
         f.base.name = "international";
         f.words = true;
         f.base.id = "k";
       }),
       {"KBFI", "KPDX", "KSEA"},
       "(3 of 7 airports found)"},
      {"words off: a prefix only",
       q([](FactsQuery& f) { f.base.name = "international"; }),
       {},
       "(0 of 7 airports found)"},
  };
  for (const Case& c : cases) {
    const AirportSearchResult r = SearchAirportsWithFacts(index, &table, c.query);
    EXPECT_EQ(Idents(r.rows), c.idents) << c.what;
    EXPECT_EQ(r.countText, c.count) << c.what;
  }
}

TEST_F(FactsLibrary, FactsFiltersWithoutATableKeepNothing) {
  FactsQuery q;
  q.facts.ils = true;
  // With no table, a facts filter cannot be checked, so every airport is left out.
  EXPECT_TRUE(SearchAirportsWithFacts(index, nullptr, q).rows.empty());
  // A table of another index is not used.
  const AirportFactsTable other(std::vector<AirportFacts>(3));
  EXPECT_TRUE(SearchAirportsWithFacts(index, &other, q).rows.empty());
}

TEST_F(FactsLibrary, RowsOrderByDistanceWithUnplacedLast) {
  const GeoPoint sea{47.449, -122.309};
  // LOST has no facts, so it has no distance.
  std::vector<uint32_t> rows = {kpdx, lost, cedar, ksea, kbfi};
  // Going up, the order is KSEA (0 nm), KBFI (4.9), W01 (27), KPDX (112). The unplaced LOST stays
  // last in both directions.
  SortRowsByDistance(rows, table, sea, true);
  EXPECT_EQ(Idents(rows), (std::vector<std::string>{"KSEA", "KBFI", "W01", "KPDX", "LOST"}));
  SortRowsByDistance(rows, table, sea, false);
  EXPECT_EQ(Idents(rows), (std::vector<std::string>{"KPDX", "W01", "KBFI", "KSEA", "LOST"}));
  const std::optional<Placement> p = PlaceFrom(sea, table.ForEntry(kpdx));
  ASSERT_TRUE(p);
  // This is the same 112.33 nm and 186 degrees as the KSEA-KPDX case in Geo.
  EXPECT_NEAR(p->distanceNm, 112.33, 0.01);
  EXPECT_EQ(p->bearingDeg, 186);
}

TEST(SortRowsByDistance, AsAStableSortByTheDistance) {
  // Airports spread over the globe; every seventh at the place of the one
  // before it (the same distance from any centre), every eleventh read
  // without a position, every thirteenth never read.
  std::vector<AirportFacts> facts(3000);
  // A fixed linear congruential sequence, so every run builds the same airports.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (size_t i = 0; i < facts.size(); ++i) {
    AirportFacts& f = facts[i];
    // Entries are spaced 48 apart from 0x100, so 0x50 below is not one of them.
    f.entryOffset = uint32_t(0x100 + 48 * i);
    // Latitudes run from -85 to 84.99 and longitudes from -180 to 179.99, in hundredths of a
    // degree.
    f.latDeg = float(int(next() % 17000) - 8500) / 100.0f;
    f.lonDeg = float(int(next() % 36000) - 18000) / 100.0f;
    f.classes = AirportFacts::kKnown | AirportFacts::kHasPosition;
    if (i % 7 == 6) f.latDeg = facts[i - 1].latDeg, f.lonDeg = facts[i - 1].lonDeg;
    if (i % 11 == 10) f.classes = AirportFacts::kKnown;
    if (i % 13 == 12) f.classes = 0;
  }
  const AirportFactsTable table(facts);
  // Every airport in a shuffled order, and an entry the table has not.
  std::vector<uint32_t> rows;
  // 1237 shares no factor with 3000 = 2^3 * 3 * 5^3. So i*1237 mod 3000 visits each index exactly
  // once, giving a full shuffle.
  for (size_t i = 0; i < facts.size(); ++i) rows.push_back(facts[(i * 1237) % facts.size()].entryOffset);
  rows.insert(rows.begin() + 100, 0x50);

  // The centres include one beside the antimeridian and one near the pole, where nearby distances
  // wrap.
  const GeoPoint centres[] = {{47.449, -122.309}, {-17.75, 179.95}, {89.9, 0}, {0, 0}};
  for (const GeoPoint& centre : centres) {
    for (bool ascending : {true, false}) {
      // The reference: placed rows by their distance, stable, then the rest
      // in their order.
      std::vector<uint32_t> expected = rows;
      auto nm = [&](uint32_t entry) {
        const AirportFacts* f = table.ForEntry(entry);
        return f && f->hasPosition() ? GreatCircleNm(centre, GeoPoint{f->latDeg, f->lonDeg}) : -1.0;
      };
      std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
        const double da = nm(a), db = nm(b);
        // A placed row comes before an unplaced one. Two unplaced rows compare equal, so the
        // stable sort keeps their input order.
        if ((da < 0) != (db < 0)) return db < 0;
        return da >= 0 && (ascending ? da < db : da > db);
      });
      size_t ties = 0;
      for (size_t k = 1; k < expected.size(); ++k)
        ties += nm(expected[k]) >= 0 && nm(expected[k]) == nm(expected[k - 1]);
      // Each seventh airport copies its neighbour's place. That guarantees many equal distances,
      // so the stability of the sort is really tested.
      EXPECT_GT(ties, 250u);
      std::vector<uint32_t> sorted = rows;
      SortRowsByDistance(sorted, table, centre, ascending);
      EXPECT_EQ(sorted, expected) << centre.latDeg << "," << centre.lonDeg << (ascending ? " up" : " down");
    }
  }
  std::vector<uint32_t> none;
  // An empty list stays empty.
  SortRowsByDistance(none, table, centres[0], true);
  EXPECT_TRUE(none.empty());
}

// ---------------------------------------------------------------------------
// The runway/starting position items.

TEST(StartingPositions, RunwayEndsThenParkingPlaces) {
  // The ILS on the primary end is shown at runway 16 and the other at the opposite end, 34. Each
  // runway gives two ends, its number and the number plus 18.
  AirportRecordSpec spec = Spec(1, 1, {Strip(16, 11901, 3, {Aid("ISEA"), Aid("IZZZ", false)}), Strip(13, 3000, 4)});
  // With designator code 1, the two ends read 16L and 34R.
  spec.runways[0].designatorCode = 1;
  Runway helipad = Strip(2, 60, 2);
  // With designator code 4, the runway is shown once, as H2.
  helipad.designatorCode = 4;
  spec.runways.push_back(helipad);
  // Each parking place becomes one item after all the runway ends, in the given order, worded as
  // in the list below.
  spec.parking = {{1, 3, 2}, {14, 12, 10}};
  const SceneryImage file({spec});
  EXPECT_EQ(
      StartingPositions(file.Record()),
      (std::vector<std::string>{"Runway 16L  11901 ft  Asphalt  ILS ISEA", "Runway 34R  11901 ft  Asphalt  ILS IZZZ",
                                "Runway 13  3000 ft  Grass", "Runway 31  3000 ft  Grass", "Runway H2  60 ft  Cement",
                                "PARKING 3 -- RAMP GA SMALL", "GATE C12 -- GATE HEAVY"}));
  // A record past the end of the file gives no items.
  EXPECT_TRUE(StartingPositions(file.At(file.size() + 1)).empty());
}

}  // namespace
}  // namespace wexo
