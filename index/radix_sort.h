#pragma once
// A stable least-significant-digit radix sort: the index's orders are built
// over tens of thousands to millions of fixed-width keys, where it beats a
// comparison sort and keeps equal keys in their present order for free.
#include <array>
#include <cstdint>
#include <vector>

namespace wexo {

// Sorts `items` (fewer than 2^32 of them) by the unsigned key `keyOf` gives,
// `keyBits` wide (at most 64), eleven bits a pass. One read of the keys
// counts every digit at once; passes whose digit is the same for every item
// are skipped. `spare` is the buffer the passes write to in turn, kept for
// the next sort (its contents are left unspecified).
template <typename T, typename Allocator, typename KeyOf>
void RadixSort(std::vector<T, Allocator>& items, const KeyOf& keyOf, int keyBits, std::vector<T, Allocator>& spare) {
  if (items.size() < 2) return;
  constexpr int kDigitBits = 11;
  constexpr uint64_t kDigitMask = (1u << kDigitBits) - 1;
  constexpr int kMaxDigits = (64 + kDigitBits - 1) / kDigitBits;
  const int digits = (keyBits + kDigitBits - 1) / kDigitBits;
  // Counts of each digit value; 32 bits keep the six tables in 48 KB.
  std::vector<std::array<uint32_t, size_t(1) << kDigitBits>> counts(static_cast<size_t>(digits));
  // The digit count fixed at compile time, so that the loop over the digits
  // unrolls.
  auto countDigits = [&]<int kDigits>() {
    for (const T& item : items) {
      const uint64_t key = uint64_t(keyOf(item));
      for (int d = 0; d < kDigits; ++d) ++counts[size_t(d)][(key >> (d * kDigitBits)) & kDigitMask];
    }
  };
  static_assert(kMaxDigits == 6);
  switch (digits) {
    case 1: countDigits.template operator()<1>(); break;
    case 2: countDigits.template operator()<2>(); break;
    case 3: countDigits.template operator()<3>(); break;
    case 4: countDigits.template operator()<4>(); break;
    case 5: countDigits.template operator()<5>(); break;
    case 6: countDigits.template operator()<6>(); break;
    default: break;
  }
  std::vector<T, Allocator>& out = spare;
  out.resize(items.size());
  for (int d = 0; d < digits; ++d) {
    auto& starts = counts[size_t(d)];
    bool oneDigit = false;
    uint32_t sum = 0;
    for (uint32_t& c : starts) {
      if (c == items.size()) oneDigit = true;
      const uint32_t here = c;
      c = sum;
      sum += here;
    }
    if (oneDigit) continue;
    const int shift = d * kDigitBits;
    for (const T& item : items) out[starts[(uint64_t(keyOf(item)) >> shift) & kDigitMask]++] = item;
    items.swap(out);
  }
}

template <typename T, typename Allocator, typename KeyOf>
void RadixSort(std::vector<T, Allocator>& items, const KeyOf& keyOf, int keyBits) {
  std::vector<T, Allocator> spare;
  RadixSort(items, keyOf, keyBits, spare);
}

}  // namespace wexo
