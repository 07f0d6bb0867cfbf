/*
 * Resolves the typed region, country, state and city names into the index entries they stand for,
 * or gives a message with the nearest names. It also tests an entry against those places and
 * writes the rows of the places command. Levels are numbered 0 (region) to 3 (city). InPlaces and
 * WritePlaces both start at an entry of the asked level and step to its parent for each lower
 * number, so the filter and the printed name chain walk the same path.
 */
#include "cli/place_filters.h"

#include <algorithm>

#include "index/place_names.h"
#include "platform/windows1252.h"

namespace wexo::cli {
namespace {

// These arrays run in parallel, indexed by level from region 0 to city 3; the rows print them from
// the asked level down to 0.
constexpr const char* kLevelWords[4] = {"region", "country", "state", "city"};
constexpr IndexTable kLevelTables[4] = {IndexTable::Region, IndexTable::Country, IndexTable::State, IndexTable::City};
// Headings and json keys, city first as in the rows of a search.
constexpr const char* kHeadings[4] = {"Global", "Country/Region", "State/Prov.", "City"};
constexpr const char* kKeys[4] = {"region", "country", "state", "city"};

// A name from the index for a message on a terminal: control bytes (the
// code page's five undefined bytes are C1 controls once converted) become
// '?'.
std::string Shown(std::string windows1252) {
  for (char& c : windows1252) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) c = '?';
  }
  return Windows1252ToUtf8(windows1252);
}

// Joins with ", " and a last " or ": {A, B, C} gives 'A', 'B' or 'C', and a single name gives just
// 'A'.
std::string DidYouMean(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += "'" + Shown(names[i]) + "'";
  }
  return out;
}

}  // namespace

bool ResolvePlaces(const FacilityIndex& index, const PlaceTexts& texts, PlaceEntries* out, std::string* problem) {
  // Stops at the first level, region first, that names nothing; entries already found for earlier
  // levels stay in *out.
  for (int k = 0; k < 4; ++k) {
    if (!texts[k]) continue;
    const std::string typed = Utf8ToWindows1252(*texts[k]);
    out->named[k] = true;
    out->entries[k] = PlacesNamed(index, kLevelTables[k], typed);
    if (!out->entries[k].empty()) continue;
    // The message shows the UTF-8 text as typed, with only ASCII controls replaced, not the
    // converted bytes.
    std::string shownTyped = *texts[k];
    for (char& c : shownTyped)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    *problem = std::string("no ") + kLevelWords[k] + " '" + shownTyped + "'";
    const std::vector<std::string> nearest = NearestNames(PlaceNamesOf(index, kLevelTables[k]), typed);
    if (!nearest.empty()) *problem += "; did you mean " + DidYouMean(nearest) + "?";
    return false;
  }
  return true;
}

// At k == level the entry itself is tested; each lower k climbs one parent. For a city, the city,
// then its state, country and region are tested. An unnamed level passes.
bool InPlaces(const MappedFile* idx, const PlaceEntries& places, FilterLevel level, uint32_t entry) {
  uint32_t at = entry;
  for (int k = int(level); k >= 0; --k) {
    if (k < int(level)) at = EntryParent(idx, at);
    // binary_search needs each level's entries in ascending order, as PlacesNamed must give them.
    if (places.named[k] && !std::binary_search(places.entries[k].begin(), places.entries[k].end(), at)) return false;
  }
  return true;
}

size_t WritePlaces(const FacilityIndex& index, FilterLevel level, const PlaceEntries& places, RowFormat format,
                   std::string& out) {
  const MappedFile* idx = index.indexFile.get();
  const int top = int(level);
  if (format != RowFormat::kJson) {
    const char separator = format == RowFormat::kTsv ? '\t' : ',';
    // For level state (2) with csv: "State/Prov.,Country/Region,Global,Entry".
    for (int k = top; k >= 0; --k) out += std::string(kHeadings[k]) + separator;
    out += "Entry\n";
  }
  size_t rows = 0;
  const int32_t count = TableCount(index.strIndex.get(), kLevelTables[top]);
  // An empty or unreadable count leaves table null, so only the heading, or "[]" in json, is
  // written.
  const uint8_t* table = count > 0 ? TableStart(index.strIndex.get(), kLevelTables[top]) : nullptr;
  for (int32_t i = 0; table && i < count; ++i) {
    const uint32_t entry = TableElement(table, i);
    if (!InPlaces(idx, places, level, entry)) continue;
    std::string line;
    uint32_t at = entry;
    for (int k = top; k >= 0; --k) {
      if (k < top) at = EntryParent(idx, at);
      const std::string name = Windows1252ToUtf8(ShownName(EntryName(idx, at)));
      if (format == RowFormat::kTsv)
        line += TsvField(name) + "\t";
      else if (format == RowFormat::kCsv)
        line += CsvField(name) + ",";
      else
        line += std::string(k == top ? "" : ", ") + JsonString(kKeys[k]) + ": " + JsonString(name);
    }
    // The first json row opens the array with "[\n" and later rows are preceded by ",\n"; the
    // close below matches.
    if (format == RowFormat::kJson)
      out += std::string(rows == 0 ? "[\n" : ",\n") + "  {" + line + ", \"entry\": " + std::to_string(entry) + "}";
    else
      out += line + std::to_string(entry) + "\n";
    ++rows;
  }
  if (format == RowFormat::kJson) out += rows == 0 ? "[]\n" : "\n]\n";
  return rows;
}

}  // namespace wexo::cli
