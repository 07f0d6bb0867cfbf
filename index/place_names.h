#pragma once
// Places (regions, countries, states, cities) named by a typed text, as the
// query tool takes them: matched as the name field matches airport names,
// by case and accent; and the nearest names to a text that names none.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index/facility_index.h"

namespace wexo {

// How a place's name answers a typed text (folded, SearchFoldText).
enum class PlaceMatch { kNone, kPrefix, kExact };
PlaceMatch MatchPlaceName(const char* name, std::string_view folded);

// The entries of a level's table that a typed name stands for, ascending by
// offset: those whose name equals it once folded ("zurich" for "Zürich");
// when none does, those whose name begins with it, as the name field finds
// airports. Empty when none matches (or the table cannot be read).
std::vector<uint32_t> PlacesNamed(const FacilityIndex& index, IndexTable table, std::string_view typed);

// Up to `most` of `names` nearest to `typed`, each once, all equally near:
// a name whose words' initials begin the text ("USA" for "United States")
// is nearest; else the fewest edits that turn the folded text into the name
// or the start of it.
std::vector<std::string> NearestNames(const std::vector<std::string>& names, std::string_view typed, size_t most = 3);

// The names of a level's table, in table order (Windows-1252).
std::vector<std::string> PlaceNamesOf(const FacilityIndex& index, IndexTable table);

}  // namespace wexo
