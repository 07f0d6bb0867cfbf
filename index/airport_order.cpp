#include "index/airport_order.h"

#include <algorithm>

#include "index/radix_sort.h"

namespace wexo {

uint64_t FoldedPrefixKey(const char* text) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  uint64_t key = 0;
  int i = 0;
  for (; i < 8 && t[i] != 0; ++i) key = key << 8 | FoldByte(t[i]);
  // An empty text is all zeros; a shift by the key's whole width is not.
  return i == 0 ? 0 : key << (8 * (8 - i));
}

TextKey TextKeyOf(const char* text) {
  const uint64_t key = FoldedPrefixKey(text);
  // A text that goes on past its first eight bytes has no zero among them.
  return {key, (key & 0xFF) != 0 ? FoldedPrefixKey(text + 8) : 0};
}

uint32_t AirportOrder::IdentRank(uint32_t airportOffset) const {
  // Airport entries are spread evenly enough through INDEX_FILE that a
  // guess from the offset lands near; a few guesses, then halving.
  size_t lo = 0, hi = m_offsets.size();
  for (int guess = 0; guess < 3 && lo < hi; ++guess) {
    const uint32_t first = m_offsets[lo], last = m_offsets[hi - 1];
    if (airportOffset < first || airportOffset > last) return kNoRank;
    const size_t at = lo + size_t(double(airportOffset - first) / (double(last - first) + 1) * double(hi - lo));
    if (m_offsets[at] == airportOffset) return m_identRank[at];
    if (m_offsets[at] < airportOffset)
      lo = at + 1;
    else
      hi = at;
  }
  const auto it = std::lower_bound(m_offsets.begin() + ptrdiff_t(lo), m_offsets.begin() + ptrdiff_t(hi), airportOffset);
  if (it == m_offsets.begin() + ptrdiff_t(hi) || *it != airportOffset) return kNoRank;
  return m_identRank[size_t(it - m_offsets.begin())];
}

bool AirportOrder::IdentRanks(const std::vector<uint32_t>& rows, std::vector<uint32_t>& ranks) const {
  ranks.resize(rows.size());
  if (rows.size() * 16 < m_offsets.size()) {
    for (size_t i = 0; i < rows.size(); ++i)
      if ((ranks[i] = IdentRank(rows[i])) == kNoRank) return false;
    return true;
  }
  // Many rows: put them in offset order and walk them along the airports'
  // offsets, instead of a search per row.
  std::vector<uint64_t> byOffset(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) byOffset[i] = uint64_t(rows[i]) << 32 | i;
  RadixSort(
      byOffset, [](uint64_t r) { return r >> 32; }, 32);
  size_t k = 0;
  for (uint64_t r : byOffset) {
    const uint32_t offset = uint32_t(r >> 32);
    while (k < m_offsets.size() && m_offsets[k] < offset) ++k;
    if (k == m_offsets.size() || m_offsets[k] != offset || m_identRank[k] == kNoRank) return false;
    ranks[uint32_t(r)] = m_identRank[k];
  }
  return true;
}

size_t AirportOrder::MemoryBytes() const {
  return sizeof(uint32_t) *
         (m_byName.capacity() + m_byIdent.capacity() + m_offsets.capacity() + m_identRank.capacity());
}

namespace {

struct Keyed {
  uint64_t key;       // FoldedPrefixKey of the text
  uint32_t position;  // airport table position
};

// Orders texts as CompareNoCase does, equal texts by table position: a
// stable radix sort on the folded 8-byte prefix, then inside each run of
// equal prefixes that could still differ further on, the next eight bytes
// (`nextKeys`, by table position) and if need be the whole texts.
template <typename TextOf>
void SortByText(std::vector<Keyed>& keyed, const std::vector<uint64_t>& nextKeys, const TextOf& textOf) {
  // Made in table order; the stable passes keep equal keys so.
  RadixSort(
      keyed, [](const Keyed& k) { return k.key; }, 64);
  for (size_t begin = 0; begin < keyed.size();) {
    size_t end = begin + 1;
    while (end < keyed.size() && keyed[end].key == keyed[begin].key) ++end;
    if (end - begin > 1 && (keyed[begin].key & 0xFF) != 0)
      std::stable_sort(keyed.begin() + ptrdiff_t(begin), keyed.begin() + ptrdiff_t(end),
                       [&](const Keyed& a, const Keyed& b) {
                         const uint64_t na = nextKeys[a.position], nb = nextKeys[b.position];
                         if (na != nb) return na < nb;
                         return (na & 0xFF) != 0 && CompareNoCase(textOf(a.position), textOf(b.position)) < 0;
                       });
    begin = end;
  }
}

bool SameText(const char* a, const char* b) { return CompareNoCase(a, b) == 0; }

}  // namespace

