/*
 * Builds INDEX_FILE as a chain of entries appended to m_index, while m_tables keeps the offset of
 * each listed entry under regions, countries, states, cities or airports. Entries name their
 * parent by offset, so a parent has to be added before its children can point to it. STR_INDEX is
 * derived from the tables alone when it is asked for.
 */
#include "format_writer/index_writer.h"

namespace wexo::formats {

IndexWriter::IndexWriter() {
  // A small header keeps every entry off offset 0, which an airport's
  // identifier link reserves for "none".
  m_index.raw("WEXOIDX1");
  m_index.zeros(8);
}

uint32_t IndexWriter::AddEntry(std::string_view name, uint32_t parent, uint32_t ident, const FileRefSpec* ref) {
  const uint32_t at = uint32_t(m_index.size());
  const uint32_t nameBytes = uint32_t(name.size() + 1);
  // The name plus its zero is rounded up to a multiple of 4 bytes: "ABC" takes 4 bytes and "ABCD"
  // takes 8.
  const uint32_t padded = (nameBytes + 3) & ~3u;
  m_index.u32(parent);
  m_index.u32(ident);
  m_index.zeros(8);
  // The 32-byte entry head holds the parent, the identifier link, the file reference's position
  // relative to the entry, and the name length. The 20-byte reference follows the padded name, for
  // example at 36 for "ABC".
  m_index.u32(ref ? 32 + padded : 0);
  m_index.zeros(4);
  m_index.i32(int32_t(name.size()));
  m_index.zeros(4);
  m_index.cstr(name);
  m_index.zeros(padded - nameBytes);
  if (ref) {
    for (uint32_t w : ref->guid) m_index.u32(w);
    m_index.u32(ref->airportOffset);
  }
  return at;
}

uint32_t IndexWriter::AddRegion(std::string_view name) {
  const uint32_t at = AddEntry(name, 0, 0, nullptr);
  m_tables[0].push_back(at);
  return at;
}

uint32_t IndexWriter::AddCountry(std::string_view name, uint32_t region) {
  const uint32_t at = AddEntry(name, region, 0, nullptr);
  m_tables[1].push_back(at);
  return at;
}

uint32_t IndexWriter::AddState(std::string_view name, uint32_t country) {
  const uint32_t at = AddEntry(name, country, 0, nullptr);
  m_tables[2].push_back(at);
  return at;
}

uint32_t IndexWriter::AddCity(std::string_view name, uint32_t state) {
  const uint32_t at = AddEntry(name, state, 0, nullptr);
  m_tables[3].push_back(at);
  return at;
}

uint32_t IndexWriter::AddAirport(std::string_view name, std::string_view ident, uint32_t city, const FileRefSpec& ref) {
  // The identifier becomes its own entry, written just before the airport entry, and the airport
  // links to it by offset.
  const uint32_t identAt = ident.empty() ? 0 : AddEntry(ident, 0, 0, nullptr);
  const uint32_t at = AddEntry(name, city, identAt, &ref);
  m_tables[4].push_back(at);
  return at;
}

uint32_t IndexWriter::AddLooseEntry(std::string_view name, uint32_t parent) {
  return AddEntry(name, parent, 0, nullptr);
}

uint32_t IndexWriter::AddZeros(size_t count) {
  const uint32_t at = uint32_t(m_index.size());
  m_index.zeros(count);
  return at;
}

std::vector<uint8_t> IndexWriter::StrIndexBytes() const {
  ByteBuffer out;
  // A 24-byte head of five table start offsets and one end offset comes before the tables. For
  // example, one region and two countries give 24, 28, 36, 36, 36, 36.
  uint32_t at = 24;
  for (int k = 0; k < 5; ++k) {
    out.u32(at);
    at += uint32_t(m_tables[k].size() * 4);
  }
  out.u32(at);
  for (const auto& table : m_tables)
    for (uint32_t e : table) out.u32(e);
  return out.take();
}

void IndexWriter::WriteTo(const std::string& hostFolder) const {
  WriteFileBytes(hostFolder + "/INDEX_FILE", IndexFileBytes());
  WriteFileBytes(hostFolder + "/STR_INDEX", StrIndexBytes());
}

}  // namespace wexo::formats
