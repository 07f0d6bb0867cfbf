#pragma once
// The results rows as text for scripts: tab-separated, comma-separated or
// JSON, every text in UTF-8.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wexo::cli {

enum class RowFormat { kTsv, kCsv, kJson };

// One results row: the six cells of the window's list (airport name, ID,
// city, state/province, country/region, global region) in UTF-8, and the
// airport's INDEX_FILE offset.
struct OutputRow {
  std::array<std::string, 6> cells;
  uint32_t entry = 0;
  // Distance (nm) and bearing from a reference point, when the airport's
  // position is known.
  bool placed = false;
  double distanceNm = 0;
  int bearing = 0;
};

// A cell for a tab-separated line: tabs and line breaks become spaces.
std::string TsvField(std::string_view text);
// A comma-separated field: quoted, with its quotes doubled, when it holds a
// comma, a quote or a line break.
std::string CsvField(std::string_view text);
// A JSON string literal with its quotes.
std::string JsonString(std::string_view text);

// The rows in a format: tsv and csv start with a heading line ("Airport
// Name", "ID", "City", "State/Prov.", "Country/Region", "Global", "Entry");
// json is an array of objects with the keys name, id, city, state, country,
// region and entry, one object a line. Lines end in "\n". `withPlace` adds
// "Distance (nm)" and "Bearing" cells after "Entry" (json: distance_nm with
// one decimal and bearing), empty (null) for a row that is not placed.
std::string FormatRows(const std::vector<OutputRow>& rows, RowFormat format, bool withPlace = false);

}  // namespace wexo::cli
