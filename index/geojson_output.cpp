/*
 * Builds GeoJSON text by appending to a caller's string: GeoJsonBegin opens the collection,
 * GeoJsonFeature appends one row, and GeoJsonEnd closes it. The calls must come in that order,
 * with `first` true only for the first Feature and `any` telling GeoJsonEnd whether any Feature
 * was written. Each Feature starts on a line of its own.
 */
#include "index/geojson_output.h"

#include <charconv>
#include <cstdio>

#include "index/facility_index.h"
#include "index/row_output.h"
#include "platform/windows1252.h"

namespace wexo {
namespace {

// Paired by position with the six cells, so a cell's key is kKeys at the same index.
constexpr const char* kKeys[] = {"name", "id", "city", "state", "country", "region"};

// A position as the facts hold it (a float): its shortest text that reads
// back as the same float, so "47.449" and not 47.44900131225586.
void AppendDegrees(std::string& out, float degrees) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, degrees);
  out.append(text, r.ptr);
}

}  // namespace

void GeoJsonBegin(std::string& out) { out += "{\"type\": \"FeatureCollection\", \"features\": ["; }

void GeoJsonFeature(std::string& out, bool first, const std::array<const char*, 6>& cells, uint32_t entry,
                    const RowPlace& place, bool withPlace) {
  // The comma goes before every Feature but the first, so the list never ends with a trailing
  // comma.
  out += first ? "\n" : ",\n";
  out += "  {\"type\": \"Feature\", \"geometry\": ";
  if (place.positioned) {
    out += "{\"type\": \"Point\", \"coordinates\": [";
    // GeoJSON orders a point as [longitude, latitude], so longitude goes first.
    AppendDegrees(out, place.lonDeg);
    out += ", ";
    AppendDegrees(out, place.latDeg);
    out += "]}";
  } else {
    out += "null";
  }
  out += ", \"properties\": {";
  for (size_t c = 0; c < 6; ++c) {
    out += JsonString(kKeys[c]);
    out += ": ";
    // The name is cut to its shown part, then turned from Windows-1252 into UTF-8 before JSON
    // escaping.
    out += JsonString(Windows1252ToUtf8(ShownName(cells[c])));
    out += ", ";
  }
  out += "\"entry\": " + std::to_string(entry);
  if (withPlace) {
    char distance[32] = "null";
    // Stays "null" unless the row is placed; otherwise one decimal, so 12.345 prints as "12.3".
    if (place.placed) std::snprintf(distance, sizeof distance, "%.1f", place.distanceNm);
    out += ", \"distance_nm\": ";
    out += distance;
    out += ", \"bearing\": " + (place.placed ? std::to_string(place.bearing) : std::string("null"));
  }
  out += "}}";
}

// With Features, the closing bracket goes on its own line after the last one; with none, the
// output is "[]}".
void GeoJsonEnd(std::string& out, bool any) { out += any ? "\n]}\n" : "]}\n"; }

}  // namespace wexo
