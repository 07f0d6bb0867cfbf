// The world map's outlines, its projection, the distance ring and the
// points-per-pixel pass the map pane paints with.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "facility/geo.h"
#include "facility/world_map.h"
#include "platform/last_error.h"

namespace wexo {
namespace {

TEST(Mercator, KnownPlaces) {
  struct Case {
    GeoPoint p;
    double x, y;
  };
  // Written by hand: the equator and the prime meridian are the middle, the
  // antimeridian the edges, the square's corner latitude its top and bottom.
  const Case cases[] = {
      {{0, 0}, 0.5, 0.5},
      {{0, -180}, 0.0, 0.5},
      {{0, 180}, 1.0, 0.5},
      {{0, 90}, 0.75, 0.5},
      {{kMercatorMaxLatDeg, 0}, 0.5, 0.0},
      {{-kMercatorMaxLatDeg, 0}, 0.5, 1.0},
      // Beyond the square's edge a place stays on it.
      {{89.9, 10}, 190.0 / 360.0, 0.0},
      {{-90, 10}, 190.0 / 360.0, 1.0},
  };
  for (const Case& c : cases) {
    const MapXY xy = ProjectMercator(c.p);
    EXPECT_NEAR(xy.x, c.x, 1e-12) << c.p.latDeg << "," << c.p.lonDeg;
    EXPECT_NEAR(xy.y, c.y, 1e-9) << c.p.latDeg << "," << c.p.lonDeg;
  }
  // 45 N: y = 0.5 - ln(tan(67.5 deg)) / 2 pi = 0.5 - 0.881374 / 6.283185.
  EXPECT_NEAR(ProjectMercator({45, 0}).y, 0.5 - 0.8813735870 / 6.2831853072, 1e-9);
}

TEST(Mercator, RoundTrips) {
  const GeoPoint places[] = {
      {0, 0},
      {47.449, -122.309},
      {64.13, -21.94},
      {-33.946, 151.177},
      {85, 0},
      {-85, 0},
      {85, 179.999},
      {-85, -179.999},
      {0, 180},
      {0, -180},
      {51.4775, -0.4614},
      {-77.85, 166.67},
      {21.3187, -157.9225},
      {-54.8433, -68.2958},
  };
  for (const GeoPoint& p : places) {
    const GeoPoint back = UnprojectMercator(ProjectMercator(p));
    EXPECT_NEAR(back.latDeg, p.latDeg, 1e-9) << p.latDeg << "," << p.lonDeg;
    EXPECT_NEAR(back.lonDeg, p.lonDeg, 1e-9) << p.latDeg << "," << p.lonDeg;
  }
}

TEST(DistanceRing, EveryPointLiesAtTheRadius) {
  struct Case {
    GeoPoint centre;
    double radiusNm;
  };
  const Case cases[] = {
      {{47.449, -122.309}, 60},  // KSEA, the Seattle question
      {{0, 179.6}, 120},         // across the antimeridian
      {{89.2, 30}, 150},         // over the pole
      {{-33.946, 151.177}, 1},   // a small one
      {{10, -20}, 3000},         // a large one
  };
  for (const Case& c : cases) {
    const std::vector<GeoPoint> ring = GreatCircleRing(c.centre, c.radiusNm, 90);
    ASSERT_EQ(ring.size(), 90u);
    for (const GeoPoint& p : ring) {
      EXPECT_NEAR(GreatCircleNm(c.centre, p), c.radiusNm, 1e-6 * c.radiusNm + 1e-9);
      EXPECT_GE(p.lonDeg, -180.0);
      EXPECT_LE(p.lonDeg, 180.0);
    }
  }
  // It starts due north and goes clockwise: the second quarter is due east.
  const std::vector<GeoPoint> ring = GreatCircleRing({0, 0}, 60, 4);
  EXPECT_NEAR(ring[0].latDeg, 1.0, 1e-3);  // 60 nm is one degree of latitude
  EXPECT_NEAR(ring[1].lonDeg, 1.0, 1e-3);
  EXPECT_NEAR(ring[2].latDeg, -1.0, 1e-3);
  EXPECT_NEAR(ring[3].lonDeg, -1.0, 1e-3);
  EXPECT_EQ(InitialBearingDeg({0, 0}, ring[1]), 90);
}

TEST(WorldMapFile, ShippedOutlines) {
  WorldMap map;
  FileFailure failure;
  ASSERT_EQ(ReadWorldMapFile(WEXO_WORLD_MAP, map, &failure), 1) << failure.text;
  const MapLayer* land110 = map.Find(MapLayerKind::kLand, 110);
  const MapLayer* land50 = map.Find(MapLayerKind::kLand, 50);
  ASSERT_TRUE(land110 && land50);
  ASSERT_TRUE(map.Find(MapLayerKind::kBorders, 110) && map.Find(MapLayerKind::kBorders, 50));
  // The land of the atlas: 124 polygons at 1:110m, one of them with a hole;
  // 1,419 at 1:50m, two with a hole.
  EXPECT_EQ(land110->lineCount(), 125u);
  EXPECT_EQ(land50->lineCount(), 1421u);
  EXPECT_GT(map.Find(MapLayerKind::kBorders, 50)->lineCount(), 300u);
  struct Place {
    const char* name;
    GeoPoint p;
    bool land;
  };
  const Place places[] = {
      {"inside Iceland", {64.9, -18.6}, true}, {"Seattle", {47.6, -122.3}, true},
      {"Central Australia", {-25, 134}, true}, {"the mid-Atlantic", {35, -40}, false},
      {"the Pacific", {0, -150}, false},       {"the Tasman Sea", {-38, 160}, false},
  };
  for (const MapLayer* layer : {land110, land50})
    for (const Place& place : places) EXPECT_EQ(PointInRings(*layer, place.p), place.land) << place.name;
  // Every ring is closed and every vertex on the globe.
  for (size_t i = 0; i < land50->lineCount(); ++i) {
    const MapVertex& a = land50->vertices[land50->starts[i]];
    const MapVertex& b = land50->vertices[land50->starts[i + 1] - 1];
    EXPECT_TRUE(a.lon == b.lon && a.lat == b.lat) << "ring " << i;
  }
}

std::vector<uint8_t> SmallMap() {
  // One land layer of one line of two points: (1, 2) and (0, -1) degrees/10,000.
  return {'W', 'X', 'W', 'M', 'A', 'P', '0', '1', 1, 0, 0, 0,  // one layer
          1,   50,  0,   0,   1,   0,   0,   0,   5, 0, 0, 0,  // land 1:50m, one line, 5 bytes
          2,   2,   4,   1,   5};                              // 2 points: +1 +2, -1 -3
}

TEST(WorldMapFile, DecodesAndRefusesDamage) {
  WorldMap map;
  std::vector<uint8_t> bytes = SmallMap();
  ASSERT_EQ(DecodeWorldMap(bytes.data(), bytes.size(), map), 1);
  ASSERT_EQ(map.layers.size(), 1u);
  ASSERT_EQ(map.layers[0].vertices.size(), 2u);
  EXPECT_EQ(map.layers[0].vertices[0].lon, 1);
  EXPECT_EQ(map.layers[0].vertices[0].lat, 2);
  EXPECT_EQ(map.layers[0].vertices[1].lon, 0);
  EXPECT_EQ(map.layers[0].vertices[1].lat, -1);

  struct Mutation {
    const char* what;
    size_t at;
    int value;  // -1: cut the file there
    const char* problem;
  };
  const Mutation mutations[] = {
      {"magic", 0, 'Y', "not a world map file"},
      {"layer count", 8, 65, "bad layer count"},
      {"kind", 12, 3, "layer 0: unknown kind 3"},
      {"line count", 16, 9, "layer 0: bad line data"},
      {"payload size", 20, 200, "layer 0 cut short"},
      {"point count", 24, 100, "layer 0: bad line data"},
      {"a varint running on", 25, 0xFF, "layer 0: bad line data"},
      {"cut in the payload", 27, -1, "layer 0 cut short"},
      {"cut in a layer header", 15, -1, "layer 0 cut short"},
  };
  for (const Mutation& m : mutations) {
    bytes = SmallMap();
    if (m.value < 0)
      bytes.resize(m.at);
    else
      bytes[m.at] = uint8_t(m.value);
    std::string problem;
    SetLastError(0);
    map.layers.resize(1);
    EXPECT_EQ(DecodeWorldMap(bytes.data(), bytes.size(), map, &problem), 0) << m.what;
    EXPECT_EQ(problem, m.problem) << m.what;
    EXPECT_EQ(LastError(), ERROR_INVALID_DATA) << m.what;
    EXPECT_TRUE(map.layers.empty()) << m.what;
  }
  // A byte after the last layer.
  bytes = SmallMap();
  bytes.push_back(0);
  EXPECT_EQ(DecodeWorldMap(bytes.data(), bytes.size(), map), 0);
}

TEST(PointBins, CountsPointsPerPixel) {
  const float nan = std::nanf("");
  // A 4 x 2 view of the whole world (4 pixels wide), origin at (0, 0).
  const std::vector<float> xy = {
      0.1f,  0.1f,  // pixel (0, 0)
      0.2f,  0.2f,  // pixel (0, 0) again
      0.9f,  0.4f,  // pixel (3, 1)
      0.5f,  0.6f,  // below the view (y 2.4)
      -0.1f, 0.1f,  // left of it
      nan,   nan,   // no position
  };
  uint8_t counts[8] = {};
  const size_t inside = BinPointsToPixels(xy.data(), xy.size() / 2, MapView{0, 0, 4}, 4, 2, counts);
  EXPECT_EQ(inside, 3u);
  const uint8_t expected[8] = {2, 0, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(counts[i], expected[i]) << i;

  // A pixel holds at most 255 and the origin moves the points.
  std::vector<float> many(600, 0.5f);
  uint8_t one[1] = {};
  EXPECT_EQ(BinPointsToPixels(many.data(), 300, MapView{-10, -10, 20.5}, 1, 1, one), 300u);
  EXPECT_EQ(one[0], 255);
}

TEST(ProjectedAirports, FindsEachRowsPlaceByEntry) {
  // Three airports with a position, one read without one, one never read.
  std::vector<AirportFacts> facts(5);
  const GeoPoint places[] = {{0, 0}, {47.449f, -122.309f}, {-33.946f, 151.177f}};
  for (int i = 0; i < 5; ++i) facts[size_t(i)].entryOffset = uint32_t(0x1000 + 0x40 * i);
  for (int i = 0; i < 3; ++i) {
    facts[size_t(i)].latDeg = float(places[i].latDeg);
    facts[size_t(i)].lonDeg = float(places[i].lonDeg);
    facts[size_t(i)].classes = AirportFacts::kKnown | AirportFacts::kHasPosition;
  }
  facts[3].classes = AirportFacts::kKnown;
  const ProjectedAirports projected{AirportFactsTable(facts)};
  // Rows in another order, one twice, and an entry the table has not.
  const std::vector<uint32_t> rows = {0x1080, 0x1000, 0x10C0, 0x1100, 0x1040, 0x1080, 0x2000};
  const std::vector<float> xy = projected.PointsOf(rows);
  ASSERT_EQ(xy.size(), 2 * rows.size());
  auto expect = [&](size_t row, const GeoPoint& p) {
    const MapXY m = ProjectMercator({double(float(p.latDeg)), double(float(p.lonDeg))});
    EXPECT_FLOAT_EQ(xy[2 * row], float(m.x)) << row;
    EXPECT_FLOAT_EQ(xy[2 * row + 1], float(m.y)) << row;
  };
  expect(0, places[2]);
  expect(1, places[0]);
  EXPECT_FLOAT_EQ(xy[2], 0.5f);  // 0, 0 is the middle of the square world
  expect(4, places[1]);
  expect(5, places[2]);
  for (size_t row : {2u, 3u, 6u}) EXPECT_TRUE(std::isnan(xy[2 * row]) && std::isnan(xy[2 * row + 1])) << row;
  EXPECT_TRUE(ProjectedAirports().PointsOf({0x1000}).size() == 2 &&
              std::isnan(ProjectedAirports().PointsOf({0x1000})[0]));

  // Many airports: every one is found (the table's probing wraps round).
  std::vector<AirportFacts> many(5000);
  for (size_t i = 0; i < many.size(); ++i) {
    many[i].entryOffset = uint32_t(0x40 + 0x20 * i);
    many[i].latDeg = float(i % 170) - 85;
    many[i].lonDeg = float(i % 360) - 180;
    many[i].classes = AirportFacts::kKnown | AirportFacts::kHasPosition;
  }
  std::vector<uint32_t> all;
  for (const AirportFacts& f : many) all.push_back(f.entryOffset);
  const ProjectedAirports manyProjected{AirportFactsTable(many)};
  const std::vector<float> points = manyProjected.PointsOf(all);
  for (size_t i = 0; i < many.size(); ++i) ASSERT_FLOAT_EQ(points[2 * i], float((many[i].lonDeg + 180.0) / 360.0)) << i;
  // Entries 32 bytes apart cost their 12-byte place and half a byte of
  // bitmap each (a million airports: about 13 MB).
  EXPECT_LE(manyProjected.MemoryBytes(), many.size() * 13);
}

TEST(ProjectedAirports, EntriesAnyDistanceApart) {
  // Placed airports at the entries listed; the rows ask for those and for
  // entries between them, which must find nothing (an entry inside another
  // airport's step of the bitmap included).
  struct Case {
    const char* what;
    std::vector<uint32_t> placed;
    std::vector<uint32_t> missing;
  };
  const Case cases[] = {
      {"one airport", {0x500}, {0x4FF, 0x501, 0x0, 0xFFFFFFF0u}},
      {"a step of 64 bytes", {0x1000, 0x1040, 0x1080, 0x2000}, {0x1001, 0x103F, 0x1041, 0x10C0, 0x1FFF, 0x2001}},
      {"entries a byte apart", {0x40, 0x41, 0x42, 0x50}, {0x3F, 0x43, 0x4F, 0x51}},
      // Two close entries and one far off: a bitmap of every byte would
      // outgrow the places, so they are found by halving.
      {"close entries and a far one", {0x40, 0x41, 0x7000'0000}, {0x42, 0x6FFF'FFFF, 0x7000'0001}},
      {"the same entry twice", {0x80, 0x80, 0xC0}, {0x81, 0xBF}},
  };
  for (const Case& c : cases) {
    std::vector<AirportFacts> facts(c.placed.size());
    for (size_t i = 0; i < facts.size(); ++i) {
      facts[i].entryOffset = c.placed[i];
      facts[i].latDeg = 10.0f + float(i);  // the first listed wins a shared entry
      facts[i].lonDeg = -180.0f + 90.0f * float(i);
      facts[i].classes = AirportFacts::kKnown | AirportFacts::kHasPosition;
    }
    const ProjectedAirports projected{AirportFactsTable(facts)};
    std::vector<uint32_t> rows = c.missing;
    rows.insert(rows.end(), c.placed.rbegin(), c.placed.rend());
    const std::vector<float> xy = projected.PointsOf(rows);
    ASSERT_EQ(xy.size(), 2 * rows.size()) << c.what;
    for (size_t r = 0; r < c.missing.size(); ++r)
      EXPECT_TRUE(std::isnan(xy[2 * r]) && std::isnan(xy[2 * r + 1])) << c.what << " row " << r;
    for (size_t r = c.missing.size(); r < rows.size(); ++r) {
      // The first airport listed with this entry.
      size_t i = 0;
      while (c.placed[i] != rows[r]) ++i;
      const MapXY m = ProjectMercator({double(facts[i].latDeg), double(facts[i].lonDeg)});
      EXPECT_FLOAT_EQ(xy[2 * r], float(m.x)) << c.what << " row " << r;
      EXPECT_FLOAT_EQ(xy[2 * r + 1], float(m.y)) << c.what << " row " << r;
    }
  }
}

}  // namespace
}  // namespace wexo
