#include "index/airport_search.h"

#include <algorithm>
#include <cstdio>

#include "index/airport_order.h"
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

bool AirportInFilters(const MappedFile* idx, const FilterSelection& f, uint32_t airport) {
  if (f.region == kAnyEntry && f.country == kAnyEntry && f.state == kAnyEntry && f.city == kAnyEntry) return true;
  const uint32_t city = EntryParent(idx, airport);
  if (!CityFilterAccepts(f, city)) return false;
  if (f.state == kAnyEntry && f.country == kAnyEntry && f.region == kAnyEntry) return true;
  const uint32_t state = EntryParent(idx, city);
  if (!StateFilterAccepts(f, state)) return false;
  if (f.country == kAnyEntry && f.region == kAnyEntry) return true;
  const uint32_t country = EntryParent(idx, state);
  return CountryFilterAccepts(f, country) && RegionFilterAccepts(f, EntryParent(idx, country));
}

std::string AirportCountText(int32_t kept, int32_t tableCount) {
  if (tableCount < 0) return "(No airports found)";
  if (kept == tableCount) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "(%d %s found)", tableCount, tableCount == 1 ? "airport" : "airports");
    return buf;
  }
  return Format("(%d of %d airports found)", kept, tableCount);
}

AirportSearchResult SearchAirportsLinear(const FacilityIndex& index, const AirportQuery& query,
                                         const SearchProgress& progress) {
  AirportSearchResult result;
  const MappedFile* str = index.strIndex.get();
  const MappedFile* idx = index.indexFile.get();
  result.tableCount = str && idx ? AirportCount(str) : -1;
  if (result.tableCount < 0) {
    result.countText = AirportCountText(0, -1);
    return result;
  }
  const uint8_t* table = AirportTable(str);
  const FilterSelection& f = query.filters;
  for (int32_t i = 0; i < result.tableCount; ++i) {
    const uint32_t airport = TableElement(table, i);
    if (!query.name.empty() && !StartsWithNoCase(EntryName(idx, airport), query.name)) continue;
    if (!query.id.empty() && !StartsWithNoCase(AirportIdentText(idx, airport), query.id)) continue;
    if (!AirportInFilters(idx, f, airport)) continue;
    result.rows.push_back(airport);
    if (progress && i % 50 == 0) progress(Format("(%d of %d)", i, result.tableCount));
  }
  // The list keeps its rows sorted by airport name as they are inserted.
  SortResultRows(idx, result.rows, 0, true);
  result.countText = AirportCountText(int32_t(result.rows.size()), result.tableCount);
  return result;
}

