#include "index/airport_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "index/airport_order.h"
#include "index/folded_names.h"
#include "index/prefix_range.h"
#include "platform/case_fold.h"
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

bool FiltersAllAny(const FilterSelection& f) {
  return f.region == kAnyEntry && f.country == kAnyEntry && f.state == kAnyEntry && f.city == kAnyEntry;
}

bool AirportInFilters(const MappedFile* idx, const FilterSelection& f, uint32_t airport) {
  if (FiltersAllAny(f)) return true;
  const uint32_t city = EntryParent(idx, airport);
  if (!CityFilterAccepts(f, city)) return false;
  if (f.state == kAnyEntry && f.country == kAnyEntry && f.region == kAnyEntry) return true;
  const uint32_t state = EntryParent(idx, city);
  if (!StateFilterAccepts(f, state)) return false;
  if (f.country == kAnyEntry && f.region == kAnyEntry) return true;
  const uint32_t country = EntryParent(idx, state);
  return CountryFilterAccepts(f, country) && RegionFilterAccepts(f, EntryParent(idx, country));
}

std::vector<std::string> SplitIdentList(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  auto separates = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  while (i < text.size()) {
    while (i < text.size() && separates(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !separates(text[i])) ++i;
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

bool IdentMatchesAny(const char* ident, const std::vector<std::string>& prefixes) {
  if (prefixes.empty()) return true;
  for (const std::string& p : prefixes)
    if (StartsWithNoCase(ident, p)) return true;
  return false;
}

std::string SearchProgressText(int32_t position, int32_t tableCount) {
  return Format("(%d of %d)", position, tableCount);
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
  const std::string folded = SearchFoldText(query.name);
  const std::vector<std::string> idents = SplitIdentList(query.id);
  for (int32_t i = 0; i < result.tableCount; ++i) {
    const uint32_t airport = TableElement(table, i);
    if (!folded.empty() && !SearchStartsWith(EntryName(idx, airport), folded, kMaxNameBytes)) continue;
    if (!IdentMatchesAny(AirportIdentText(idx, airport), idents)) continue;
    if (!AirportInFilters(idx, f, airport)) continue;
    result.rows.push_back(airport);
    if (progress && i % 50 == 0) progress(SearchProgressText(i, result.tableCount));
  }
  // The list keeps its rows sorted by airport name as they are inserted.
  SortRowsByComparison(idx, result.rows, 0, true);
  result.countText = AirportCountText(int32_t(result.rows.size()), result.tableCount);
  return result;
}

namespace {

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

// A range of city numbers (AirportOrder::cities()).
struct CityRange {
  uint32_t begin, end;
};

// The cities of the order that pass the four filters. Each chosen entry's
// cities are consecutive: those whose chain up to that entry's level matches
// the entry's own chain, found by halving. The chosen entry's parents are
// read only inside the file: a value that is no entry of its kind then
// matches no city, as it matches no airport's chain.
CityRange FilterCities(const FacilityIndex& index, const FilterSelection& f) {
  const MappedFile* idx = index.indexFile.get();
  const uint64_t size = MappedFileSize(idx);
  const std::vector<uint32_t>& cities = index.order().cities();
  auto parentOf = [&](uint32_t entry) {
    return uint64_t(entry) + index_entry::kParentOffset + 4 <= size ? EntryParent(idx, entry) : 0;
  };
  // A city's chain, region first.
  auto chainOf = [&](uint32_t city, uint32_t(&chain)[4]) {
    chain[3] = city;
    chain[2] = EntryParent(idx, city);
    chain[1] = EntryParent(idx, chain[2]);
    chain[0] = EntryParent(idx, chain[1]);
  };
  CityRange range{0, uint32_t(cities.size())};
  const uint32_t chosen[4] = {f.region, f.country, f.state, f.city};
  for (int level = 0; level < 4 && range.begin < range.end; ++level) {
    if (chosen[level] == kAnyEntry) continue;
    // The chosen entry's chain: itself and the parents above it.
    uint32_t want[4] = {};
    want[level] = chosen[level];
    for (int up = level; up > 0; --up) want[up - 1] = parentOf(want[up]);
    auto compare = [&](uint32_t city) {
      uint32_t chain[4];
      chainOf(city, chain);
      for (int k = 0; k <= level; ++k)
        if (chain[k] != want[k]) return chain[k] < want[k] ? -1 : 1;
      return 0;
    };
    const auto first = cities.begin() + range.begin, last = cities.begin() + range.end;
    const auto lo = std::partition_point(first, last, [&](uint32_t c) { return compare(c) < 0; });
    const auto hi = std::partition_point(lo, last, [&](uint32_t c) { return compare(c) == 0; });
    range = {uint32_t(lo - cities.begin()), uint32_t(hi - cities.begin())};
  }
  return range;
}

// An ID prefix whose airports are fewer than the name range over this
// ratio is answered from its own range and sorted by name; more are marked
// and picked up along the name range.
constexpr size_t kNameWalkPerIdentHit = 32;

}  // namespace

AirportSearchResult SearchAirports(const FacilityIndex& index, const AirportQuery& query) {
  const int32_t tableCount = index.isOpen() ? AirportCount(index.strIndex.get()) : -1;
  // Without an open pair, or with orders not worked out for it, the walk
  // gives the same answer.
  if (tableCount < 0 || index.order().size() != size_t(tableCount)) return SearchAirportsLinear(index, query);

  AirportSearchResult result;
  result.tableCount = tableCount;
  const MappedFile* idx = index.indexFile.get();
  const AirportOrder& order = index.order();
  const std::vector<uint32_t>& byName = order.byName();
  auto nameOf = [&](uint32_t airport) { return EntryName(idx, airport); };

  // Every filter on "any" reads nothing; else an airport passes when its
  // city number lies in `cities`.
  const bool filtered = !FiltersAllAny(query.filters);
  const CityRange cities = filtered ? FilterCities(index, query.filters) : CityRange{0, 0};
  const uint32_t cityWidth = cities.end - cities.begin;
  auto inCities = [&](size_t nameSlot) { return order.CityNumberAt(nameSlot) - cities.begin < cityWidth; };

  // The name slots the name leaves: a slice of the name order and the few
  // names only the folding finds.
  const std::string folded = SearchFoldText(query.name);
  FoldedSlots names;
  names.end = byName.size();
  if (!folded.empty()) {
    const std::vector<uint32_t>& foldedNames = order.foldedNames();
    names = FoldedPrefixSlots(
        byName.size(), folded, [&](size_t i) { return nameOf(byName[i]); }, foldedNames.size(),
        [&](size_t k) { return foldedNames[k]; });
  }
  if (filtered && cityWidth == 0) names = {};

  const std::vector<std::string> idents = SplitIdentList(query.id);
  if (idents.empty()) {
    if (!filtered && names.extra.empty()) {
      result.rows.assign(byName.begin() + ptrdiff_t(names.begin), byName.begin() + ptrdiff_t(names.end));
    } else {
      names.ForEach([&](size_t i) {
        if (!filtered || inCities(i)) result.rows.push_back(byName[i]);
      });
    }
  } else if (names.size() > 0) {
    auto identAt = [&](size_t i) { return order.IdentOrderAirport(i); };
    // One slice of the identifier order per prefix; slices may overlap
    // ("K KSEA"), and each airport is a row once.
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t hits = 0;
    for (const std::string& id : idents) {
      ranges.push_back(
          PrefixRange(order.identCount(), id, [&](size_t i) { return AirportIdentText(idx, identAt(i)); }));
      hits += ranges.back().second - ranges.back().first;
    }
    const size_t walk = names.size();
    if (hits * kNameWalkPerIdentHit < walk) {
      // Overlapping slices are the one way to meet an airport twice.
      std::optional<AirportMarks> seen;
      if (ranges.size() > 1) seen.emplace(order);
      for (const auto& [lo, hi] : ranges)
        for (size_t i = lo; i < hi; ++i) {
          const uint32_t airport = identAt(i);
          if (seen && !seen->Mark(airport)) continue;
          if (!folded.empty() && !SearchStartsWith(nameOf(airport), folded, kMaxNameBytes)) continue;
          if (AirportInFilters(idx, query.filters, airport)) result.rows.push_back(airport);
        }
      OrderByName(index, result.rows);
    } else if (hits > 0) {
      AirportMarks marks(order);
      for (const auto& [lo, hi] : ranges)
        for (size_t i = lo; i < hi; ++i) marks.Mark(identAt(i));
      names.ForEach([&](size_t i) {
        if (marks.Marked(byName[i]) && (!filtered || inCities(i))) result.rows.push_back(byName[i]);
      });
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

void SortRowsByComparison(const MappedFile* indexFile, std::vector<uint32_t>& rows, int column, bool ascending) {
  if (column != 0 && column != 1) return;  // every pair compares equal: a stable sort changes nothing
  auto less = [&](uint32_t a, uint32_t b) { return CompareResultRows(indexFile, a, b, column, ascending) < 0; };
  if (column == 0) {
    std::stable_sort(rows.begin(), rows.end(), less);
    return;
  }
  if (!indexFile || !indexFile->view) return;
  // A row without an identifier compares equal to every row: a stable sort
  // keeps it in its present order against each of them, so it stays where
  // it stands and no row passes it. The rows between two such rows, each of
  // them with an identifier, are then ordered among themselves. (Handing
  // such a comparison to one sort of all the rows would leave an order that
  // depends on how that sort happens to go about it.)
  for (auto begin = rows.begin(); begin != rows.end();) {
    auto end = std::find_if(begin, rows.end(), [&](uint32_t r) { return EntryIdent(indexFile, r) == 0; });
    std::stable_sort(begin, end, less);
    begin = end == rows.end() ? end : end + 1;
  }
}

namespace {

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

// Rows fewer than the identifier order over this ratio are sorted by their
// identifiers' keys; more are marked and picked up along the order.
constexpr size_t kIdentWalkPerRow = 32;

// Few rows by identifier: a sort on the identifiers' first sixteen bytes,
// then the whole texts, then the present order. False (rows unchanged) when
// a row has no identifier.
bool SortByIdentKeys(const MappedFile* idx, std::vector<uint32_t>& rows, bool ascending) {
  struct Keyed {
    TextKey text;
    uint32_t at;  // present position
  };
  std::vector<Keyed> keyed(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    if (EntryIdent(idx, rows[i]) == 0) return false;
    keyed[i] = {TextKeyOf(AirportIdentText(idx, rows[i])), uint32_t(i)};
  }
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    int c = a.text == b.text ? 0 : a.text < b.text ? -1 : 1;
    if (c == 0 && !a.text.settled())
      c = CompareNoCase(AirportIdentText(idx, rows[a.at]), AirportIdentText(idx, rows[b.at]));
    if (c != 0) return ascending ? c < 0 : c > 0;
    return a.at < b.at;
  });
  std::vector<uint32_t> sorted(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) sorted[i] = rows[keyed[i].at];
  rows.swap(sorted);
  return true;
}

// Puts each run of rows with equal identifiers, [begin, end) of `sorted`,
// back into the rows' present order, as a stable sort leaves them.
void KeepPresentOrder(const AirportOrder& order, const std::vector<uint32_t>& rows, std::vector<uint32_t>& sorted,
                      const std::vector<std::pair<size_t, size_t>>& runs) {
  AirportMarks inRuns(order);
  for (const auto& [begin, end] : runs)
    for (size_t k = begin; k < end; ++k) inRuns.Mark(sorted[k]);
  std::vector<uint64_t> where;  // offset << 32 | present position
  for (size_t p = 0; p < rows.size(); ++p)
    if (inRuns.Marked(rows[p])) where.push_back(uint64_t(rows[p]) << 32 | p);
  std::sort(where.begin(), where.end());
  std::vector<uint64_t> run;  // present position << 32 | offset
  for (const auto& [begin, end] : runs) {
    run.clear();
    for (size_t k = begin; k < end; ++k) {
      const auto at = std::lower_bound(where.begin(), where.end(), uint64_t(sorted[k]) << 32);
      run.push_back(uint64_t(uint32_t(*at)) << 32 | sorted[k]);
    }
    std::sort(run.begin(), run.end());
    for (size_t k = begin; k < end; ++k) sorted[k] = uint32_t(run[k - begin]);
  }
}

// Orders rows (distinct airports of the index, each with an identifier)
// by identifier through the order worked out at open, as the stable sort
// with CompareResultRows would. False (rows unchanged) when it cannot.
bool OrderStretchByIdent(const FacilityIndex& index, std::vector<uint32_t>& rows, bool ascending) {
  const AirportOrder& order = index.order();
  const size_t identCount = order.identCount();
  if (rows.size() == order.size() && identCount == order.size() && !order.HasSharedIdents()) {
    // Every airport, each with an identifier of its own: the order itself
    // (no flags are set in it).
    for (size_t i = 0; i < identCount; ++i) rows[i] = order.IdentOrderAirport(i);
    if (!ascending) std::reverse(rows.begin(), rows.end());
    return true;
  }
  if (rows.size() * kIdentWalkPerRow < identCount) return SortByIdentKeys(index.indexFile.get(), rows, ascending);

  AirportMarks marks(order);
  for (uint32_t r : rows)
    if (!marks.Mark(r)) return false;
  std::vector<uint32_t> sorted;
  sorted.reserve(rows.size());
  // Runs of equal identifiers with two rows or more, in `sorted`.
  std::vector<std::pair<size_t, size_t>> runs;
  if (!order.HasSharedIdents()) {
    for (size_t k = 0; k < identCount; ++k) {
      const uint32_t airport = order.IdentOrderAirport(ascending ? k : identCount - 1 - k);
      if (marks.Marked(airport)) sorted.push_back(airport);
    }
  } else {
    size_t runStart = 0;
    for (size_t k = 0; k < identCount; ++k) {
      const size_t i = ascending ? k : identCount - 1 - k;
      // Walking down, a run goes on while the one above shares its
      // identifier.
      if (k == 0 || !order.SharesIdentWithPrevious(ascending ? i : i + 1)) {
        if (sorted.size() - runStart > 1) runs.emplace_back(runStart, sorted.size());
        runStart = sorted.size();
      }
      const uint32_t airport = order.IdentOrderAirport(i);
      if (marks.Marked(airport)) sorted.push_back(airport);
    }
    if (sorted.size() - runStart > 1) runs.emplace_back(runStart, sorted.size());
  }
  // Rows missing from the walk have no identifier.
  if (sorted.size() != rows.size()) return false;
  if (!runs.empty()) KeepPresentOrder(order, rows, sorted, runs);
  rows.swap(sorted);
  return true;
}

// Every airport, in the name order, by identifier: the identifier order
// itself, its airports dealt out to their stretches of the name order
// (the airports without one stay in their slots). Descending, each run of
// equal identifiers keeps the name order.
template <bool kStretches>
void DealIdentOrder(const AirportOrder& order, std::vector<uint32_t>& rows, bool ascending) {
  const std::vector<uint32_t>& identless = order.identlessSlots();
  // Where the next airport of each stretch goes.
  std::vector<uint32_t*> next(identless.size() + 1, rows.data());
  for (size_t k = 0; k < identless.size(); ++k) next[k + 1] = rows.data() + identless[k] + 1;
  uint32_t** const cursor = next.data();
  auto deal = [&](size_t i) {
    const uint32_t airport = order.IdentOrderAirport(i);
    if constexpr (kStretches)
      *cursor[order.IdentStretch(i)]++ = airport;
    else
      *cursor[0]++ = airport;
  };
  const size_t identCount = order.identCount();
  // Without stretches, or in long runs of one (the copies of a name lie
  // side by side in both orders), a run is one copy: a vector store per
  // four airports, where an airport at a time stores it and its cursor.
  const std::vector<uint32_t>& runEnds = order.identStretchRunEnds();
  if ((!kStretches || !runEnds.empty()) && (ascending || !order.HasSharedIdents())) {
    const size_t runs = kStretches ? runEnds.size() : 1;
    auto runEnd = [&](size_t r) { return kStretches ? size_t(runEnds[r]) : identCount; };
    // Walking down, each run goes reversed to its stretch, runs from the last.
    for (size_t k = 0; k < runs; ++k) {
      const size_t r = ascending ? k : runs - 1 - k;
      const size_t begin = r == 0 ? 0 : runEnd(r - 1), end = runEnd(r);
      uint32_t*& at = cursor[kStretches ? order.IdentStretch(begin) : 0];
      if (ascending)
        order.CopyIdentOrder(begin, end, at);
      else
        order.CopyIdentOrderReversed(begin, end, at);
      at += end - begin;
    }
    return;
  }
  if (ascending) {
    for (size_t i = 0; i < identCount; ++i) deal(i);
    return;
  }
  if (!order.HasSharedIdents()) {
    for (size_t i = identCount; i-- > 0;) deal(i);
    return;
  }
  if constexpr (!kStretches) {
    // The whole order reversed, then each run of equal identifiers turned
    // back to name order where it landed.
    uint32_t* const out = rows.data();
    order.CopyIdentOrderReversed(0, identCount, out);
    for (size_t i = 1; i < identCount; ++i) {
      if (!order.SharesIdentWithPrevious(i)) continue;
      const size_t first = i - 1;
      while (i + 1 < identCount && order.SharesIdentWithPrevious(i + 1)) ++i;
      // Most runs are two airports.
      if (i == first + 1)
        std::swap(out[identCount - 1 - i], out[identCount - 1 - first]);
      else
        std::reverse(out + (identCount - 1 - i), out + (identCount - first));
    }
    return;
  }
  // The runs of equal identifiers from the last, each dealt from its first.
  for (size_t end = identCount; end > 0;) {
    size_t begin = end - 1;
    while (begin > 0 && order.SharesIdentWithPrevious(begin)) --begin;
    for (size_t i = begin; i < end; ++i) deal(i);
    end = begin;
  }
}

bool OrderNameOrderByIdent(const AirportOrder& order, std::vector<uint32_t>& rows, bool ascending) {
  if (order.identlessSlots().empty()) {
    DealIdentOrder<false>(order, rows, ascending);
    return true;
  }
  // False (rows unchanged) when the stretches are not known.
  if (!order.HasIdentStretches()) return false;
  DealIdentOrder<true>(order, rows, ascending);
  return true;
}

// Orders rows (distinct airports of the index) by identifier as
// SortResultRows with the row comparison would: rows without an
// identifier stay where they stand and the stretches between them are
// ordered one by one. False (rows unchanged) when the order cannot.
bool OrderByIdent(const FacilityIndex& index, std::vector<uint32_t>& rows, bool ascending) {
  const AirportOrder& order = index.order();
  const int32_t tableCount = AirportCount(index.strIndex.get());
  if (tableCount < 0 || order.size() != size_t(tableCount)) return false;
  const std::vector<uint32_t>& byName = order.byName();
  // Every airport as a search lists it (a Backspace to an empty field, a
  // click on "ID" after it): the order worked out at open, in one pass,
  // however the identifiers are shared or missing.
  if (!rows.empty() && rows.size() == byName.size() &&
      std::memcmp(rows.data(), byName.data(), rows.size() * sizeof(uint32_t)) == 0)
    return OrderNameOrderByIdent(order, rows, ascending);
  if (order.identlessSlots().empty()) return OrderStretchByIdent(index, rows, ascending);

  AirportMarks identless(order);
  for (uint32_t slot : order.identlessSlots()) identless.Mark(byName[slot]);
  std::vector<uint32_t> ordered(rows), stretch;
  for (size_t begin = 0; begin < ordered.size();) {
    size_t end = begin;
    while (end < ordered.size() && !identless.Holds(ordered[end])) ++end;
    if (end - begin > 1) {
      stretch.assign(ordered.begin() + ptrdiff_t(begin), ordered.begin() + ptrdiff_t(end));
      if (!OrderStretchByIdent(index, stretch, ascending)) return false;
      std::copy(stretch.begin(), stretch.end(), ordered.begin() + ptrdiff_t(begin));
    }
    begin = end + 1;
  }
  rows.swap(ordered);
  return true;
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
    SortRowsByComparison(idx, rows, column, ascending);
    return;
  }
  if (!OrderByIdent(index, rows, ascending)) SortRowsByComparison(idx, rows, column, ascending);
}

bool ResultOrdering::ColumnClick(int column, size_t rowCount) {
  if (rowCount == 0) return false;
  m_sortAscending = column != m_sortColumn ? true : !m_sortAscending;
  m_sortColumn = column;
  return true;
}

}  // namespace wexo
