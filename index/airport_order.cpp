#include "index/airport_order.h"

#include <algorithm>

namespace wexo {

uint64_t FoldedPrefixKey(const char* text) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  uint64_t key = 0;
  int i = 0;
  for (; i < 8 && t[i] != 0; ++i) key = key << 8 | FoldByte(t[i]);
  return key << (8 * (8 - i));
}

uint32_t AirportOrder::IdentRank(uint32_t airportOffset) const {
  const auto it = std::lower_bound(offsets_.begin(), offsets_.end(), airportOffset);
  if (it == offsets_.end() || *it != airportOffset) return kNoRank;
  return identRank_[size_t(it - offsets_.begin())];
}

size_t AirportOrder::MemoryBytes() const {
  return sizeof(uint32_t) *
         (byName_.capacity() + byIdent_.capacity() + offsets_.capacity() + identRank_.capacity());
}

namespace {

struct Keyed {
  uint64_t key;       // FoldedPrefixKey of the text
  uint32_t position;  // airport table position
};

// Orders texts as CompareNoCase does, equal texts by table position: a sort
// on the folded 8-byte prefix, then a full comparison inside each run of
// equal prefixes that could still differ further on.
template <typename TextOf>
void SortByText(std::vector<Keyed>& keyed, const TextOf& textOf) {
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.key != b.key ? a.key < b.key : a.position < b.position;
  });
  for (size_t begin = 0; begin < keyed.size();) {
    size_t end = begin + 1;
    while (end < keyed.size() && keyed[end].key == keyed[begin].key) ++end;
    // A zero in the last key byte means every text of the run ended within it.
    if (end - begin > 1 && (keyed[begin].key & 0xFF) != 0)
      std::stable_sort(keyed.begin() + ptrdiff_t(begin), keyed.begin() + ptrdiff_t(end),
                       [&](const Keyed& a, const Keyed& b) {
                         return CompareNoCase(textOf(a.position), textOf(b.position)) < 0;
                       });
    begin = end;
  }
}

bool SameText(const Keyed& a, const Keyed& b, const char* textA, const char* textB) {
  if (a.key != b.key) return false;
  return (a.key & 0xFF) == 0 || CompareNoCase(textA, textB) == 0;
}

}  // namespace

class AirportOrderBuilder {
 public:
  static AirportOrder Build(const MappedFile* idx, const uint8_t* table, std::vector<uint64_t> byOffset) {
    AirportOrder order;
    const size_t n = byOffset.size();
    order.offsets_.resize(n);
    std::vector<uint32_t> slotOf(n);  // table position -> index in offsets_
    for (size_t k = 0; k < n; ++k) {
      order.offsets_[k] = uint32_t(byOffset[k] >> 32);
      slotOf[uint32_t(byOffset[k])] = uint32_t(k);
    }
    byOffset = {};

    auto entryAt = [&](uint32_t position) { return TableElement(table, int32_t(position)); };
    auto nameOf = [&](uint32_t position) { return EntryName(idx, entryAt(position)); };
    auto identOf = [&](uint32_t position) { return AirportIdentText(idx, entryAt(position)); };

    std::vector<Keyed> keyed(n);
    for (uint32_t p = 0; p < n; ++p) keyed[p] = {FoldedPrefixKey(nameOf(p)), p};
    SortByText(keyed, nameOf);
    order.byName_.resize(n);
    for (size_t i = 0; i < n; ++i) order.byName_[i] = entryAt(keyed[i].position);

    keyed.clear();
    for (uint32_t p = 0; p < n; ++p)
      if (EntryIdent(idx, entryAt(p)) != 0) keyed.push_back({FoldedPrefixKey(identOf(p)), p});
    SortByText(keyed, identOf);
    order.byIdent_.resize(keyed.size());
    order.identRank_.assign(n, AirportOrder::kNoRank);
    uint32_t rank = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
      const uint32_t p = keyed[i].position;
      if (i > 0 && !SameText(keyed[i - 1], keyed[i], identOf(keyed[i - 1].position), identOf(p))) ++rank;
      order.byIdent_[i] = entryAt(p);
      order.identRank_[slotOf[p]] = rank;
    }
    return order;
  }
};

AirportOrder BuildAirportOrder(const MappedFile* indexFile, const uint8_t* airportTable,
                               std::vector<uint64_t> airportsByOffset) {
  return AirportOrderBuilder::Build(indexFile, airportTable, std::move(airportsByOffset));
}

}  // namespace wexo
