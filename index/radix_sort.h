#pragma once
// A stable least-significant-digit radix sort: the index's orders are built
// over tens of thousands to millions of fixed-width keys, where it beats a
// comparison sort and keeps equal keys in their present order for free.
#include <array>
#include <cstdint>
#include <vector>

namespace wexo {

// Sorts `items` by the unsigned key `keyOf` gives, `keyBits` wide (at most
// 64), eight bits a pass; passes whose digit is the same for every item are
// skipped.
template <typename T, typename KeyOf>
void RadixSort(std::vector<T>& items, const KeyOf& keyOf, int keyBits) {
  if (items.size() < 2) return;
  std::vector<T> out(items.size());
  for (int shift = 0; shift < keyBits; shift += 8) {
    std::array<size_t, 256> counts{};
    for (const T& item : items) ++counts[(uint64_t(keyOf(item)) >> shift) & 0xFF];
    bool oneDigit = false;
    for (size_t c : counts)
      if (c == items.size()) oneDigit = true;
    if (oneDigit) continue;
    size_t sum = 0;
    for (size_t& c : counts) {
      const size_t here = c;
      c = sum;
      sum += here;
    }
    for (const T& item : items) out[counts[(uint64_t(keyOf(item)) >> shift) & 0xFF]++] = item;
    items.swap(out);
  }
}

}  // namespace wexo
