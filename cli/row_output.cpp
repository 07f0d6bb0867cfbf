/*
 * Turns results rows into tab-separated, comma-separated or JSON text. FormatRows picks the cell
 * escaper by format (TsvField or CsvField for delimited lines, JsonString for JSON keys and
 * values) and uses DistanceText for the one-decimal distance in all three. The whole listing is
 * built in one string and returned.
 */
#include "cli/row_output.h"

#include <cstdio>

namespace wexo::cli {
namespace {

// Seven headings: the six cell headings in cell order, then "Entry"; the JSON keys cover only the
// six cells, and "entry" is written on its own.
constexpr const char* kHeadings[] = {"Airport Name",   "ID",     "City", "State/Prov.",
                                     "Country/Region", "Global", "Entry"};
constexpr const char* kJsonKeys[] = {"name", "id", "city", "state", "country", "region"};

std::string DistanceText(double nm) {
  char text[32];
  // One decimal, rounded: 3.96 becomes "4.0".
  std::snprintf(text, sizeof text, "%.1f", nm);
  return text;
}

}  // namespace

std::string TsvField(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

std::string CsvField(std::string_view text) {
  // A field with none of these characters goes out unchanged; say "hi" becomes "say ""hi""" with
  // its quotes doubled and the whole quoted.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", u);
          out += esc;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string FormatRows(const std::vector<OutputRow>& rows, RowFormat format, bool withPlace) {
  std::string out;
  if (format == RowFormat::kJson) {
    // No rows gives "[]" on one line rather than brackets on two.
    if (rows.empty()) return "[]\n";
    out += "[\n";
    for (size_t r = 0; r < rows.size(); ++r) {
      out += "  {";
      for (size_t c = 0; c < 6; ++c) {
        // Each cell is followed by ", " so that the numeric entry, written unquoted, comes last.
        out += JsonString(kJsonKeys[c]) + ": " + JsonString(rows[r].cells[c]) + ", ";
      }
      out += "\"entry\": " + std::to_string(rows[r].entry);
      if (withPlace) {
        const OutputRow& row = rows[r];
        out += ", \"distance_nm\": " + (row.placed ? DistanceText(row.distanceNm) : std::string("null"));
        out += ", \"bearing\": " + (row.placed ? std::to_string(row.bearing) : std::string("null"));
      }
      out += "}";
      // A comma after every object but the last.
      out += r + 1 < rows.size() ? ",\n" : "\n";
    }
    out += "]\n";
    return out;
  }
  const char separator = format == RowFormat::kCsv ? ',' : '\t';
  auto field = [format](std::string_view t) { return format == RowFormat::kCsv ? CsvField(t) : TsvField(t); };
  for (size_t c = 0; c < 7; ++c) {
    if (c) out += separator;
    out += kHeadings[c];
  }
  // The heading line gets the two extra columns only when rows carry a place.
  if (withPlace) out += std::string(1, separator) + "Distance (nm)" + separator + "Bearing";
  out += '\n';
  for (const OutputRow& row : rows) {
    for (size_t c = 0; c < 6; ++c) {
      out += field(row.cells[c]);
      out += separator;
    }
    out += std::to_string(row.entry);
    if (withPlace) {
      out += separator;
      // An unplaced row leaves both cells empty but keeps their separators, so every line has the
      // same column count.
      if (row.placed) out += DistanceText(row.distanceNm);
      out += separator;
      if (row.placed) out += std::to_string(row.bearing);
    }
    out += '\n';
  }
  return out;
}

}  // namespace wexo::cli
