#pragma once
// A growing little-endian byte buffer: the one place the writers lay out
// numbers, texts and patched offsets of the simulator's binary files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wexo::formats {

class ByteBuffer {
 public:
  size_t size() const { return m_bytes.size(); }
  const std::vector<uint8_t>& bytes() const { return m_bytes; }
  std::vector<uint8_t> take() { return std::move(m_bytes); }

  void u8(uint8_t v) { m_bytes.push_back(v); }
  void u16(uint16_t v);
  void u32(uint32_t v);
  void i32(int32_t v) { u32(uint32_t(v)); }
  void zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
  void raw(std::string_view s) { m_bytes.insert(m_bytes.end(), s.begin(), s.end()); }
  void raw(const std::vector<uint8_t>& b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
  // The text and its terminating zero.
  void cstr(std::string_view s) {
    raw(s);
    u8(0);
  }
  // Exactly `width` bytes: the text cut or padded with zeros.
  void fixed(std::string_view s, size_t width);
  void padTo(size_t size) {
    if (m_bytes.size() < size) zeros(size - m_bytes.size());
  }
  // Overwrites a 32-bit word written earlier.
  void patchU32(size_t at, uint32_t v);

 private:
  std::vector<uint8_t> m_bytes;
};

// Writes bytes to a file, creating the folders on the way. Throws
// std::runtime_error naming the path when it cannot.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFileText(const std::string& path, std::string_view text);

}  // namespace wexo::formats
