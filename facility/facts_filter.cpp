#include "facility/facts_filter.h"

#include <algorithm>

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
  // Each row's distance (-1: none) and its place in `rows`, which breaks
  // ties: the order a stable sort gives, from a sort in place that needs
  // no second buffer.
  struct Keyed {
    double nm;
    uint32_t at;
  };
  std::vector<Keyed> keyed(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    // The distance alone: the bearing is worked out for the rows shown.
    const AirportFacts* f = facts.ForEntry(rows[i]);
    keyed[i] = {f && f->hasPosition() ? GreatCircleNm(near, GeoPoint{f->latDeg, f->lonDeg}) : -1.0, uint32_t(i)};
  }
  std::sort(keyed.begin(), keyed.end(), [ascending](const Keyed& a, const Keyed& b) {
    const bool aNone = a.nm < 0, bNone = b.nm < 0;
    if (aNone != bNone) return bNone;
    if (!aNone && a.nm != b.nm) return ascending ? a.nm < b.nm : a.nm > b.nm;
    return a.at < b.at;
  });
  std::vector<uint32_t> sorted(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) sorted[i] = rows[keyed[i].at];
  rows.swap(sorted);
}

}  // namespace wexo
