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

size_t AirportOrder::MemoryBytes() const {
  return sizeof(uint32_t) *
         (m_byName.capacity() + m_byIdent.capacity() + m_cityByName.capacity() + m_cities.capacity());
}

namespace {

struct Keyed {
  uint64_t key;     // FoldedPrefixKey of the text
  uint32_t offset;  // the airport entry
  uint32_t slot;    // where its next key is: table position, then name slot
};

// Orders texts as CompareNoCase does, keeping equal texts in their present
// order: a stable radix sort on the folded 8-byte prefix, then inside each
// run of equal prefixes that could still differ further on, the next eight
// bytes (`nextKeys` by slot) and if need be the whole texts.
template <typename TextOf>
void SortByText(std::vector<Keyed>& keyed, const std::vector<uint64_t>& nextKeys, const TextOf& textOf) {
  RadixSort(
      keyed, [](const Keyed& k) { return k.key; }, 64);
  for (size_t begin = 0; begin < keyed.size();) {
    size_t end = begin + 1;
    while (end < keyed.size() && keyed[end].key == keyed[begin].key) ++end;
    if (end - begin > 1 && (keyed[begin].key & 0xFF) != 0)
      std::stable_sort(keyed.begin() + ptrdiff_t(begin), keyed.begin() + ptrdiff_t(end),
                       [&](const Keyed& a, const Keyed& b) {
                         const uint64_t na = nextKeys[a.slot], nb = nextKeys[b.slot];
                         if (na != nb) return na < nb;
                         return (na & 0xFF) != 0 && CompareNoCase(textOf(a.offset), textOf(b.offset)) < 0;
                       });
    begin = end;
  }
}

// Whether two neighbours of a SortByText order hold equal texts: different
// keys differ, equal keys of texts that ended within them are equal.
template <typename TextOf>
bool SameText(const Keyed& a, const Keyed& b, const std::vector<uint64_t>& nextKeys, const TextOf& textOf) {
  if (a.key != b.key) return false;
  if ((a.key & 0xFF) == 0) return true;
  const uint64_t na = nextKeys[a.slot], nb = nextKeys[b.slot];
  if (na != nb) return false;
  return (na & 0xFF) == 0 || CompareNoCase(textOf(a.offset), textOf(b.offset)) == 0;
}

// The key of no text: a key of 0 is the empty text's, whose next key is 0.
constexpr TextKey kNoIdent{0, 1};

// A city holding airports with the offsets of its state, country and region.
struct CityChain {
  uint32_t region, country, state, city;
};

}  // namespace

class AirportOrderBuilder {
 public:
  static AirportOrder Build(const MappedFile* idx, const std::vector<uint64_t>& byOffset) {
    AirportOrder order;
    const size_t n = byOffset.size();
    if (n == 0 || (byOffset.back() >> 32) >= AirportOrder::kSameIdentBit) return order;
    MarkSpan(order, byOffset);

    auto nameOf = [&](uint32_t airport) { return EntryName(idx, airport); };
    auto identOf = [&](uint32_t airport) { return AirportIdentText(idx, airport); };

    // The keys are read walking INDEX_FILE forwards (airports by offset, an
    // identifier entry near its airport), which the memory reads ahead of,
    // and laid out by table position, the order equal names keep.
    std::vector<Keyed> keyed(n);
    std::vector<uint64_t> nextKeys(n);
    std::vector<TextKey> identKeys(n);  // by table position; kNoIdent for an airport without one
    std::vector<uint32_t> cityOf(n);    // by table position
    for (uint64_t a : byOffset) {
      const uint32_t entry = uint32_t(a >> 32), p = uint32_t(a);
      const TextKey name = TextKeyOf(EntryName(idx, entry));
      keyed[p] = {name.key, entry, p};
      nextKeys[p] = name.next;
      identKeys[p] = EntryIdent(idx, entry) != 0 ? TextKeyOf(AirportIdentText(idx, entry)) : kNoIdent;
      cityOf[p] = EntryParent(idx, entry);
    }
    SortByText(keyed, nextKeys, nameOf);
    order.m_byName.resize(n);
    for (size_t i = 0; i < n; ++i) order.m_byName[i] = keyed[i].offset;

    // Airports with an identifier, made in name order: the stable sort
    // keeps equal identifiers so.
    std::vector<Keyed> identKeyed;
    identKeyed.reserve(n);
    std::vector<uint32_t> cityByName(n);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t p = keyed[i].slot;
      cityByName[i] = cityOf[p];
      if (identKeys[p] == kNoIdent) continue;
      identKeyed.push_back({identKeys[p].key, keyed[i].offset, uint32_t(i)});
      nextKeys[i] = identKeys[p].next;
    }
    keyed = {};
    identKeys = {};
    cityOf = {};
    SortByText(identKeyed, nextKeys, identOf);
    order.m_byIdent.resize(identKeyed.size());
    for (size_t i = 0; i < identKeyed.size(); ++i) {
      const bool same = i > 0 && SameText(identKeyed[i - 1], identKeyed[i], nextKeys, identOf);
      order.m_byIdent[i] = identKeyed[i].offset | (same ? AirportOrder::kSameIdentBit : 0);
      order.m_sharedIdents = order.m_sharedIdents || same;
    }
    identKeyed = {};
    nextKeys = {};

