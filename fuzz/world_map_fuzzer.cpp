// An arbitrary world map file, decoded as the map pane decodes it: the
// decoder must refuse what is not a whole, sound file without reading past
// its bytes, and what it accepts must hold together: each line's vertices
// lie inside the layer and on the globe, and a point test over any land
// layer ends.
#include <cstdint>
#include <cstdlib>

#include "facility/world_map.h"

using namespace wexo;

namespace {
void Check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WorldMap map;
  if (!DecodeWorldMap(data, size, map)) {
    Check(map.layers.empty());
    return 0;
  }
  for (const MapLayer& layer : map.layers) {
    Check(!layer.starts.empty() && layer.starts.front() == 0 && layer.starts.back() == layer.vertices.size());
    for (size_t i = 0; i + 1 < layer.starts.size(); ++i) Check(layer.starts[i] <= layer.starts[i + 1]);
    for (const MapVertex& v : layer.vertices)
      Check(std::abs(v.lon) <= 180 * kMapUnitsPerDegree && std::abs(v.lat) <= 90 * kMapUnitsPerDegree);
    if (layer.kind == MapLayerKind::kLand) PointInRings(layer, {64.9, -18.6});
  }
  return 0;
}
