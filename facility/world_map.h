#pragma once
// The world's land and country borders for the window's map, and the
// projection it is drawn in.
//
// The outlines come from the program's own compact file (world-map.bin,
// installed beside the sample data): rings of land and lines of borders at
// two details, 1:110m for the whole world and 1:50m closer in, as
// fixed-point degrees (1/10,000) written as varint differences.
//
// The map is drawn in Web Mercator: it keeps shapes and directions true
// where the user looks (a distance ring is round, a coast has its own
// shape at any latitude), which an equirectangular map does only near the
// equator. Its price is the polar caps: latitudes beyond
// kMercatorMaxLatDeg are drawn at that edge.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "facility/airport_facts.h"
#include "facility/geo.h"
#include "platform/open_file.h"

namespace wexo {

// ---- Outlines ---------------------------------------------------------------

inline constexpr int kMapUnitsPerDegree = 10000;
// Far above the file the program ships (355 KB).
inline constexpr uint64_t kMaxWorldMapFileBytes = 16ull << 20;

enum class MapLayerKind : uint8_t { kLand = 1, kBorders = 2 };

struct MapVertex {
  int32_t lon = 0;  // 1/10,000 degree east
  int32_t lat = 0;  // 1/10,000 degree north
};

// One layer: lines (closed rings for land) as runs of vertices.
struct MapLayer {
  MapLayerKind kind = MapLayerKind::kLand;
  int detail = 0;                // 110 or 50 (1:110m, 1:50m)
  std::vector<uint32_t> starts;  // line i is vertices[starts[i], starts[i + 1])
  std::vector<MapVertex> vertices;
  size_t lineCount() const { return starts.empty() ? 0 : starts.size() - 1; }
};

struct WorldMap {
  std::vector<MapLayer> layers;
  // The layer of that kind and detail, or null.
  const MapLayer* Find(MapLayerKind kind, int detail) const;
};

// Decodes the file's bytes. 1, or 0 with ERROR_INVALID_DATA and *problem
// (if given) saying what is wrong; `out` is left empty then.
int DecodeWorldMap(const uint8_t* data, size_t size, WorldMap& out, std::string* problem = nullptr);
// Reads and decodes the file at a host path. 1, or 0 with the last error
// set and *failure naming the file and the cause.
int ReadWorldMapFile(const std::string& hostPath, WorldMap& out, FileFailure* failure = nullptr);

// True when `p` lies inside the land rings of `layer` (even-odd: a lake
// ring inside a continent is water).
bool PointInRings(const MapLayer& layer, const GeoPoint& p);

// ---- Projection -------------------------------------------------------------

// The latitude where Web Mercator's square world ends.
inline constexpr double kMercatorMaxLatDeg = 85.0511287798066;

// A place on the map's square world: x 0 (180 W) to 1 (180 E), y 0 (the
// north edge) to 1 (the south edge).
struct MapXY {
  double x = 0;
  double y = 0;
};

// Latitudes beyond kMercatorMaxLatDeg land on the edge.
MapXY ProjectMercator(const GeoPoint& p);
GeoPoint UnprojectMercator(const MapXY& xy);

// The place `distanceNm` away from `from` along the great circle that
// leaves it on `bearingDeg` (true).
GeoPoint DestinationPoint(const GeoPoint& from, double bearingDeg, double distanceNm);
// The ring of places at `radiusNm` from `centre`, `segments` points starting
// due north and going clockwise, longitudes within -180..180.
std::vector<GeoPoint> GreatCircleRing(const GeoPoint& centre, double radiusNm, int segments);

// ---- The airports as points -------------------------------------------------

// The square-world place of every airport of a facts table, found by the
// airport's entry offset with two array reads: a list of a million rows
// becomes a million points in a few milliseconds, where a binary search per
// row would take hundreds. Made once per facts table.
//
// The places lie in entry order; a bitmap over the entries' offsets (one bit
// per 2^shift bytes, the largest step that keeps any two placed airports
// apart) with a count of set bits per 64 tells where an entry's place is.
// About 13 bytes per placed airport where entries are 100-150 bytes long, as
// in real and grown indexes: 12 for the place, the rest for the bitmap.
class ProjectedAirports {
 public:
  ProjectedAirports() = default;
  explicit ProjectedAirports(const AirportFactsTable& facts);
  // x, y per entry, in the entries' order; NaN, NaN for an entry without a
  // known position.
  std::vector<float> PointsOf(const std::vector<uint32_t>& entries) const;
  // Bytes held, for the memory figures.
  size_t MemoryBytes() const { return m_places.capacity() * sizeof(Place) + m_words.capacity() * sizeof(Word); }

 private:
  struct Place {
    uint32_t entry;
    float x, y;
  };
  // 64 bits of the bitmap and the places before them.
  struct Word {
    uint64_t bits;
    uint64_t before;
  };
  const Place* Find(uint32_t entry) const;
  std::vector<Place> m_places;  // ascending by entry, one per entry
  // Empty when the entries lie so close together (overlapping entries of a
  // damaged pair) that the bitmap would outgrow the places: a binary search
  // over m_places then.
  std::vector<Word> m_words;
  uint32_t m_firstEntry = 0;
  int m_shift = 0;
};

// ---- Points per pixel -------------------------------------------------------

// The map's view: the pixel of the square world's corner (0, 0) and the
// world's width in pixels.
struct MapView {
  double originX = 0;  // pixel x of map x 0
  double originY = 0;  // pixel y of map y 0
  double worldPx = 256;
  double PixelX(double x) const { return originX + x * worldPx; }
  double PixelY(double y) const { return originY + y * worldPx; }
};

// Marks in `counts` (width * height, row by row, zeroed by the caller) the
// pixels that hold at least one of the points, counting up to 255 per pixel:
// the paint then costs one pass over the points and one over the pixels,
// whatever their number. Points are x, y pairs in the square world (NaN for
// a point without a position). The number of points inside the view.
size_t BinPointsToPixels(const float* xy, size_t count, const MapView& view, int width, int height, uint8_t* counts);

}  // namespace wexo