namespace {

// The slice of `order` whose texts begin with `prefix` without regard to
// case: the texts ascend under the same folding, so they stand together.
template <typename TextOf>
std::pair<size_t, size_t> PrefixRange(const std::vector<uint32_t>& order, const std::string& prefix,
                                      const TextOf& textOf) {
  // No text holds a zero, so a prefix with one matches none.
  if (prefix.find('\0') != std::string::npos) return {0, 0};
  auto comparePrefix = [&](uint32_t entry) {
    const auto* t = reinterpret_cast<const unsigned char*>(textOf(entry));
    for (size_t j = 0; j < prefix.size(); ++j) {
      // A text that ends first meets its zero here, below every prefix byte.
      const unsigned char a = FoldByte(t[j]), b = FoldByte(static_cast<unsigned char>(prefix[j]));
      if (a != b) return a < b ? -1 : 1;
    }
    return 0;
  };
  const auto begin = std::partition_point(order.begin(), order.end(), [&](uint32_t e) { return comparePrefix(e) < 0; });
  const auto end = std::partition_point(begin, order.end(), [&](uint32_t e) { return comparePrefix(e) == 0; });
  return {size_t(begin - order.begin()), size_t(end - order.begin())};
}

// Puts airports found by identifier into the name order of the list: by
// name, equal names as they stand in the index's name order.
void OrderByName(const FacilityIndex& index, std::vector<uint32_t>& rows) {
  const MappedFile* idx = index.indexFile.get();
  struct Keyed {
    TextKey text;
    uint32_t airport;
  };
  std::vector<Keyed> keyed(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) keyed[i] = {TextKeyOf(EntryName(idx, rows[i])), rows[i]};
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return !(a.text == b.text) ? a.text < b.text : a.airport < b.airport;
  });
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].airport;
  auto nameLess = [&](uint32_t a, uint32_t b) { return CompareNoCase(EntryName(idx, a), EntryName(idx, b)) < 0; };
  const std::vector<uint32_t>& byName = index.order().byName();
  for (size_t begin = 0; begin < rows.size();) {
    size_t end = begin + 1;
    while (end < rows.size() && keyed[end].text == keyed[begin].text) ++end;
    if (end - begin > 1) {
      // Equal keys: the rest of the names decides, then the index's order.
      if (!keyed[begin].text.settled())
        std::stable_sort(rows.begin() + ptrdiff_t(begin), rows.begin() + ptrdiff_t(end), nameLess);
      for (size_t g = begin; g < end;) {
        size_t h = g + 1;
        while (h < end && !nameLess(rows[g], rows[h])) ++h;
        if (h - g > 1) {
          // Sorted by offset still, as the stable sorts kept them.
          std::vector<uint32_t> group(rows.begin() + ptrdiff_t(g), rows.begin() + ptrdiff_t(h));
          std::sort(group.begin(), group.end());
          const auto run = std::equal_range(byName.begin(), byName.end(), rows[g], nameLess);
          size_t out = g;
          for (auto it = run.first; it != run.second && out < h; ++it)
            if (std::binary_search(group.begin(), group.end(), *it)) rows[out++] = *it;
        }
        g = h;
      }
    }
    begin = end;
  }
}

}  // namespace

AirportSearchResult SearchAirports(const FacilityIndex& index, const AirportQuery& query,
                                   const SearchProgress& progress) {
  const int32_t tableCount = index.isOpen() ? AirportCount(index.strIndex.get()) : -1;
  // Progress is told in table order, which only the walk over the table
  // has; the loader's first fill is the one caller that asks for it.
  if (progress || tableCount < 0 || index.order().size() != size_t(tableCount))
    return SearchAirportsLinear(index, query, progress);

  AirportSearchResult result;
  result.tableCount = tableCount;
  const MappedFile* idx = index.indexFile.get();
  const AirportOrder& order = index.order();
  auto inFilters = [&](uint32_t airport) { return AirportInFilters(idx, query.filters, airport); };
  auto nameOf = [&](uint32_t airport) { return EntryName(idx, airport); };
  auto identOf = [&](uint32_t airport) { return AirportIdentText(idx, airport); };

  std::pair<size_t, size_t> names{0, order.byName().size()};
  if (!query.name.empty()) names = PrefixRange(order.byName(), query.name, nameOf);
  std::pair<size_t, size_t> idents{0, order.byIdent().size()};
  if (!query.id.empty()) idents = PrefixRange(order.byIdent(), query.id, identOf);

  if (!query.id.empty() && idents.second - idents.first < names.second - names.first) {
    for (size_t i = idents.first; i < idents.second; ++i) {
      const uint32_t airport = order.byIdent()[i];
      if (!query.name.empty() && !StartsWithNoCase(nameOf(airport), query.name)) continue;
      if (inFilters(airport)) result.rows.push_back(airport);
    }
    OrderByName(index, result.rows);
  } else {
    for (size_t i = names.first; i < names.second; ++i) {
      const uint32_t airport = order.byName()[i];
      if (!query.id.empty() && !StartsWithNoCase(identOf(airport), query.id)) continue;
      if (inFilters(airport)) result.rows.push_back(airport);
    }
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
          EntryName(idx, state),   EntryName(idx, country),        EntryName(idx, region)};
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
  static const char* const kTexts[] = {"Loading regions", "Loading countries", "Loading states", "Loading cities"};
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
  std::stable_sort(rows.begin(), rows.end(),
                   [&](uint32_t a, uint32_t b) { return CompareResultRows(indexFile, a, b, column, ascending) < 0; });
}

