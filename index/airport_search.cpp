#include "index/airport_search.h"

#include <algorithm>
#include <cstdio>

#include "platform/last_error.h"

namespace wexo {
namespace {

bool Accepts(uint32_t chosen, uint32_t value) { return chosen == kAnyEntry || chosen == value; }

std::string Format(const char* fmt, int32_t a, int32_t b) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

}  // namespace

bool RegionFilterAccepts(const FilterSelection& s, uint32_t v) { return Accepts(s.region, v); }
bool CountryFilterAccepts(const FilterSelection& s, uint32_t v) { return Accepts(s.country, v); }
bool StateFilterAccepts(const FilterSelection& s, uint32_t v) { return Accepts(s.state, v); }
bool CityFilterAccepts(const FilterSelection& s, uint32_t v) { return Accepts(s.city, v); }

std::string AirportCountText(int32_t kept, int32_t tableCount) {
  if (tableCount < 0) return "(No airports found)";
  if (kept == tableCount) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "(%d %s found)", tableCount, tableCount == 1 ? "airport" : "airports");
    return buf;
  }
  return Format("(%d of %d airports found)", kept, tableCount);
}

AirportSearchResult SearchAirports(const FacilityIndex& index, const AirportQuery& query,
                                   const SearchProgress& progress) {
  AirportSearchResult result;
  const MappedFile* str = index.strIndex.get();
  const MappedFile* idx = index.indexFile.get();
  result.tableCount = str && idx ? AirportCount(str) : -1;
  const uint8_t* table = result.tableCount > 0 ? AirportTable(str) : nullptr;
  if (result.tableCount < 0) {
    result.countText = AirportCountText(0, -1);
    return result;
  }
  const FilterSelection& f = query.filters;
  const bool ranked = index.order.byName.size() == size_t(result.tableCount);
  std::vector<uint8_t> kept(ranked ? size_t(result.tableCount) : 0);
  for (int32_t i = 0; i < result.tableCount; ++i) {
    const uint32_t airport = TableElement(table, i);
    if (!query.name.empty() && !StartsWithNoCase(EntryName(idx, airport), query.name)) continue;
    if (!query.id.empty() && !StartsWithNoCase(AirportIdentText(idx, airport), query.id)) continue;
    const uint32_t city = EntryParent(idx, airport);
    const uint32_t state = EntryParent(idx, city);
    const uint32_t country = EntryParent(idx, state);
    const uint32_t region = EntryParent(idx, country);
    if (!RegionFilterAccepts(f, region) || !CountryFilterAccepts(f, country) ||
        !StateFilterAccepts(f, state) || !CityFilterAccepts(f, city))
      continue;
    if (ranked)
      kept[size_t(i)] = 1;
    else
      result.rows.push_back(airport);
    if (progress && i % 50 == 0) progress(Format("(%d of %d)", i, result.tableCount));
  }
  // The list keeps its rows sorted by airport name as they are inserted;
  // the name order worked out at open gives that order without a sort.
  if (ranked) {
    for (uint32_t pos : index.order.byName)
      if (kept[pos]) result.rows.push_back(TableElement(table, int32_t(pos)));
  } else {
    SortResultRows(idx, result.rows, 0, true);
  }
  result.countText = AirportCountText(int32_t(result.rows.size()), result.tableCount);
  return result;
}

AirportRowCells ReadAirportRow(const FacilityIndex& index, uint32_t airport) {
  const MappedFile* idx = index.indexFile.get();
  const uint32_t city = EntryParent(idx, airport);
  const uint32_t state = EntryParent(idx, city);
  const uint32_t country = EntryParent(idx, state);
  const uint32_t region = EntryParent(idx, country);
  return {EntryName(idx, airport), AirportIdentText(idx, airport), EntryName(idx, city),
          EntryName(idx, state),   EntryName(idx, country),          EntryName(idx, region)};
}

const char* AirportRowCell(const FacilityIndex& index, uint32_t airport, int column) {
  const MappedFile* idx = index.indexFile.get();
  switch (column) {
    case 0: return EntryName(idx, airport);
    case 1: return AirportIdentText(idx, airport);
    default: break;
  }
  uint32_t at = airport;
  for (int c = 2; c <= column && c <= 5; ++c) at = EntryParent(idx, at);
  return column >= 2 && column <= 5 ? EntryName(idx, at) : "";
}

