/*
 * Implements the multi-byte writes of ByteBuffer, each emitting the lowest byte first, and the
 * helpers that save a finished buffer or a text to a host file.
 */
#include "format_writer/byte_buffer.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace wexo::formats {

void ByteBuffer::u16(uint16_t v) {
  u8(uint8_t(v));
  u8(uint8_t(v >> 8));
}

void ByteBuffer::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) u8(uint8_t(v >> (8 * i)));
}

void ByteBuffer::fixed(std::string_view s, size_t width) {
  // Text that fills the whole width gets no terminating zero: "ABCDEFGHIJ" at width 8 keeps only
  // "ABCDEFGH".
  if (s.size() > width) s = s.substr(0, width);
  raw(s);
  zeros(width - s.size());
}

void ByteBuffer::patchU32(size_t at, uint32_t v) {
  // vector::at throws std::out_of_range when the word would reach past the bytes written so far.
  for (int i = 0; i < 4; ++i) m_bytes.at(at + i) = uint8_t(v >> (8 * i));
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  namespace fs = std::filesystem;
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteFileText(const std::string& path, std::string_view text) {
  WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace wexo::formats