class AirportOrderBuilder {
 public:
  static AirportOrder Build(const MappedFile* idx, const uint8_t* table, std::vector<uint64_t> byOffset) {
    AirportOrder order;
    const size_t n = byOffset.size();
    order.m_offsets.resize(n);
    std::vector<uint32_t> slotOf(n);      // table position -> index in m_offsets
    std::vector<uint32_t> positionOf(n);  // index in m_offsets -> table position
    for (size_t k = 0; k < n; ++k) {
      order.m_offsets[k] = uint32_t(byOffset[k] >> 32);
      positionOf[k] = uint32_t(byOffset[k]);
      slotOf[positionOf[k]] = uint32_t(k);
    }
    byOffset = {};

    auto entryAt = [&](uint32_t position) { return TableElement(table, int32_t(position)); };
    auto nameOf = [&](uint32_t position) { return EntryName(idx, entryAt(position)); };
    auto identOf = [&](uint32_t position) { return AirportIdentText(idx, entryAt(position)); };

    // The keys are read walking INDEX_FILE forwards (airports by offset, an
    // identifier entry near its airport), which the memory reads ahead of,
    // and laid out by table position, the order equal texts keep.
    std::vector<Keyed> keyed(n);
    std::vector<uint64_t> nextKeys(n);  // by table position
    std::vector<TextKey> identKeys(n);
    std::vector<uint8_t> hasIdent(n);
    for (size_t k = 0; k < n; ++k) {
      const uint32_t entry = order.m_offsets[k];
      const uint32_t p = positionOf[k];
      const TextKey name = TextKeyOf(EntryName(idx, entry));
      keyed[p] = {name.key, p};
      nextKeys[p] = name.next;
      hasIdent[p] = EntryIdent(idx, entry) != 0;
      if (hasIdent[p]) identKeys[p] = TextKeyOf(AirportIdentText(idx, entry));
    }
    SortByText(keyed, nextKeys, nameOf);
    order.m_byName.resize(n);
    for (size_t i = 0; i < n; ++i) order.m_byName[i] = entryAt(keyed[i].position);

    keyed.clear();
    for (uint32_t p = 0; p < n; ++p)
      if (hasIdent[p]) {
        keyed.push_back({identKeys[p].key, p});
        nextKeys[p] = identKeys[p].next;
      }
    identKeys = {};
    hasIdent = {};
    SortByText(keyed, nextKeys, identOf);
    order.m_byIdent.resize(keyed.size());
    order.m_identRank.assign(n, AirportOrder::kNoRank);
    uint32_t rank = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
      const uint32_t p = keyed[i].position;
      // Neighbours with different keys differ; equal keys of texts that
      // ended within them are equal texts.
      const uint32_t q = i > 0 ? keyed[i - 1].position : 0;
      if (i > 0 && (keyed[i - 1].key != keyed[i].key ||
                    ((keyed[i].key & 0xFF) != 0 &&
                     (nextKeys[q] != nextKeys[p] || ((nextKeys[p] & 0xFF) != 0 && !SameText(identOf(q), identOf(p)))))))
        ++rank;
      order.m_byIdent[i] = entryAt(p);
      order.m_identRank[slotOf[p]] = rank;
    }
    return order;
  }
};

AirportOrder BuildAirportOrder(const MappedFile* indexFile, const uint8_t* airportTable,
                               std::vector<uint64_t> airportsByOffset) {
  return AirportOrderBuilder::Build(indexFile, airportTable, std::move(airportsByOffset));
}

}  // namespace wexo