const char* FilterProgressText(FilterLevel level) {
  static const char* const kTexts[] = {"Loading regions", "Loading countries", "Loading states",
                                       "Loading cities"};
  return kTexts[int(level)];
}

std::optional<FilterListContents> FillFilterList(const FacilityIndex& index, FilterLevel level,
                                                 const FilterSelection& above) {
  static const char* const kSummaries[] = {"There are %d regions", "There are %d countries/regions",
                                           "There are %d states/provinces", "There are %d cities"};
  const MappedFile* str = index.strIndex.get();
  const MappedFile* idx = index.indexFile.get();
  const IndexTable kind = IndexTable(int(level));
  const int32_t count = str && idx ? TableCount(str, kind) : -1;
  const uint8_t* table = count >= 0 ? TableStart(str, kind) : nullptr;
  if (count < 0 || !table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  FilterListContents list;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = TableElement(table, i);
    bool pass = true;
    switch (level) {
      case FilterLevel::Region: break;
      case FilterLevel::Country: pass = RegionFilterAccepts(above, EntryParent(idx, entry)); break;
      case FilterLevel::State: {
        const uint32_t country = EntryParent(idx, entry);
        pass = RegionFilterAccepts(above, EntryParent(idx, country)) && CountryFilterAccepts(above, country);
        break;
      }
      case FilterLevel::City: {
        const uint32_t state = EntryParent(idx, entry);
        const uint32_t country = EntryParent(idx, state);
        pass = RegionFilterAccepts(above, EntryParent(idx, country)) && CountryFilterAccepts(above, country) &&
               StateFilterAccepts(above, state);
        break;
      }
    }
    if (pass) list.items.push_back(entry);
  }
  list.summary = Format(kSummaries[int(level)], int32_t(list.items.size()), 0);
  return list;
}

FilterSelection FilterAncestors(const FacilityIndex& index, FilterLevel level, uint32_t entry) {
  FilterSelection up;
  const MappedFile* idx = index.indexFile.get();
  if (!idx || entry == kAnyEntry) return up;
  uint32_t at = entry;
  if (level == FilterLevel::City) at = up.state = EntryParent(idx, at);
  if (level >= FilterLevel::State) at = up.country = EntryParent(idx, at);
  if (level >= FilterLevel::Country) up.region = EntryParent(idx, at);
  return up;
}

int CompareResultRows(const MappedFile* indexFile, uint32_t a, uint32_t b, int column, bool ascending) {
  int r = 0;
  if (column == 0)
    r = CompareEntryNames(indexFile, a, b);
  else if (column == 1)
    r = CompareEntryIdents(indexFile, a, b);
  return ascending ? r : -r;
}

void SortResultRows(const MappedFile* indexFile, std::vector<uint32_t>& rows, int column, bool ascending) {
  if (column != 0 && column != 1) return;  // every pair compares equal: a stable sort changes nothing
  std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
    return CompareResultRows(indexFile, a, b, column, ascending) < 0;
  });
}

void SortResultRows(const FacilityIndex& index, std::vector<uint32_t>& rows, int column, bool ascending) {
  if (column != 0 && column != 1) return;
  const auto& ranks = index.order.ranks;
  std::vector<std::pair<uint32_t, uint32_t>> keyed;  // (rank, entry)
  keyed.reserve(rows.size());
  for (uint32_t row : rows) {
    const auto it = ranks.find(row);
    const uint32_t rank = it == ranks.end() ? AirportOrder::kNoIdent
                                            : (column == 0 ? it->second.first : it->second.second);
    // A row without a rank (no identifier, or a pair opened without ranks)
    // compares equal to every row, which only the row comparison can honour.
    if (rank == AirportOrder::kNoIdent) {
      SortResultRows(index.indexFile.get(), rows, column, ascending);
      return;
    }
    keyed.emplace_back(rank, row);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
    return ascending ? a.first < b.first : a.first > b.first;
  });
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
}

bool ResultOrdering::ColumnClick(int column, size_t rowCount) {
  if (rowCount == 0) return false;
  sortAscending_ = column != sortColumn_ ? true : !sortAscending_;
  sortColumn_ = column;
  return true;
}

}  // namespace wexo
