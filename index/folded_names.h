#pragma once
// A name typed by a reader matches by case and accent (SearchFold), while
// the rows stay in the order the names define: ascending by name with A-Z
// folded alone. Under that order the names that begin with a folded prefix
// stand together, but for those that hold a letter beyond A-Z ("Zürich"
// lies after "Zz", not with "Zurich"). Those few (a tenth of real names) are
// kept a second time, by their folded names: a prefix is a slice of each
// order, and the two slices merge by place in the name order. Folding the
// order's own key instead would move "Zürich" among the "Zu" names, away
// from the order the names define.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/prefix_range.h"
#include "platform/case_fold.h"

namespace wexo {

// The places `places` of an order of names (those whose name folds beyond
// ASCII, FoldsBeyondAscii of its shown part), ascending by folded name,
// equal ones by place. The caller finds them: the order's build does so
// while it walks the file, since reading every name again in name order
// would wait on memory at each one.
template <typename TextAt>
std::vector<uint32_t> FoldedNameSlotsAmong(const std::vector<uint32_t>& places, const TextAt& textAt) {
  std::vector<std::pair<std::string, uint32_t>> folded;
  folded.reserve(places.size());
  // Names are searched by their shown part, as they are ordered.
  for (uint32_t i : places) folded.emplace_back(SearchFoldText(ShownName(textAt(i))), i);
  std::sort(folded.begin(), folded.end());
  std::vector<uint32_t> slots(folded.size());
  for (size_t k = 0; k < folded.size(); ++k) slots[k] = folded[k].second;
  return slots;
}

// The places of an order whose names begin with a folded prefix: the slice
// [begin, end) of the order, and the places beyond it (ascending) that only
// the folding finds.
struct FoldedSlots {
  size_t begin = 0, end = 0;
  std::vector<uint32_t> extra;
  size_t size() const { return end - begin + extra.size(); }
  // Calls f(place) for every place, ascending.
  template <typename F>
  void ForEach(const F& f) const {
    size_t i = begin;
    for (uint32_t x : extra) {
      for (; i < end && i < x; ++i) f(i);
      f(size_t(x));
    }
    for (; i < end; ++i) f(i);
  }
};

// `folded` as SearchFoldText gives it; textAt(i) the name at place i of an
// order of `count` names ascending by name (A-Z folded); foldedAt(k) the
// k-th of `foldedCount` places as FoldedNameSlotsAmong gives them.
template <typename TextAt, typename FoldedAt>
FoldedSlots FoldedPrefixSlots(size_t count, std::string_view folded, const TextAt& textAt, size_t foldedCount,
                              const FoldedAt& foldedAt) {
  FoldedSlots out;
  const std::string prefix(folded);
  std::tie(out.begin, out.end) = PrefixRange(count, prefix, textAt);
  // A folded prefix holds no letter beyond A-Z, so the slice of the order
  // is exact; the folded order adds the names it could not hold.
  const size_t lo = PartitionPoint(
      0, foldedCount, [&](size_t k) { return CompareSearchPrefix(textAt(foldedAt(k)), folded, kMaxNameBytes) < 0; });
  const size_t hi = PartitionPoint(
      lo, foldedCount, [&](size_t k) { return CompareSearchPrefix(textAt(foldedAt(k)), folded, kMaxNameBytes) == 0; });
  for (size_t k = lo; k < hi; ++k) {
    const uint32_t slot = foldedAt(k);
    if (slot < out.begin || slot >= out.end) out.extra.push_back(slot);
  }
  std::sort(out.extra.begin(), out.extra.end());
  return out;
}

}  // namespace wexo
