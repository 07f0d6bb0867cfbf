#pragma once
// Working out an index's AirportOrder, and the case folding it shares with
// the comparisons.
#include <bit>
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
// TextKeyOf the name of the entry at `offset` of a validated INDEX_FILE,
// reading its first sixteen bytes eight at a time where the file holds them.
TextKey EntryTextKey(const MappedFile* indexFile, uint32_t offset);

// The order of a validated pair's airports; `airportsByOffset` as
// ValidatePair gives it. An INDEX_FILE with airports past 2 GiB (only ever
// handed over from memory: files are capped far below) gets an empty order,
// and the searches walk the table.
AirportOrder BuildAirportOrder(const MappedFile* indexFile, const std::vector<uint64_t>& airportsByOffset);

// The order's numbers as bytes, kept in the user's cache folder so that the
// next open of the same pair takes the order instead of sorting again:
// every airport twice (by name and by identifier), its city, the cities and
// the names that fold. Four bytes each, little-endian.
BulkVector<uint8_t> AirportOrderBytes(const AirportOrder& order);

// The most bytes AirportOrderBytes gives for `airports` airports: a file
// holding more is no order of theirs, and is not read.
constexpr size_t AirportOrderMostBytes(size_t airports) { return 16 + 4 * 5 * airports; }

// The order AirportOrderBytes gave, for the validated pair whose INDEX_FILE
// and airports (as ValidatePair gives them) are these. False, `order` left
// as it was, unless the bytes list each airport exactly once in each order,
// give every airport the city INDEX_FILE gives it, and hold folded names of
// airports only: whatever the bytes, the searches then read entries of the
// pair alone. The rest is worked out from those numbers as a build does;
// that the orders are the names' and identifiers' own is taken as written
// (telling it would cost the sort the bytes are kept to spare).
bool AirportOrderFromBytes(const uint8_t* bytes, size_t size, const MappedFile* indexFile,
                           const std::vector<uint64_t>& airportsByOffset, AirportOrder* order);

// Each airport's rank among the airports by offset, from its mark in a
// map of their offsets (AirportMarks' bits): a count of the marks before
// each 64 and those below it in its own. Some hundred KB at a million
// airports, where a table by offset would take tens of MB of fresh memory.
class AirportRanks {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  // The airports of `order`.
  explicit AirportRanks(const AirportOrder& order);
  // The airports of a validated pair (as ValidatePair gives them), in the
  // span of offsets and under the shift `span` gives.
  AirportRanks(const AirportOrder& span, const std::vector<uint64_t>& airportsByOffset);
  // The rank of `airport`, one of the airports the map was made of.
  uint32_t operator()(uint32_t airport) const {
    const size_t bit = Bit(airport);
    return m_before[bit >> 6] + uint32_t(std::popcount(m_words[bit >> 6] & ((uint64_t(1) << (bit & 63)) - 1)));
  }
  // The rank of the airport whose mark `offset` has; kNone outside the
  // span or for a mark no airport has. That airport's offset is `offset`
  // only if it is: whatever else lies within the mark's bytes has its mark.
  uint32_t MarkedRank(uint32_t offset) const {
    if (offset < m_first || offset > m_last) return kNone;
    const size_t bit = Bit(offset);
    return (m_words[bit >> 6] >> (bit & 63) & 1) ? (*this)(offset) : kNone;
  }

 private:
  struct SpanOnly {};
  AirportRanks(const AirportOrder& span, SpanOnly);
  void Mark(uint32_t airport) { m_words[Bit(airport) >> 6] |= uint64_t(1) << (Bit(airport) & 63); }
  void Count();
  size_t Bit(uint32_t airport) const { return size_t(airport - m_first) >> m_shift; }
  uint32_t m_first, m_last;
  int m_shift;
  std::vector<uint64_t> m_words;
  std::vector<uint32_t> m_before;
};

// A set of airports of one order, one bit each, for the length of one
// search or ordering: marking the rows found one way and walking another
// order emits them in that order without a sort.
class AirportMarks {
 public:
  explicit AirportMarks(const AirportOrder& order)
      : m_first(order.firstAirport()),
        m_last(order.lastAirport()),
        m_shift(order.markShift()),
        m_words(((size_t(m_last - m_first) >> m_shift) >> 6) + 1) {}
  // False, marking nothing, for an offset outside the airports' span or one
  // marked already.
  bool Mark(uint32_t offset) {
    if (offset < m_first || offset > m_last) return false;
    const size_t bit = size_t(offset - m_first) >> m_shift;
    uint64_t& word = m_words[bit >> 6];
    const uint64_t mask = uint64_t(1) << (bit & 63);
    if (word & mask) return false;
    word |= mask;
    return true;
  }
  // Whether an offset is a marked one; false outside the airports' span.
  bool Holds(uint32_t offset) const { return offset >= m_first && offset <= m_last && Marked(offset); }
  // Whether an airport of the order is marked.
  bool Marked(uint32_t airport) const {
    const size_t bit = size_t(airport - m_first) >> m_shift;
    return (m_words[bit >> 6] >> (bit & 63)) & 1;
  }

 private:
  uint32_t m_first, m_last;
  int m_shift;
  std::vector<uint64_t> m_words;
};

}  // namespace wexo
