#include "index/row_output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "index/facility_index.h"
#include "index/geojson_output.h"
#include "platform/windows1252.h"

namespace wexo {
namespace {

constexpr const char* kHeadings[] = {"Airport Name", "ID", "City", "State/Prov.", "Country/Region", "Global", "Entry"};
constexpr const char* kJsonKeys[] = {"name", "id", "city", "state", "country", "region"};

std::string DistanceText(double nm) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", nm);
  return text;
}

void AppendNumber(std::string& out, uint32_t value) {
  char text[16];
  const auto r = std::to_chars(text, text + sizeof text, value);
  out.append(text, r.ptr);
}

// Tabs and line breaks in out[from...] become spaces, and every other
// control character U+FFFD.
void BlankTsvBreaks(std::string& out, size_t from) {
  for (size_t i = from; i < out.size(); ++i)
    if (out[i] == '\t' || out[i] == '\n' || out[i] == '\r') out[i] = ' ';
  ReplaceControls(out, from, "");
}

// A Windows-1252 byte as it stands in a cell of a TSV or unquoted CSV line:
// its UTF-8 form with every control character (C0, DEL and the C1 controls
// of the bytes the code page leaves undefined) as U+FFFD, and in TSV tabs
// and line breaks as spaces. Each byte converts on its own, so a cell is one
// pass over its bytes; the table is made by the conversions it stands for.
struct CellByte {
  uint8_t size;
  char bytes[3];
};
using CellTable = std::array<CellByte, 256>;

CellTable MakeCellTable(bool tsv) {
  CellTable table{};
  for (int b = 0; b < 256; ++b) {
    std::string utf8;
    const char byte = char(b);
    AppendWindows1252AsUtf8(utf8, std::string_view(&byte, 1));
    if (tsv)
      BlankTsvBreaks(utf8, 0);
    else
      ReplaceControls(utf8, 0, "");
    table[size_t(b)].size = uint8_t(utf8.size());
    std::memcpy(table[size_t(b)].bytes, utf8.data(), std::min(utf8.size(), sizeof table[0].bytes));
  }
  return table;
}

void AppendCell(std::string& out, std::string_view text, const CellTable& table) {
  for (size_t i = 0; i < text.size();) {
    // Runs of printable ASCII go in as they are.
    size_t plain = i;
    while (plain < text.size() && uint8_t(text[plain]) - 0x20u < 0x5Fu) ++plain;
    out.append(text.data() + i, plain - i);
    if (plain == text.size()) break;
    const CellByte& c = table[uint8_t(text[plain])];
    out.append(c.bytes, c.size);
    i = plain + 1;
  }
}

// Whether a field must be quoted in a comma-separated line.
bool CsvNeedsQuotes(std::string_view text) { return text.find_first_of(",\"\r\n") != std::string_view::npos; }

}  // namespace

void ReplaceControls(std::string& utf8, size_t from, std::string_view keep) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  size_t i = from;
  // Most text holds none: nothing is copied until the first.
  auto isControl = [&](size_t at) {
    const unsigned char c = static_cast<unsigned char>(utf8[at]);
    if (c < 0x20) return keep.find(char(c)) == std::string_view::npos ? 1 : 0;
    if (c == 0x7F) return 1;
    // U+0080 to U+009F: 0xC2 then 0x80 to 0x9F.
    if (c == 0xC2 && at + 1 < utf8.size() && (static_cast<unsigned char>(utf8[at + 1]) & 0xE0) == 0x80) return 2;
    return 0;
  };
  while (i < utf8.size() && !isControl(i)) ++i;
  if (i == utf8.size()) return;
  std::string out(utf8, 0, i);
  while (i < utf8.size()) {
    if (const int n = isControl(i)) {
      out += kReplacement;
      i += size_t(n);
    } else {
      out += utf8[i++];
    }
  }
  utf8.swap(out);
}

std::string TsvField(std::string_view text) {
  std::string out(text);
  BlankTsvBreaks(out, 0);
  return out;
}

std::string CsvField(std::string_view text) {
  std::string out;
  if (!CsvNeedsQuotes(text)) {
    out = text;
    ReplaceControls(out, 0, "");
    return out;
  }
  out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  // Line breaks stand inside the quotes as the format allows.
  ReplaceControls(out, 0, "\r\n");
  return out;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", u);
          out += esc;
        } else if (u == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
          // A C1 control, escaped as the C0 ones are.
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned char>(text[++i]));
          out += esc;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

void RowWriter::Begin(std::string& out) {
  if (m_format == RowFormat::kGeoJson) return GeoJsonBegin(out);
  // A JSON listing opens with its first row, as an empty one reads "[]".
  if (m_format == RowFormat::kJson) return;
  const char separator = m_format == RowFormat::kCsv ? ',' : '\t';
  for (size_t c = 0; c < 7; ++c) {
    if (c) out += separator;
    out += kHeadings[c];
  }
  if (m_withPlace) {
    out += separator;
    out += "Distance (nm)";
    out += separator;
    out += "Bearing";
  }
  out += '\n';
}

void RowWriter::Row(std::string& out, const std::array<const char*, 6>& cells, uint32_t entry, const RowPlace& place) {
  if (m_format == RowFormat::kGeoJson) {
    GeoJsonFeature(out, m_rows == 0, cells, entry, place, m_withPlace);
  } else if (m_format == RowFormat::kJson) {
    out += m_rows == 0 ? "[\n" : ",\n";
    out += "  {";
    for (size_t c = 0; c < 6; ++c) {
      out += JsonString(kJsonKeys[c]);
      out += ": ";
      out += JsonString(Windows1252ToUtf8(ShownName(cells[c])));
      out += ", ";
    }
    out += "\"entry\": ";
    AppendNumber(out, entry);
    if (m_withPlace) {
      out += ", \"distance_nm\": " + (place.placed ? DistanceText(place.distanceNm) : std::string("null"));
      out += ", \"bearing\": " + (place.placed ? std::to_string(place.bearing) : std::string("null"));
    }
    out += "}";
  } else {
    const char separator = m_format == RowFormat::kCsv ? ',' : '\t';
    for (size_t c = 0; c < 6; ++c) {
      // The characters these formats treat apart are ASCII, the same byte in
      // both encodings: the text goes into the line as it is converted.
      const std::string_view text = ShownName(cells[c]);
      if (m_format == RowFormat::kCsv && CsvNeedsQuotes(text)) {
        out += CsvField(Windows1252ToUtf8(text));
      } else {
        static const CellTable kTsvCells = MakeCellTable(true), kCsvCells = MakeCellTable(false);
        AppendCell(out, text, m_format == RowFormat::kTsv ? kTsvCells : kCsvCells);
      }
      out += separator;
    }
    AppendNumber(out, entry);
    if (m_withPlace) {
      out += separator;
      if (place.placed) out += DistanceText(place.distanceNm);
      out += separator;
      if (place.placed) out += std::to_string(place.bearing);
    }
    out += '\n';
  }
  ++m_rows;
}

void RowWriter::End(std::string& out) {
  if (m_format == RowFormat::kGeoJson) return GeoJsonEnd(out, m_rows != 0);
  if (m_format == RowFormat::kJson) out += m_rows == 0 ? "[]\n" : "\n]\n";
}

}  // namespace wexo
