#pragma once
// The airport search behind the results list, the four filter lists with
// their cascade, and the ordering of result rows: plain functions over an
// open index pair. The window reads its widgets, calls these and writes the
// results back.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/facility_index.h"

namespace wexo {

// The data of a filter list's summary item: "any".
inline constexpr uint32_t kAnyEntry = 0xFFFFFFFFu;

// The entries chosen in the four filter lists (kAnyEntry for the summary item
// or no selection).
struct FilterSelection {
  uint32_t region = kAnyEntry;
  uint32_t country = kAnyEntry;
  uint32_t state = kAnyEntry;
  uint32_t city = kAnyEntry;
};

// Each accepts when its list is on "any" or on exactly the value given.
bool RegionFilterAccepts(const FilterSelection& s, uint32_t regionOffset);
bool CountryFilterAccepts(const FilterSelection& s, uint32_t countryOffset);
bool StateFilterAccepts(const FilterSelection& s, uint32_t stateOffset);
bool CityFilterAccepts(const FilterSelection& s, uint32_t cityOffset);

// True when every list is on "any": nothing of an airport need be read.
bool FiltersAllAny(const FilterSelection& s);
// True when the airport's city, state, country and region pass the four
// filters; the parent chain is read only as far as a filter asks.
bool AirportInFilters(const MappedFile* indexFile, const FilterSelection& s, uint32_t airportOffset);

struct AirportQuery {
  // Prefix of the airport name, Windows-1252, matched by case and accent
  // (SearchFold); empty: any.
  std::string name;
  // Prefixes of the identifier, separated by blanks or commas (SplitIdentList),
  // without regard to case; an airport matching any of them passes. Empty:
  // any.
  std::string id;
  FilterSelection filters;
};

// The identifier prefixes of an ID text: "KSEA KBFI, KPAE" holds three.
// Split at blanks and commas; empty pieces are dropped.
std::vector<std::string> SplitIdentList(std::string_view text);
// True when `ident` begins with one of `prefixes` without regard to case
// (no prefixes: every identifier).
bool IdentMatchesAny(const char* ident, const std::vector<std::string>& prefixes);

struct AirportSearchResult {
  // INDEX_FILE offsets of the kept airports, ascending by name without regard
  // to case; airports of equal name keep their table order.
  std::vector<uint32_t> rows;
  int32_t tableCount = -1;  // airports in the table; -1 when no table is open
  std::string countText;    // "(12 of 5000 airports found)" and its sisters
};

// Called by the walk over the table with SearchProgressText for every kept
// airport at a table position that is a multiple of 50.
using SearchProgress = std::function<void(const std::string&)>;
// "(%d of %d)": the search has come to table position `position` of
// `tableCount`. The window shows the first of these, "(0 of N)", while it
// lists every airport at start.
std::string SearchProgressText(int32_t position, int32_t tableCount);

// Reads the name and identifier orders and the city column worked out at
// open: the work grows with the rows found, or with the slice of the name
// order a name prefix leaves, not with the parent chains.
AirportSearchResult SearchAirports(const FacilityIndex& index, const AirportQuery& query);
// The same answer by a walk over the whole table, reading every airport's
// texts and parent chain: the reference the ordered search is checked
// against. Only a walk in table order can tell progress in table order.
AirportSearchResult SearchAirportsLinear(const FacilityIndex& index, const AirportQuery& query,
                                         const SearchProgress& progress = {});

// The count label's text after a search: "(No airports found)" for a count
// of -1, "(%d %s found)" when every airport was kept, else "(%d of %d
// airports found)".
std::string AirportCountText(int32_t kept, int32_t tableCount);

// The six cells of a results row.
struct AirportRowCells {
  const char* name;
  const char* ident;
  const char* city;
  const char* state;
  const char* country;
  const char* region;
};
AirportRowCells ReadAirportRow(const FacilityIndex& index, uint32_t airportOffset);
const char* AirportRowCell(const FacilityIndex& index, uint32_t airportOffset, int column);

// The four filter lists, top to bottom.
enum class FilterLevel : int { Region = 0, Country = 1, State = 2, City = 3 };

struct FilterListContents {
  std::vector<uint32_t> items;  // entry offsets in table order (positions 1 on)
  std::string summary;          // position 0, data -1: "There are %d regions"...
};

// The items of a list given the choices in the lists above it (the choices of
// this list and those below are ignored). Empty optional with
// ERROR_INVALID_PARAMETER when STR_INDEX is not open.
std::optional<FilterListContents> FillFilterList(const FacilityIndex& index, FilterLevel level,
                                                 const FilterSelection& above);

// "Loading regions", "Loading countries", "Loading states", "Loading cities".
const char* FilterProgressText(FilterLevel level);

// The entries the lists above move to when `entry` is chosen in `level`:
// its state, country and region as they apply (the fields of `level` and
// below keep kAnyEntry).
FilterSelection FilterAncestors(const FacilityIndex& index, FilterLevel level, uint32_t entry);

// Row order by column: 0 by airport name, 1 by identifier (airports without
// one compare equal to all), 2 to 5 all equal; the sign reversed when
// descending.
int CompareResultRows(const MappedFile* indexFile, uint32_t a, uint32_t b, int column, bool ascending);
// Orders rows with CompareResultRows, keeping rows that compare equal in
// their present order. By identifier, a row without one compares equal to
// every row: it stays where it stands, and the rows between two such rows
// are ordered among themselves.
void SortRowsByComparison(const MappedFile* indexFile, std::vector<uint32_t>& rows, int column, bool ascending);
// The same order for rows that are distinct airports of the index (a
// search's rows, in any order): by identifier through the order worked out
// at open (every airport from the name order in one pass, whatever the
// identifiers), by name with a walk over neighbours for rows that stand in
// name order either way.
void SortResultRows(const FacilityIndex& index, std::vector<uint32_t>& rows, int column, bool ascending);

// The list's ordering state: the column last ordered by and the direction.
class ResultOrdering {
 public:
  int sortColumn() const { return m_sortColumn; }
  bool sortAscending() const { return m_sortAscending; }
  // A click on heading `column` of a list of `rowCount` rows. False when the
  // list is empty: nothing changes and the caller beeps. Otherwise the
  // direction flips on the same column or restarts ascending on another, and
  // the caller orders the rows by (sortColumn(), sortAscending()).
  bool ColumnClick(int column, size_t rowCount);
  // After a search from the name or ID field: the new column, same direction.
  void SortResults(int column) { m_sortColumn = column; }
  // After a search near a place: nearest first, whatever the direction before.
  void SortAscending(int column) {
    m_sortColumn = column;
    m_sortAscending = true;
  }

 private:
  int m_sortColumn = 0;
  bool m_sortAscending = true;
};

}  // namespace wexo