namespace {

// Stable LSD radix sort of rows by a 32-bit key, 16 bits a pass.
void SortByKey(std::vector<uint32_t>& rows, std::vector<uint32_t>& keys, uint32_t maxKey) {
  std::vector<uint32_t> rowsOut(rows.size()), keysOut(keys.size());
  std::vector<uint32_t> counts(1u << 16);
  for (int shift = 0; shift < 32 && (shift == 0 || (maxKey >> shift) != 0); shift += 16) {
    std::fill(counts.begin(), counts.end(), 0);
    for (uint32_t k : keys) ++counts[(k >> shift) & 0xFFFF];
    uint32_t sum = 0;
    for (uint32_t& c : counts) {
      const uint32_t here = c;
      c = sum;
      sum += here;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      const uint32_t at = counts[(keys[i] >> shift) & 0xFFFF]++;
      rowsOut[at] = rows[i];
      keysOut[at] = keys[i];
    }
    rows.swap(rowsOut);
    keys.swap(keysOut);
  }
}

// Where the name changes along `rows`, and whether the rows never go down
// (ascending) or never go up (descending) by name: one pass over neighbours.
struct NameRuns {
  std::vector<size_t> starts;  // the first row of every run of equal names
  bool ascending = true;
  bool descending = true;
};

NameRuns FindNameRuns(const MappedFile* idx, const std::vector<uint32_t>& rows) {
  NameRuns runs;
  if (!rows.empty()) runs.starts.push_back(0);
  for (size_t i = 1; i < rows.size() && (runs.ascending || runs.descending); ++i) {
    const int c = CompareEntryNames(idx, rows[i - 1], rows[i]);
    if (c == 0) continue;
    runs.starts.push_back(i);
    if (c > 0) runs.ascending = false;
    if (c < 0) runs.descending = false;
  }
  return runs;
}

}  // namespace

void SortResultRows(const FacilityIndex& index, std::vector<uint32_t>& rows, int column, bool ascending) {
  if (column != 0 && column != 1) return;
  const MappedFile* idx = index.indexFile.get();
  if (column == 0) {
    // The rows of a search stand in name order already, and a heading click
    // flips them: both are a walk over neighbours. Runs of equal names keep
    // their present order either way.
    const NameRuns runs = FindNameRuns(idx, rows);
    if (ascending ? runs.ascending : runs.descending) return;
    if (ascending ? runs.descending : runs.ascending) {
      std::vector<uint32_t> flipped;
      flipped.reserve(rows.size());
      for (size_t r = runs.starts.size(), end = rows.size(); r-- > 0;) {
        flipped.insert(flipped.end(), rows.begin() + ptrdiff_t(runs.starts[r]), rows.begin() + ptrdiff_t(end));
        end = runs.starts[r];
      }
      rows.swap(flipped);
      return;
    }
    SortResultRows(idx, rows, column, ascending);
    return;
  }
  std::vector<uint32_t> keys;
  // A row without an identifier compares equal to every row, which only the
  // row comparison can honour.
  if (!index.order().IdentRanks(rows, keys)) {
    SortResultRows(idx, rows, column, ascending);
    return;
  }
  uint32_t maxKey = 0;
  for (uint32_t k : keys) maxKey = std::max(maxKey, k);
  if (!ascending)
    for (uint32_t& k : keys) k = maxKey - k;
  SortByKey(rows, keys, maxKey);
}

bool ResultOrdering::ColumnClick(int column, size_t rowCount) {
  if (rowCount == 0) return false;
  m_sortAscending = column != m_sortColumn ? true : !m_sortAscending;
  m_sortColumn = column;
  return true;
}

}  // namespace wexo
