/*
 * Entries that share a bucket, or lie past the file's end, go to a list that Finish sorts once and
 * KindApart searches by binary search.
 */
#include "index/entry_kind_map.h"

#include <algorithm>

#include "index/radix_sort.h"

namespace wexo {

EntryKindMap::EntryKindMap(uint64_t indexSize) : m_buckets(size_t((indexSize >> kOffsetBits) + 1), kEmpty) {}

void EntryKindMap::Crowd(uint8_t& cell, uint64_t bucket, uint32_t offset, int kind) {
  if (cell != kCrowded) {
    // On the first crowding, the bucket's one occupant also moves to the list: its offset is
    // rebuilt from the bucket number and the low five bits.
    AddApart(uint32_t(bucket << kOffsetBits | (cell & kOffsetMask)), (cell >> kOffsetBits) - 1);
    cell = kCrowded;
  }
  AddApart(offset, kind);
}

void EntryKindMap::Finish() {
  RadixSort(
      m_apart, [](uint64_t e) { return e >> 3; }, 32);
  // After sorting by offset, an offset added twice lies beside its copy.
  for (size_t i = 1; i < m_apart.size(); ++i)
    if (m_apart[i] >> 3 == m_apart[i - 1] >> 3) m_repeated = true;
}

int EntryKindMap::KindApart(uint32_t offset) const {
  const auto it = std::lower_bound(m_apart.begin(), m_apart.end(), uint64_t(offset) << 3);
  return it != m_apart.end() && (*it >> 3) == offset ? int(*it & 7) : kUnlisted;
}

}  // namespace wexo
