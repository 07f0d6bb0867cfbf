#pragma once
// Which table lists an INDEX_FILE offset, answered in constant time while a
// pair is validated. An entry's fixed part and terminator take at least 33
// bytes, so the entries of a well-formed file never share a 32-byte bucket:
// one byte per bucket holds the kind and the low five bits of the offset of
// the entry there. Entries of a crafted file that do share a bucket, and
// offsets past the end of the file, are kept apart in a sorted list.
#include <cstdint>
#include <vector>

namespace wexo {

class EntryKindMap {
 public:
  static constexpr int kUnlisted = -1;

  // A map for an INDEX_FILE of `indexSize` bytes; one byte per 32.
  explicit EntryKindMap(uint64_t indexSize);

  // Records that table `kind` (0 to 4) lists `offset`. An offset listed
  // before is remembered as repeated (see repeated()), whatever the tables.
  void Add(uint32_t offset, int kind) {
    const uint64_t b = offset >> kOffsetBits;
    if (b >= m_buckets.size()) return AddApart(offset, kind);
    uint8_t& cell = m_buckets[b];
    if (cell == kEmpty) {
      cell = Code(offset, kind);
      return;
    }
    if (cell != kCrowded && (cell & kOffsetMask) == (offset & kOffsetMask)) {
      m_repeated = true;
      return;
    }
    Crowd(cell, b, offset, kind);
  }
  // Sorts the entries kept apart; to be called once every table is added,
  // before KindOf or repeated().
  void Finish();
  // True when some offset was added twice.
  bool repeated() const { return m_repeated; }

  // The table that lists `offset`, or kUnlisted.
  int KindOf(uint32_t offset) const {
    const uint64_t b = offset >> kOffsetBits;
    if (b >= m_buckets.size()) return KindApart(offset);
    const uint8_t cell = m_buckets[b];
    if (cell == kEmpty) return kUnlisted;
    if (cell == kCrowded) return KindApart(offset);
    return (cell & kOffsetMask) == (offset & kOffsetMask) ? (cell >> kOffsetBits) - 1 : kUnlisted;
  }

 private:
  static constexpr int kOffsetBits = 5;
  static constexpr uint8_t kOffsetMask = (1u << kOffsetBits) - 1;
  static constexpr uint8_t kEmpty = 0;
  // Kinds 0 to 4 are stored as 1 to 5 in the top three bits; 6 marks a
  // bucket whose entries are kept apart.
  static constexpr uint8_t kCrowded = 6u << kOffsetBits;
  static uint8_t Code(uint32_t offset, int kind) { return uint8_t((kind + 1) << kOffsetBits | (offset & kOffsetMask)); }

  void AddApart(uint32_t offset, int kind) { m_apart.push_back(uint64_t(offset) << 3 | uint64_t(kind)); }
  void Crowd(uint8_t& cell, uint64_t bucket, uint32_t offset, int kind);
  int KindApart(uint32_t offset) const;

  std::vector<uint8_t> m_buckets;
  std::vector<uint64_t> m_apart;  // (offset << 3 | kind), ascending after Finish
  bool m_repeated = false;
};

}  // namespace wexo
