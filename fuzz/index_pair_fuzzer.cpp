// An arbitrary INDEX_FILE/STR_INDEX pair: validation must refuse or accept it
// without reading outside either file, and an accepted pair must answer every
// question the window asks without leaving them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "index/airport_search.h"

using namespace wexo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // The first word splits the rest into the two files; each gets a buffer
  // of exactly its size so that any overread is caught.
  const size_t rest = size - 4;
  const size_t split = ReadU32(data) % (rest + 1);
  std::vector<uint8_t> indexBytes(data + 4, data + 4 + split);
  std::vector<uint8_t> strBytes(data + 4 + split, data + size);
  if (indexBytes.empty() || strBytes.empty()) return 0;
  auto* exactIndex = new uint8_t[indexBytes.size()];
  auto* exactStr = new uint8_t[strBytes.size()];
  std::memcpy(exactIndex, indexBytes.data(), indexBytes.size());
  std::memcpy(exactStr, strBytes.data(), strBytes.size());
  {
    FacilityIndex index;
    index.indexFile.reset(MapMemory(exactIndex, indexBytes.size(), "INDEX_FILE"));
    index.strIndex.reset(MapMemory(exactStr, strBytes.size(), "STR_INDEX"));
    IndexProblem problem;
    if (ValidateIndexPair(index.indexFile.get(), index.strIndex.get(), &problem)) {
      FilterSelection any;
      for (int level = 0; level < 4; ++level) {
        const auto list = FillFilterList(index, FilterLevel(level), any);
        if (!list) continue;
        for (uint32_t entry : list->items) {
          FilterAncestors(index, FilterLevel(level), entry);
          volatile size_t n = std::strlen(EntryName(index.indexFile.get(), entry));
          (void)n;
        }
        // Narrow the next list by the first item of this one.
        if (!list->items.empty()) {
          uint32_t* field[] = {&any.region, &any.country, &any.state, &any.city};
          *field[level] = list->items.front();
        }
      }
      AirportQuery q;
      auto all = SearchAirports(index, q);
      for (uint32_t row : all.rows) {
        const AirportRowCells cells = ReadAirportRow(index, row);
        volatile size_t n = std::strlen(cells.name) + std::strlen(cells.ident) + std::strlen(cells.region);
        (void)n;
        ReadAirportFileRef(index.indexFile.get(), row);
      }
      SortResultRows(index.indexFile.get(), all.rows, 1, false);
      q.name = "a";
      q.id = "K";
      q.filters = any;
      SearchAirports(index, q);
    }
  }
  delete[] exactIndex;
  delete[] exactStr;
  return 0;
}
