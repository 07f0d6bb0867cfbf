#pragma once
// The slice of an order of texts that begins with a prefix, without regard
// to case: the search over the index's name and identifier orders and the
// query tool's cache of rows share it.
#include <cstddef>
#include <string>
#include <utility>

#include "index/airport_order.h"

namespace wexo {

// The first slot of [begin, end) where `pred` fails, `pred` holding on the
// slots before it and on none after. Halving by hand: the library's
// partition point wants iterators, and its counting view does not build with
// clang and the C++ library of the fuzzing build.
template <typename Pred>
size_t PartitionPoint(size_t begin, size_t end, const Pred& pred) {
  for (size_t count = end - begin; count > 0;) {
    const size_t half = count / 2;
    if (pred(begin + half)) {
      begin += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return begin;
}

// The slice [begin, end) of an order of `count` texts, the i-th given by
// `textAt(i)`, whose texts begin with `prefix` without regard to case: the
// texts ascend under the same folding, so they stand together.
template <typename TextAt>
std::pair<size_t, size_t> PrefixRange(size_t count, const std::string& prefix, const TextAt& textAt) {
  // No text holds a zero, so a prefix with one matches none; nor does one
  // longer than any text's shown part.
  if (prefix.find('\0') != std::string::npos || prefix.size() > kMaxNameBytes) return {0, 0};
  auto comparePrefix = [&](size_t i) {
    const auto* t = reinterpret_cast<const unsigned char*>(textAt(i));
    for (size_t j = 0; j < prefix.size(); ++j) {
      // A text that ends first meets its zero here, below every prefix byte.
      const unsigned char a = FoldByte(t[j]), b = FoldByte(static_cast<unsigned char>(prefix[j]));
      if (a != b) return a < b ? -1 : 1;
    }
    return 0;
  };
  const size_t begin = PartitionPoint(0, count, [&](size_t i) { return comparePrefix(i) < 0; });
  const size_t end = PartitionPoint(begin, count, [&](size_t i) { return comparePrefix(i) == 0; });
  return {begin, end};
}

}  // namespace wexo
