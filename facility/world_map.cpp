/*
 * Decodes the world-map file into layers of vertex runs, tests points against land rings, converts
 * between degrees and the Web Mercator square, and traces great-circle rings. Decoding goes
 * through a bounds-checked byte Reader: DecodeWorldMap checks the magic and each layer header, and
 * DecodeLines expands each payload's zigzag deltas into absolute vertices. Every failure goes
 * through Fail. ProjectedAirports is built once from a facts table; PointsOf then looks up each
 * entry through Find, and BinPointsToPixels counts the resulting points per pixel of a MapView.
 */
#include "facility/world_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/last_error.h"

namespace wexo {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerDeg = kPi / 180.0;
constexpr char kMagic[8] = {'W', 'X', 'W', 'M', 'A', 'P', '0', '1'};
// Each layer header holds a kind byte and a detail byte, then two bytes that are not read, then
// the line count and the payload byte count as little-endian 32-bit words.
constexpr size_t kLayerHeaderBytes = 12;
// More layers or lines than this is not a map file of ours.
constexpr uint32_t kMaxLayers = 64;

// m_pos never passes m_size, because every read first checks the bytes left; Bytes and U32 take
// nothing when they fail.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  size_t left() const { return m_size - m_pos; }
  size_t pos() const { return m_pos; }
  // Hands out a pointer into the caller's bytes, not a copy, so those bytes must outlive its use.
  bool Bytes(size_t n, const uint8_t** out) {
    if (n > left()) return false;
    *out = m_data + m_pos;
    m_pos += n;
    return true;
  }
  bool U32(uint32_t* v) {
    const uint8_t* p;
    if (!Bytes(4, &p)) return false;
    *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return true;
  }
  // An unsigned LEB128 of at most 32 bits.
  bool Varint(uint32_t* v) {
    uint32_t value = 0;
    // Seven bits per byte, low group first, with the high bit meaning more bytes follow: 0xAC 0x02
    // gives 0x2C + (2 << 7) = 300. At the fifth byte (shift 28) only four bits still fit in 32, so
    // higher bits fail, and a fifth byte still marked to continue ends the loop with false.
    for (int shift = 0; shift < 35; shift += 7) {
      if (m_pos >= m_size) return false;
      const uint8_t b = m_data[m_pos++];
      if (shift == 28 && (b & 0x70)) return false;
      value |= uint32_t(b & 0x7F) << shift;
      if (!(b & 0x80)) {
        *v = value;
        return true;
      }
    }
    return false;
  }
  bool Zigzag(int32_t* v) {
    uint32_t u;
    if (!Varint(&u)) return false;
    *v = int32_t(u >> 1) ^ -int32_t(u & 1);
    return true;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// Returns 0 so callers can return its result as their failure value; the error code is set whether
// or not a text is wanted.
int Fail(std::string* problem, const std::string& text) {
  if (problem) *problem = text;
  SetLastError(ERROR_INVALID_DATA);
  return 0;
}

bool DecodeLines(const uint8_t* data, size_t size, uint32_t lineCount, MapLayer& layer) {
  Reader r(data, size);
  // Every line takes at least one byte: a count larger than the bytes is junk.
  if (lineCount > size) return false;
  // starts gets a leading 0 and then the running vertex count after each line, so on success it
  // holds lineCount + 1 values.
  layer.starts.reserve(size_t(lineCount) + 1);
  layer.starts.push_back(0);
  for (uint32_t i = 0; i < lineCount; ++i) {
    uint32_t points;
    // Each point takes at least two bytes.
    if (!r.Varint(&points) || points > r.left() / 2) return false;
    // Positions are running sums of the deltas, kept in 64 bits so large deltas cannot wrap before
    // the range test. Each point must stay within ±180° longitude and ±90° latitude in map units,
    // or the layer is rejected.
    int64_t lon = 0, lat = 0;
    for (uint32_t k = 0; k < points; ++k) {
      int32_t dLon, dLat;
      if (!r.Zigzag(&dLon) || !r.Zigzag(&dLat)) return false;
      lon += dLon;
      lat += dLat;
      if (std::abs(lon) > 180 * kMapUnitsPerDegree || std::abs(lat) > 90 * kMapUnitsPerDegree) return false;
      layer.vertices.push_back({int32_t(lon), int32_t(lat)});
    }
    layer.starts.push_back(uint32_t(layer.vertices.size()));
  }
  // The payload must be used up exactly: bytes left over after the last line fail the layer just
  // as too few do.
  return r.left() == 0;
}

}  // namespace

// Returns the first match in file order, so a second layer of the same kind and detail is never
// returned.
const MapLayer* WorldMap::Find(MapLayerKind kind, int detail) const {
  for (const MapLayer& layer : layers)
    if (layer.kind == kind && layer.detail == detail) return &layer;
  return nullptr;
}

int DecodeWorldMap(const uint8_t* data, size_t size, WorldMap& out, std::string* problem) {
  // Clearing first and decoding into a local map keeps `out` empty on any failure; it is filled
  // only by the move at the end.
  out.layers.clear();
  Reader r(data, size);
  const uint8_t* magic;
  if (!r.Bytes(sizeof kMagic, &magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0)
    return Fail(problem, "not a world map file");
  uint32_t layerCount;
  if (!r.U32(&layerCount) || layerCount > kMaxLayers) return Fail(problem, "bad layer count");
  WorldMap map;
  for (uint32_t i = 0; i < layerCount; ++i) {
    const uint8_t* header;
    if (!r.Bytes(kLayerHeaderBytes, &header)) return Fail(problem, "layer " + std::to_string(i) + " cut short");
    MapLayer layer;
    if (header[0] != uint8_t(MapLayerKind::kLand) && header[0] != uint8_t(MapLayerKind::kBorders))
      return Fail(problem, "layer " + std::to_string(i) + ": unknown kind " + std::to_string(header[0]));
    layer.kind = MapLayerKind(header[0]);
    layer.detail = header[1];
    // These two reads cannot fail, since this slice is exactly the header's last eight bytes.
    Reader h(header + 4, 8);
    uint32_t lines = 0, bytes = 0;
    h.U32(&lines);
    h.U32(&bytes);
    const uint8_t* payload;
    // The payload byte count is checked against what is left of the file before any line is
    // decoded.
    if (!r.Bytes(bytes, &payload)) return Fail(problem, "layer " + std::to_string(i) + " cut short");
    if (!DecodeLines(payload, bytes, lines, layer))
      return Fail(problem, "layer " + std::to_string(i) + ": bad line data");
    map.layers.push_back(std::move(layer));
  }
  if (r.left() != 0) return Fail(problem, "bytes after the last layer");
  out = std::move(map);
  return 1;
}

int ReadWorldMapFile(const std::string& hostPath, WorldMap& out, FileFailure* failure) {
  out.layers.clear();
  OpenedFile file;
  // The open is limited to kMaxWorldMapFileBytes; when it fails, *failure is left as
  // OpenRegularFile set it.
  if (!OpenRegularFile(hostPath, kMaxWorldMapFileBytes, &file, failure)) return 0;
  std::vector<uint8_t> bytes(file.size());
  // An empty file skips the read and then fails in the decoder, which finds no magic.
  if (!bytes.empty() && !ReadFileBytes(file.fd.get(), 0, bytes.size(), bytes.data())) {
    if (failure) *failure = {LastError(), hostPath + ": " + SystemMessageText(LastError())};
    return 0;
  }
  std::string problem;
  if (!DecodeWorldMap(bytes.data(), bytes.size(), out, &problem)) {
    if (failure) *failure = {ERROR_INVALID_DATA, hostPath + ": " + problem};
    return 0;
  }
  return 1;
}

bool PointInRings(const MapLayer& layer, const GeoPoint& p) {
  // The point is scaled to map units to match the vertices. A ray runs from it toward larger x,
  // and each ring edge it crosses flips `inside`, counted over all lines of the layer together, so
  // a ring inside another ring cancels it.
  const double x = p.lonDeg * kMapUnitsPerDegree, y = p.latDeg * kMapUnitsPerDegree;
  bool inside = false;
  for (size_t line = 0; line < layer.lineCount(); ++line) {
    const MapVertex* v = layer.vertices.data() + layer.starts[line];
    const size_t n = layer.starts[line + 1] - layer.starts[line];
    // j trails i and starts at the last vertex, so each ring is closed by its last-to-first edge.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const double yi = v[i].lat, yj = v[j].lat;
      // Edges with both ends on the same side of the point's latitude are skipped, which also
      // skips flat edges, so yj - yi is never zero below. For the square
      // (0,0),(10,0),(10,10),(0,10) and the point (5,5), only the edges at x 10 and x 0 cross y 5;
      // only x 10 lies right of the point, so inside ends true.
      if ((yi > y) == (yj > y)) continue;
      const double xi = v[i].lon, xj = v[j].lon;
      if (x < xi + (y - yi) * (xj - xi) / (yj - yi)) inside = !inside;
    }
  }
  return inside;
}

MapXY ProjectMercator(const GeoPoint& p) {
  // Clamping keeps tan finite and y within 0..1. Latitude 0 and longitude 0 give tan(pi/4) = 1 and
  // log 0, so the result is (0.5, 0.5); longitude 90 gives x 0.75.
  const double lat = std::clamp(p.latDeg, -kMercatorMaxLatDeg, kMercatorMaxLatDeg) * kRadPerDeg;
  const double x = (p.lonDeg + 180.0) / 360.0;
  const double y = 0.5 - std::log(std::tan(kPi / 4 + lat / 2)) / (2 * kPi);
  return {x, y};
}

GeoPoint UnprojectMercator(const MapXY& xy) {
  // x is not wrapped, so an x outside 0..1 gives a longitude beyond ±180.
  const double lat = 2 * std::atan(std::exp((0.5 - xy.y) * 2 * kPi)) - kPi / 2;
  return {lat / kRadPerDeg, xy.x * 360.0 - 180.0};
}

GeoPoint DestinationPoint(const GeoPoint& from, double bearingDeg, double distanceNm) {
  // d is the central angle in radians. 60 nm from (0, 0) on bearing 90 gives d = 60 / 3440.065 ≈
  // 0.01744, latitude 0 and longitude about 1.0°.
  const double d = distanceNm / kEarthRadiusNm;
  const double b = bearingDeg * kRadPerDeg;
  const double lat1 = from.latDeg * kRadPerDeg, lon1 = from.lonDeg * kRadPerDeg;
  const double sinLat2 = std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(b);
  // The clamp keeps rounding from pushing asin outside its domain.
  const double lat2 = std::asin(std::clamp(sinLat2, -1.0, 1.0));
  const double lon2 =
      lon1 + std::atan2(std::sin(b) * std::sin(d) * std::cos(lat1), std::cos(d) - std::sin(lat1) * sinLat2);
  // remainder brings the longitude into -180..180 across the antimeridian, and -180 becomes 180 so
  // each meridian has one value.
  double lonDeg = std::remainder(lon2 / kRadPerDeg, 360.0);
  if (lonDeg == -180.0) lonDeg = 180.0;
  return {lat2 / kRadPerDeg, lonDeg};
}

std::vector<GeoPoint> GreatCircleRing(const GeoPoint& centre, double radiusNm, int segments) {
  std::vector<GeoPoint> ring;
  if (segments <= 0) return ring;
  ring.reserve(size_t(segments));
  // With 4 segments the bearings are 0, 90, 180 and 270.
  for (int i = 0; i < segments; ++i) ring.push_back(DestinationPoint(centre, 360.0 * i / segments, radiusNm));
  return ring;
}

namespace {
// The set bits of a word, in a few register operations: the processor's own
// instruction is not in the baseline the program is built for, and the
// library's routine behind the builtin is a call per row.
uint64_t CountBits(uint64_t v) {
  // Sums bits in pairs, then in four-bit groups, then in bytes; the multiply adds all eight byte
  // counts into the top byte, which the shift brings down. 0b1011 gives 3.
  v = v - ((v >> 1) & 0x5555555555555555u);
  v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return (v * 0x0101010101010101u) >> 56;
}
}  // namespace

ProjectedAirports::ProjectedAirports(const AirportFactsTable& facts) {
  for (size_t i = 0; i < facts.size(); ++i) {
    const AirportFacts* f = facts.AtPosition(int32_t(i));
    // Rows with no facts, no position or the UINT32_MAX entry offset get no place, so PointsOf
    // gives NaN for them.
    if (!f || !f->hasPosition() || f->entryOffset == UINT32_MAX) continue;
    const MapXY xy = ProjectMercator({f->latDeg, f->lonDeg});
    m_places.push_back({f->entryOffset, float(xy.x), float(xy.y)});
  }
  // An entry listed twice keeps its first table position's place.
  std::stable_sort(m_places.begin(), m_places.end(), [](const Place& a, const Place& b) { return a.entry < b.entry; });
  m_places.erase(
      std::unique(m_places.begin(), m_places.end(), [](const Place& a, const Place& b) { return a.entry == b.entry; }),
      m_places.end());
  m_places.shrink_to_fit();
  if (m_places.empty()) return;
  m_firstEntry = m_places.front().entry;
  // The largest step under which no two places share a bit: at most the
  // smallest gap between two entries.
  uint32_t gap = UINT32_MAX;
  // After unique the entries are distinct, so the gap is at least 1; with a single place it stays
  // UINT32_MAX.
  for (size_t k = 1; k < m_places.size(); ++k) gap = std::min(gap, m_places[k].entry - m_places[k - 1].entry);
  while (m_shift < 31 && (uint64_t(2) << m_shift) <= gap) ++m_shift;
  const uint64_t slots = (uint64_t(m_places.back().entry - m_firstEntry) >> m_shift) + 1;
  const uint64_t words = (slots + 63) / 64;
  if (words > m_places.size() + 64) return;  // entries too close: searched by halving
  m_words.assign(size_t(words), Word{0, 0});
  for (const Place& p : m_places) {
    const uint64_t slot = uint64_t(p.entry - m_firstEntry) >> m_shift;
    m_words[size_t(slot / 64)].bits |= uint64_t(1) << (slot % 64);
  }
  // before is a running rank: the number of places in all earlier words, so a place's index is
  // before plus the set bits below its own bit.
  uint64_t before = 0;
  for (Word& w : m_words) {
    w.before = before;
    before += CountBits(w.bits);
  }
}

const ProjectedAirports::Place* ProjectedAirports::Find(uint32_t entry) const {
  if (m_places.empty() || entry < m_firstEntry) return nullptr;
  const Place* place = nullptr;
  if (m_words.empty()) {
    // Finds the first place whose entry is not below the one sought; the equality test below
    // rejects a near miss.
    const auto it = std::lower_bound(m_places.begin(), m_places.end(), entry,
                                     [](const Place& p, uint32_t e) { return p.entry < e; });
    if (it == m_places.end()) return nullptr;
    place = &*it;
  } else {
    const uint64_t slot = uint64_t(entry - m_firstEntry) >> m_shift;
    // Entries past the last slot lie beyond the words.
    if (slot / 64 >= m_words.size()) return nullptr;
    const Word& w = m_words[size_t(slot / 64)];
    const uint64_t bit = uint64_t(1) << (slot % 64);
    if (!(w.bits & bit)) return nullptr;
    // With bits 0b1011, before 5 and slot % 64 = 3, the bits below are 0b011, which has two set,
    // so the place is m_places[7].
    place = &m_places[size_t(w.before + CountBits(w.bits & (bit - 1)))];
  }
  // An entry that is no placed airport may share a bit with one.
  return place->entry == entry ? place : nullptr;
}

std::vector<float> ProjectedAirports::PointsOf(const std::vector<uint32_t>& entries) const {
  // Every pair starts as NaN, NaN and is overwritten only for entries that Find places.
  std::vector<float> xy(entries.size() * 2, std::numeric_limits<float>::quiet_NaN());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (const Place* place = Find(entries[i])) {
      xy[2 * i] = place->x;
      xy[2 * i + 1] = place->y;
    }
  }
  return xy;
}

size_t BinPointsToPixels(const float* xy, size_t count, const MapView& view, int width, int height, uint8_t* counts) {
  // Nothing is binned into an empty grid.
  if (width <= 0 || height <= 0) return 0;
  // One multiply-add per axis; the comparison in floats also drops NaN.
  const float ox = float(view.originX), oy = float(view.originY), scale = float(view.worldPx);
  const float w = float(width), h = float(height);
  size_t inside = 0;
  for (size_t i = 0; i < count; ++i) {
    const float px = ox + xy[2 * i] * scale;
    const float py = oy + xy[2 * i + 1] * scale;
    if (!(px >= 0 && px < w && py >= 0 && py < h)) continue;
    // Truncating to int floors here, since px and py are not negative. With origin (0, 0) and
    // worldPx 256, the point (0.5, 0.25) lands on pixel (128, 64), which is cell 64 * width + 128.
    uint8_t& cell = counts[size_t(int(py)) * size_t(width) + size_t(int(px))];
    // Saturating add: a cell at 255 stays at 255, though the point still counts as inside.
    cell = uint8_t(cell + (cell != 255));
    ++inside;
  }
  return inside;
}

}  // namespace wexo
