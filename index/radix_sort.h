#pragma once
// A stable least-significant-digit radix sort: the index's orders are built
// over tens of thousands to millions of fixed-width keys, where it beats a
// comparison sort and keeps equal keys in their present order for free.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace wexo {

// Sorts `items` by the unsigned key `keyOf` gives, `keyBits` wide (at most
// 64), eleven bits a pass; passes whose digit is the same for every item are
// skipped.
template <typename T, typename KeyOf>
void RadixSort(std::vector<T>& items, const KeyOf& keyOf, int keyBits) {
  if (items.size() < 2) return;
  std::vector<T> out(items.size());
  constexpr int kDigitBits = 11;
  constexpr uint64_t kDigitMask = (1u << kDigitBits) - 1;
  std::vector<size_t> counts(size_t(1) << kDigitBits);
  for (int shift = 0; shift < keyBits; shift += kDigitBits) {
    std::fill(counts.begin(), counts.end(), 0);
    for (const T& item : items) ++counts[(uint64_t(keyOf(item)) >> shift) & kDigitMask];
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
    for (const T& item : items) out[counts[(uint64_t(keyOf(item)) >> shift) & kDigitMask]++] = item;
    items.swap(out);
  }
}

}  // namespace wexo
