#include "facility/facts_filter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace wexo {

namespace {

// The runway criteria over the airport's summary: each must hold of some
// runway, so this rules out most airports at once, and it is the whole
// answer when the airport has one runway or none.
bool SummaryMayMeet(const FactsFilter& filter, const AirportFacts& facts) {
  if (filter.minRunway && facts.longestRunway < *filter.minRunway) return false;
  if (filter.surface && !(facts.surfaces() & filter.surface)) return false;
  if (filter.ils && facts.ilsCount == 0) return false;
  return true;
}

}  // namespace

bool RunwayMeets(const FactsFilter& filter, const RunwayFacts& runway) {
  if (filter.minRunway && runway.lengthFt < *filter.minRunway) return false;
  if (filter.surface && !(runway.surfaceClass & filter.surface)) return false;
  if (filter.ils && !runway.ils) return false;
  return true;
}

bool FactsFilterAccepts(const FactsFilter& filter, const AirportFacts* facts, RunwayList runways) {
  if (!filter.filtersByFacts()) return true;
  if (!facts || !facts->known()) return false;
  if ((facts->services & filter.services) != filter.services) return false;
  if (filter.asksRunway()) {
    if (!SummaryMayMeet(filter, *facts)) return false;
    // Length, surface and ILS may each hold of a different runway: one
    // runway must meet them all.
    if ((facts->classes & AirportFacts::kSeveralRunways) &&
        std::none_of(runways.first, runways.last, [&](const RunwayFacts& r) { return RunwayMeets(filter, r); }))
      return false;
  }
  if (filter.byDistance()) {
    if (!filter.near || !facts->hasPosition()) return false;
    const GeoPoint at{facts->latDeg, facts->lonDeg};
    if (filter.radiusNm) {
      // The latitude band rejects most of the world before any trigonometry.
      const LatitudeBand band = LatitudeBandAround(*filter.near, *filter.radiusNm);
      if (facts->latDeg < band.minLatDeg || facts->latDeg > band.maxLatDeg) return false;
    }
    const double nm = GreatCircleNm(*filter.near, at);
    if (filter.radiusNm && nm > *filter.radiusNm) return false;
    if (filter.minRadiusNm && nm < *filter.minRadiusNm) return false;
  }
  return true;
}

bool FactsFilterAccepts(const FactsFilter& filter, const AirportFactsTable& table, int32_t position) {
  const AirportFacts* facts = table.AtPosition(position);
  const bool listed = facts && (facts->classes & AirportFacts::kSeveralRunways) && filter.asksRunway();
  return FactsFilterAccepts(filter, facts, listed ? table.RunwaysAt(position) : RunwayList{});
}

std::optional<Placement> PlaceFrom(const GeoPoint& near, const AirportFacts* facts) {
  if (!facts || !facts->hasPosition()) return std::nullopt;
  const GeoPoint at{facts->latDeg, facts->lonDeg};
  return Placement{GreatCircleNm(near, at), InitialBearingDeg(near, at)};
}

int32_t AirportPositionOfIdent(const FacilityIndex& index, const std::string& ident) {
  const MappedFile* str = index.strIndex.get();
  const int32_t count = str && index.indexFile ? AirportCount(str) : -1;
  const uint8_t* table = count > 0 ? AirportTable(str) : nullptr;
  for (int32_t i = 0; table && i < count; ++i)
    if (CompareNoCase(AirportIdentText(index.indexFile.get(), TableElement(table, i)), ident.c_str()) == 0) return i;
  return -1;
}

void SortRowsByDistance(std::vector<uint32_t>& rows, const AirportFactsTable& facts, const GeoPoint& near,
                        bool ascending) {
  // Each row's key, whose order is the wanted one: the distance's order key
  // as bits (a double from 0 to 1 orders as its bits do), turned round when
  // descending; rows without a position last either way. A radix sort by
  // key, stable, keeps rows at the same distance in their present order,
  // with no comparison to mispredict.
  constexpr uint64_t kOne = 0x3FF0000000000000u;  // the bits of 1.0
  constexpr uint64_t kNone = UINT64_MAX;
  struct Keyed {
    uint64_t key;
    uint32_t row;
  };
  const DistanceOrderKey orderKey(near);
  // Left unset until written: zero-filling fresh pages first costs as much
  // as a pass of the sort.
  std::unique_ptr<Keyed[]> keyedBuffer(new Keyed[rows.size()]), otherBuffer(new Keyed[rows.size()]);
  Keyed* keyed = keyedBuffer.get();
  Keyed* other = otherBuffer.get();
  size_t counts[8][256] = {};
  for (size_t i = 0; i < rows.size(); ++i) {
    const AirportFacts* f = facts.ForEntry(rows[i]);
    uint64_t key = kNone;
    if (f && f->hasPosition()) {
      const double h = orderKey(GeoPoint{f->latDeg, f->lonDeg});
      if (h > 0) {
        std::memcpy(&key, &h, sizeof key);
      } else if (h == 0) {
        key = 0;  // -0 too
      }
      if (key != kNone && !ascending) key = kOne - key;
    }
    keyed[i] = {key, rows[i]};
    for (int d = 0; d < 8; ++d) ++counts[d][(key >> (8 * d)) & 0xFF];
  }
  for (int d = 0; d < 8; ++d) {
    // A byte every row shares orders nothing.
    if (std::find(std::begin(counts[d]), std::end(counts[d]), rows.size()) != std::end(counts[d])) continue;
    size_t at = 0;
    for (size_t& c : counts[d]) {
      const size_t n = c;
      c = at;
      at += n;
    }
    for (size_t i = 0; i < rows.size(); ++i) other[counts[d][(keyed[i].key >> (8 * d)) & 0xFF]++] = keyed[i];
    std::swap(keyed, other);
  }
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].row;
}

}  // namespace wexo
