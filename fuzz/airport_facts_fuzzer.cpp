// The airport facts as a search reads them: the facts of the records in an
// arbitrary scenery file, the table over them, the facts filters and the
// distance and bearing from a reference point given as "LAT,LON" text.
// Whatever the file and the text hold, the readers must stay inside them,
// and the answers must agree with each other: a filter that leaves out
// nothing by facts keeps every airport, an airport without facts passes no
// facts filter, a parsed point lies on the earth, distances are finite and
// not negative, bearings whole degrees 0 to 359, and the latitude lookup
// gives exactly the placed airports in its band.
//
// Input: the "LAT,LON" text up to the first line break, then eight bytes of
// filter settings, then the scenery file; records are read at the offsets
// its first words name, as airport_record_fuzzer does.
//
// Run it with resource limits:
//   nice -n 19 build-fuzz/fuzz/airport_facts_fuzzer -rss_limit_mb=512 -timeout=5
//     CORPUS_DIR fuzz/corpus/airport_facts_fuzzer
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "facility/airport_facts.h"
#include "facility/facts_filter.h"
#include "facility/geo.h"

using namespace wexo;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckPlacement(const std::optional<Placement>& p, const AirportFacts* facts) {
  Check(p.has_value() == (facts && facts->hasPosition()));
  if (!p) return;
  Check(std::isfinite(p->distanceNm) && p->distanceNm >= 0 && p->distanceNm <= M_PI * kEarthRadiusNm + 1);
  Check(p->bearingDeg >= 0 && p->bearingDeg <= 359);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* lineEnd = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
  if (!lineEnd) return 0;
  const std::string_view pointText(reinterpret_cast<const char*>(data), size_t(lineEnd - data));
  const size_t settingsAt = size_t(lineEnd - data) + 1;
  if (size - settingsAt < 8) return 0;
  const uint8_t* settings = data + settingsAt;
  // The scenery file in a buffer of its own size, so a read past it is caught.
  const size_t fileSize = size - settingsAt - 8;
  std::vector<uint8_t> file(data + settingsAt + 8, data + size);

  const std::optional<GeoPoint> point = ParseGeoPoint(pointText);
  if (point)
    Check(std::isfinite(point->latDeg) && std::isfinite(point->lonDeg) && std::fabs(point->latDeg) <= 90 &&
          std::fabs(point->lonDeg) <= 180);

  // The records at the file's first words, and at its last byte.
  std::vector<uint64_t> offsets;
  if (fileSize >= 4) offsets.push_back(ReadU32(file.data()));
  for (size_t k = 0; k < 3 && RangeInside(fileSize, 8 + 4 * k, 4); ++k)
    offsets.push_back(ReadU32(file.data() + 8 + 4 * k));
  if (fileSize > 0) offsets.push_back(fileSize - 1);
  std::vector<AirportFacts> facts;
  for (size_t i = 0; i < offsets.size(); ++i) {
    std::optional<AirportFacts> f = ReadFactsOfRecord(RecordView{file.data(), fileSize, offsets[i]});
    AirportFacts read = f.value_or(AirportFacts{});
    if (f) Check(read.known());
    if (read.hasPosition()) Check(std::isfinite(read.latDeg) && std::isfinite(read.lonDeg));
    read.entryOffset = uint32_t(0x100 + 0x40 * i);
    facts.push_back(read);
  }
  const AirportFactsTable table(facts);
  Check(table.size() == facts.size());

  FactsFilter filter;
  filter.near = point;
  if (point && (settings[0] & 1)) filter.radiusNm = double(ReadU32(settings + 4) % 20000) / 3.0;
  if (settings[0] & 2) filter.minRunway = int32_t(ReadU32(settings + 4) % 40000) - 100;
  filter.surface = uint8_t(settings[1] & 0x07);
  filter.ils = settings[0] & 4;
  filter.services = uint16_t(settings[2] | settings[3] << 8) & 0x0FFF;

  Check(FactsFilterAccepts(filter, nullptr) == !filter.filtersByFacts());
  std::vector<uint32_t> rows;
  for (size_t i = 0; i < facts.size(); ++i) {
    const AirportFacts* byEntry = table.ForEntry(facts[i].entryOffset);
    Check(byEntry == table.AtPosition(int32_t(i)));
    const bool accepted = FactsFilterAccepts(filter, byEntry);
    if (!filter.filtersByFacts()) Check(accepted);
    if (byEntry && !byEntry->known() && filter.filtersByFacts()) Check(!accepted);
    if (point) CheckPlacement(PlaceFrom(*point, byEntry), byEntry);
    rows.push_back(facts[i].entryOffset);
  }
  Check(table.AtPosition(-1) == nullptr && table.AtPosition(int32_t(facts.size())) == nullptr);

  if (point) {
    const double radius = double(settings[5]) * 20.0;
    const LatitudeBand band = LatitudeBandAround(*point, radius);
    Check(band.minLatDeg <= band.maxLatDeg);
    const auto [first, last] = table.PositionsInLatitudes(band.minLatDeg, band.maxLatDeg);
    size_t inBand = 0;
    for (const AirportFacts& f : facts) {
      if (!f.hasPosition()) continue;
      const bool within = f.latDeg >= band.minLatDeg && f.latDeg <= band.maxLatDeg;
      if (within) ++inBand;
      // Nothing within the radius lies outside the band.
      if (GreatCircleNm(*point, {f.latDeg, f.lonDeg}) <= radius) Check(within);
    }
    Check(size_t(last - first) == inBand);
    for (const uint32_t* p = first; p != last; ++p) {
      const AirportFacts* f = table.AtPosition(int32_t(*p));
      Check(f && f->hasPosition());
    }
    std::vector<uint32_t> sorted = rows;
    SortRowsByDistance(sorted, table, *point, settings[6] & 1);
    std::vector<uint32_t> a = sorted, b = rows;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    Check(a == b);
  }
  return 0;
}
