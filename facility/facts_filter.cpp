#include "facility/facts_filter.h"

#include <algorithm>

#include "facility/word_match.h"
#include "platform/case_fold.h"

namespace wexo {

bool FactsFilterAccepts(const FactsFilter& filter, const AirportFacts* facts) {
  if (!filter.filtersByFacts()) return true;
  if (!facts || !facts->known()) return false;
  if (filter.minRunway && facts->longestRunway < *filter.minRunway) return false;
  if (filter.surface && !(facts->surfaces() & filter.surface)) return false;
  if (filter.ils && facts->ilsCount == 0) return false;
  if ((facts->services & filter.services) != filter.services) return false;
  if (filter.radiusNm) {
    if (!filter.near || !facts->hasPosition()) return false;
    // The latitude band rejects most of the world before any trigonometry.
    const LatitudeBand band = LatitudeBandAround(*filter.near, *filter.radiusNm);
    if (facts->latDeg < band.minLatDeg || facts->latDeg > band.maxLatDeg) return false;
    if (GreatCircleNm(*filter.near, {facts->latDeg, facts->lonDeg}) > *filter.radiusNm) return false;
  }
  return true;
}

std::optional<Placement> PlaceFrom(const GeoPoint& near, const AirportFacts* facts) {
  if (!facts || !facts->hasPosition()) return std::nullopt;
  const GeoPoint at{facts->latDeg, facts->lonDeg};
  return Placement{GreatCircleNm(near, at), InitialBearingDeg(near, at)};
}

AirportSearchResult SearchAirportsWithFacts(const FacilityIndex& index, const AirportFactsTable* facts,
                                            const FactsQuery& query) {
  const bool byFacts = query.facts.filtersByFacts();
  if (!query.words && !byFacts) return SearchAirports(index, query.base);

  AirportSearchResult result;
  const MappedFile* str = index.strIndex.get();
  const MappedFile* idx = index.indexFile.get();
  result.tableCount = str && idx ? AirportCount(str) : -1;
  const uint8_t* table = result.tableCount > 0 ? AirportTable(str) : nullptr;
  if (result.tableCount < 0) {
    result.countText = AirportCountText(0, -1);
    return result;
  }
  // A table read for another index would pair facts with the wrong airports.
  if (facts && facts->size() != size_t(result.tableCount)) facts = nullptr;
  const std::vector<std::string> words = query.words ? SplitTypedWords(query.base.name) : std::vector<std::string>{};
  const std::string folded = query.words ? std::string() : SearchFoldText(query.base.name);
  const std::vector<std::string> idents = SplitIdentList(query.base.id);
  const FilterSelection& f = query.base.filters;
  // With a radius only the airports of its latitude band can pass: the
  // table's latitude order hands them over without a walk of the world, and
  // the few that pass the facts are put back in table order.
  std::vector<int32_t> passed;
  const bool banded = facts && query.facts.radiusNm && query.facts.near;
  if (banded) {
    const LatitudeBand b = LatitudeBandAround(*query.facts.near, *query.facts.radiusNm);
    const auto [first, last] = facts->PositionsInLatitudes(b.minLatDeg, b.maxLatDeg);
    for (const uint32_t* p = first; p != last; ++p)
      if (FactsFilterAccepts(query.facts, facts->AtPosition(int32_t(*p)))) passed.push_back(int32_t(*p));
    std::sort(passed.begin(), passed.end());
  }
  const int32_t walk = banded ? int32_t(passed.size()) : result.tableCount;
  for (int32_t k = 0; k < walk; ++k) {
    const int32_t i = banded ? passed[size_t(k)] : k;
    if (!banded && byFacts && (!facts || !FactsFilterAccepts(query.facts, facts->AtPosition(i)))) continue;
    const uint32_t airport = TableElement(table, i);
    const char* name = EntryName(idx, airport);
    if (query.words ? !NameMatchesWords(name, words)
                    : !folded.empty() && !SearchStartsWith(name, folded, kMaxNameBytes))
      continue;
    if (!IdentMatchesAny(AirportIdentText(idx, airport), idents)) continue;
    if (!AirportInFilters(idx, f, airport)) continue;
    result.rows.push_back(airport);
  }
  // Kept in table order, so a stable name order leaves equal names in table
  // order, as the airport search does.
  SortResultRows(index, result.rows, 0, true);
  result.countText = AirportCountText(int32_t(result.rows.size()), result.tableCount);
  return result;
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
  std::vector<std::pair<double, uint32_t>> keyed;
  keyed.reserve(rows.size());
  for (uint32_t row : rows) {
    const std::optional<Placement> p = PlaceFrom(near, facts.ForEntry(row));
    keyed.emplace_back(p ? p->distanceNm : -1.0, row);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
    const bool aNone = a.first < 0, bNone = b.first < 0;
    if (aNone || bNone) return !aNone && bNone;
    return ascending ? a.first < b.first : a.first > b.first;
  });
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
}

}  // namespace wexo
