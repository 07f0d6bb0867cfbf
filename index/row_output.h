#pragma once
// The results rows as text for scripts and for the window's copy and export:
// tab-separated, comma-separated or JSON, every text in UTF-8, written one
// row at a time so that no listing, however long, is held whole.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace wexo {

enum class RowFormat { kTsv, kCsv, kJson, kGeoJson };

// Where a row's airport lies from the reference point of a search with one:
// unplaced when its position is not known.
struct RowPlace {
  bool placed = false;
  double distanceNm = 0;
  int bearing = 0;
  // Where the airport itself lies (GeoJSON): known or not.
  bool positioned = false;
  float latDeg = 0;
  float lonDeg = 0;
};

// Makes UTF-8 text from `from` on safe to show on a terminal: each control
// character, C0 (but those in `keep`), DEL or C1, becomes U+FFFD, so that no
// text from a file can drive the terminal it is printed on.
void ReplaceControls(std::string& utf8, size_t from, std::string_view keep);

// A cell for a tab-separated line: tabs and line breaks become spaces, other
// control characters U+FFFD.
std::string TsvField(std::string_view text);
// A comma-separated field: quoted, with its quotes doubled, when it holds a
// comma, a quote or a line break; control characters other than the line
// breaks inside quotes become U+FFFD.
std::string CsvField(std::string_view text);
// A JSON string literal with its quotes; control characters (C0, DEL, C1)
// are escaped.
std::string JsonString(std::string_view text);

// The rows in a format: tsv and csv start with a heading line ("Airport
// Name", "ID", "City", "State/Prov.", "Country/Region", "Global", "Entry");
// json is an array of objects with the keys name, id, city, state, country,
// region and entry, one object a line ("[]" when there is none). Lines end
// in "\n". `withPlace` adds "Distance (nm)" and "Bearing" cells after
// "Entry" (json: distance_nm with one decimal and bearing), empty (null) for
// a row that is not placed; geojson is a FeatureCollection (geojson_output.h)
// with the json keys as each Feature's properties. Begin, then Row for each
// row, then End, each appending its text to `out`.
class RowWriter {
 public:
  explicit RowWriter(RowFormat format, bool withPlace = false) : m_format(format), m_withPlace(withPlace) {}
  void Begin(std::string& out);
  // One results row: the six cells of the window's list (airport name, ID,
  // city, state/province, country/region, global region) in Windows-1252 as
  // the index holds them, written in UTF-8; the airport's INDEX_FILE offset
  // and, with places, where it lies.
  void Row(std::string& out, const std::array<const char*, 6>& cells, uint32_t entry, const RowPlace& place = {});
  void End(std::string& out);

 private:
  RowFormat m_format;
  bool m_withPlace;
  size_t m_rows = 0;
};

}  // namespace wexo