    NumberCities(order, idx, cityByName);
    order.m_cityByName = std::move(cityByName);
    return order;
  }

 private:
  // The span of airport offsets and the largest shift, at most 5, under
  // which no two airports share a mark.
  static void MarkSpan(AirportOrder& order, const std::vector<uint64_t>& byOffset) {
    order.m_firstAirport = uint32_t(byOffset.front() >> 32);
    order.m_lastAirport = uint32_t(byOffset.back() >> 32);
    uint32_t gap = UINT32_MAX;
    for (size_t k = 1; k < byOffset.size(); ++k)
      gap = std::min(gap, uint32_t(byOffset[k] >> 32) - uint32_t(byOffset[k - 1] >> 32));
    int shift = 0;
    while (shift < 5 && (uint64_t(2) << shift) <= gap) ++shift;
    order.m_markShift = shift;
  }

  // Turns each airport's city entry (by name slot) into its city number.
  static void NumberCities(AirportOrder& order, const MappedFile* idx, std::vector<uint32_t>& cityByName) {
    const size_t n = cityByName.size();
    std::vector<uint64_t> byCity(n);  // city offset << 32 | name slot
    for (size_t i = 0; i < n; ++i) byCity[i] = uint64_t(cityByName[i]) << 32 | i;
    RadixSort(
        byCity, [](uint64_t c) { return c >> 32; }, 32);
    // The distinct cities by offset, each with its chain; `found` numbers
    // them in that order.
    std::vector<CityChain> chains;
    std::vector<uint32_t> found(n);
    for (size_t k = 0; k < n; ++k) {
      const uint32_t city = uint32_t(byCity[k] >> 32);
      if (chains.empty() || chains.back().city != city) {
        const uint32_t state = EntryParent(idx, city);
        const uint32_t country = EntryParent(idx, state);
        chains.push_back({EntryParent(idx, country), country, state, city});
      }
      found[k] = uint32_t(chains.size() - 1);
    }
    // Stable passes from the last key to the first leave the cities ordered
    // by region, country, state and offset.
    std::vector<uint32_t> numbers(chains.size());
    for (uint32_t j = 0; j < numbers.size(); ++j) numbers[j] = j;
    RadixSort(
        numbers, [&](uint32_t j) { return chains[j].state; }, 32);
    RadixSort(
        numbers, [&](uint32_t j) { return chains[j].country; }, 32);
    RadixSort(
        numbers, [&](uint32_t j) { return chains[j].region; }, 32);
    order.m_cities.resize(chains.size());
    std::vector<uint32_t> numberOf(chains.size());
    for (uint32_t number = 0; number < numbers.size(); ++number) {
      order.m_cities[number] = chains[numbers[number]].city;
      numberOf[numbers[number]] = number;
    }
    for (size_t k = 0; k < n; ++k) cityByName[uint32_t(byCity[k])] = numberOf[found[k]];
  }
};

AirportOrder BuildAirportOrder(const MappedFile* indexFile, const std::vector<uint64_t>& airportsByOffset) {
  return AirportOrderBuilder::Build(indexFile, airportsByOffset);
}

}  // namespace wexo
