#pragma once
// Writes a facility index pair (INDEX_FILE and STR_INDEX) from plain
// descriptions. Names are bytes as the simulator stores them (Windows-1252).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format_writer/byte_buffer.h"

namespace wexo::formats {

struct FileRefSpec {
  uint32_t guid[4] = {0, 0, 0, 0};
  uint32_t airportOffset = 0;
};

class IndexWriter {
 public:
  IndexWriter();
  // Each returns the new entry's INDEX_FILE offset and lists it in its table.
  uint32_t AddRegion(std::string_view name);
  uint32_t AddCountry(std::string_view name, uint32_t region);
  uint32_t AddState(std::string_view name, uint32_t country);
  uint32_t AddCity(std::string_view name, uint32_t state);
  // An empty identifier gives the airport none (identOffset 0).
  uint32_t AddAirport(std::string_view name, std::string_view ident, uint32_t city, const FileRefSpec& ref = {});
  // An entry no table lists: the nameless city above airports that have none,
  // or a link target tests point anywhere they like.
  uint32_t AddLooseEntry(std::string_view name, uint32_t parent = 0);
  // `count` zero bytes, whose every offset reads as an entry with no parent
  // and an empty name; returns where they begin.
  uint32_t AddZeros(size_t count);
  // Lists any offset in table `table` (0 regions ... 4 airports), as a
  // crafted file may: inside another entry, past the end, twice.
  void ListOffset(int table, uint32_t offset) { m_tables[table].push_back(offset); }

  std::vector<uint8_t> IndexFileBytes() const { return m_index.bytes(); }
  std::vector<uint8_t> StrIndexBytes() const;
  // Writes <folder>/INDEX_FILE and <folder>/STR_INDEX (host paths).
  void WriteTo(const std::string& hostFolder) const;

  size_t AirportCount() const { return m_tables[4].size(); }

 private:
  uint32_t AddEntry(std::string_view name, uint32_t parent, uint32_t ident, const FileRefSpec* ref);
  ByteBuffer m_index;
  std::vector<uint32_t> m_tables[5];
};

}  // namespace wexo::formats
