#pragma once
// Working out an index's AirportOrder, and the case folding it shares with
// the comparisons.
#include <cstdint>
#include <vector>

#include "index/facility_index.h"

namespace wexo {

// 'A'-'Z' onto 'a'-'z'; every other byte unchanged.
inline unsigned char FoldByte(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// The first eight bytes of a text, folded, big-endian, zeros after its end:
// keys order as CompareNoCase orders the texts, and equal keys with a
// non-zero last byte leave the rest of the texts to compare.
uint64_t FoldedPrefixKey(const char* text);

// The first sixteen bytes of a text as two such keys. Texts with different
// keys order as their keys; texts with equal keys are equal when `settled`.
struct TextKey {
  uint64_t key;
  uint64_t next;
  bool operator==(const TextKey&) const = default;
  bool operator<(const TextKey& o) const { return key != o.key ? key < o.key : next < o.next; }
  bool settled() const { return (next & 0xFF) == 0; }
};
TextKey TextKeyOf(const char* text);

// The order of a validated pair's airports; `airportsByOffset` as
// ValidatePair gives it.
AirportOrder BuildAirportOrder(const MappedFile* indexFile, const uint8_t* airportTable,
                               std::vector<uint64_t> airportsByOffset);

}  // namespace wexo
