#pragma once
// The places of the query tool: --region, --country, --state and --city
// named as the name field finds airports (by case and accent, the names
// that begin with the text when none equals it), the message for a place
// the index does not know, and the rows of the places command.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "index/airport_search.h"
#include "index/facility_index.h"
#include "index/row_output.h"

namespace wexo::cli {

// The four levels' typed names (UTF-8, as given), region first; null: any.
using PlaceTexts = std::array<const std::string*, 4>;

// The entries each named level stands for (region first); a level not
// named is empty and `named` false.
struct PlaceEntries {
  std::array<std::vector<uint32_t>, 4> entries;
  std::array<bool, 4> named{};
  bool any() const { return named[0] || named[1] || named[2] || named[3]; }
};

// The entries of every named level. False, with *problem "no country 'USA';
// did you mean 'United States'?", for the first level whose text names no
// entry.
bool ResolvePlaces(const FacilityIndex& index, const PlaceTexts& texts, PlaceEntries* out, std::string* problem);

// True when the entries `levelsUp` steps above `entry` (0: the entry
// itself, a place of `level`) pass every named level at or above `level`.
bool InPlaces(const MappedFile* indexFile, const PlaceEntries& places, FilterLevel level, uint32_t entry);

// The rows of "places --level LEVEL": the entries of that level's table in
// table order, inside the named places; each row the place's name and the
// names above it, then its INDEX_FILE offset. tsv and csv with a heading
// line ("City", "State/Prov.", "Country/Region", "Global", "Entry" from the
// level asked for up), json objects with the keys city, state, country,
// region and entry. Gives the number of rows.
size_t WritePlaces(const FacilityIndex& index, FilterLevel level, const PlaceEntries& places, RowFormat format,
                   std::string& out);

}  // namespace wexo::cli
