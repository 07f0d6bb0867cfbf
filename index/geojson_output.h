#pragma once
// The results rows as a GeoJSON FeatureCollection (RFC 7946) for map and
// GIS tools: each airport a Feature whose geometry is a Point at
// [longitude, latitude] (null where its position is not known), with the
// list's six cells, its INDEX_FILE entry and, for a search with a
// reference point, its distance and bearing as properties.
#include <array>
#include <cstdint>
#include <string>

namespace wexo {

struct RowPlace;

// The collection's opening, one Feature (`first` for the first), and its
// closing; together one line per Feature.
void GeoJsonBegin(std::string& out);
void GeoJsonFeature(std::string& out, bool first, const std::array<const char*, 6>& cells, uint32_t entry,
                    const RowPlace& place, bool withPlace);
void GeoJsonEnd(std::string& out, bool any);

}  // namespace wexo
