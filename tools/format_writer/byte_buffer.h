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
  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> take() { return std::move(bytes_); }

  void u8(uint8_t v) { bytes_.push_back(v); }
  void u16(uint16_t v);
  void u32(uint32_t v);
  void i32(int32_t v) { u32(uint32_t(v)); }
  void zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void raw(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  void raw(const std::vector<uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  // The text and its terminating zero.
  void cstr(std::string_view s) {
    raw(s);
    u8(0);
  }
  // Exactly `width` bytes: the text cut or padded with zeros.
  void fixed(std::string_view s, size_t width);
  void padTo(size_t size) {
    if (bytes_.size() < size) zeros(size - bytes_.size());
  }
  // Overwrites a 32-bit word written earlier.
  void patchU32(size_t at, uint32_t v);

 private:
  std::vector<uint8_t> bytes_;
};

// Writes bytes to a file, creating the folders on the way. Throws
// std::runtime_error naming the path when it cannot.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFileText(const std::string& path, std::string_view text);

}  // namespace wexo::formats
