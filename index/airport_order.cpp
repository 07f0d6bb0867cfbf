#include "index/airport_order.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "index/folded_names.h"
#include "index/radix_sort.h"
#include "platform/bulk_memory.h"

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

namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// Eight bytes with the first in the lowest place, whatever the host.
uint64_t LoadLittle64(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// FoldedPrefixKey of eight bytes, the first in the lowest place: the bytes
// from the first zero on cleared, 'A'-'Z' folded, then the first put
// highest. Sets *ended when a zero was among them.
uint64_t FoldedWord(uint64_t word, bool* ended) {
  const uint64_t zeros = (word - kEveryByte) & ~word & (kEveryByte << 7);
  *ended = zeros != 0;
  // The lowest flag marks the first zero exactly; the bytes below it stay.
  if (zeros != 0) word &= ((zeros & -zeros) >> 7) - 1;
  const uint64_t low7 = word & ~(kEveryByte << 7);
  const uint64_t atLeastA = low7 + kEveryByte * (0x80 - 'A');
  const uint64_t aboveZ = low7 + kEveryByte * (0x80 - 'Z' - 1);
  const uint64_t upper = atLeastA & ~aboveZ & ~word & (kEveryByte << 7);
  return __builtin_bswap64(word | upper >> 2);
}

// EntryTextKey for a file of `size` bytes.
TextKey EntryTextKeyIn(const MappedFile* indexFile, uint64_t size, uint32_t offset) {
  const char* text = EntryName(indexFile, offset);
  if (uint64_t(offset) + index_entry::kNameText + 16 > size) return TextKeyOf(text);
  bool ended;
  const uint64_t key = FoldedWord(LoadLittle64(text), &ended);
  return {key, ended ? 0 : FoldedWord(LoadLittle64(text + 8), &ended)};
}

}  // namespace

TextKey EntryTextKey(const MappedFile* indexFile, uint32_t offset) {
  return EntryTextKeyIn(indexFile, MappedFileSize(indexFile), offset);
}

size_t AirportOrder::MemoryBytes() const {
  return sizeof(uint32_t) * (m_byName.capacity() + m_byIdent.capacity() + m_cityByName.capacity() +
                             m_cities.capacity() + m_identlessSlots.capacity() + m_foldedNames.capacity()) +
         sizeof(uint16_t) * m_identStretch.capacity() + sizeof(uint32_t) * m_identStretchRunEnds.capacity();
}

// Four at a time, so that the compiler copies them in one vector each.
void AirportOrder::CopyIdentOrder(size_t first, size_t last, uint32_t* out) const {
  const uint32_t* in = m_byIdent.data() + first;
  const size_t n = last - first;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    out[i] = in[i] & ~kSameIdentBit;
    out[i + 1] = in[i + 1] & ~kSameIdentBit;
    out[i + 2] = in[i + 2] & ~kSameIdentBit;
    out[i + 3] = in[i + 3] & ~kSameIdentBit;
  }
  for (; i < n; ++i) out[i] = in[i] & ~kSameIdentBit;
}

void AirportOrder::CopyIdentOrderReversed(size_t first, size_t last, uint32_t* out) const {
  const uint32_t* in = m_byIdent.data() + first;
  const size_t n = last - first;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    out[i] = in[n - 1 - i] & ~kSameIdentBit;
    out[i + 1] = in[n - 2 - i] & ~kSameIdentBit;
    out[i + 2] = in[n - 3 - i] & ~kSameIdentBit;
    out[i + 3] = in[n - 4 - i] & ~kSameIdentBit;
  }
  for (; i < n; ++i) out[i] = in[n - 1 - i] & ~kSameIdentBit;
}

namespace {

// A text's first sixteen bytes as keys, and the airport it belongs to.
struct Keyed {
  uint64_t key;     // FoldedPrefixKey of the text
  uint64_t next;    // of its next eight bytes, or of the eight after the last compared
  uint32_t offset;  // the airport entry
  uint32_t slot;    // the airport's table position, then its name slot; an identifier's stretch
};

// A stable sort of a short run by `less`: an insertion sort, without the
// merge's buffer.
template <typename T, typename Less>
void InsertionSort(T* first, T* last, const Less& less) {
  for (T* it = first + 1; it < last; ++it)
    for (T* at = it; at != first && less(*at, *(at - 1)); --at) std::swap(*at, *(at - 1));
}

// `key`, the FoldedPrefixKey of a text's eight-byte word `word`, with the
// bytes from kMaxNameBytes on taken as its end.
uint64_t ShownWordKey(uint64_t key, int word) {
  const int shownBytes = int(kMaxNameBytes) - 8 * word;
  return shownBytes >= 8 ? key : key & ~(~uint64_t(0) >> (8 * shownBytes));
}

// Orders a run of texts equal in their first `depth` eight-byte words (none
// of which held the end of the texts) by their words from `depth` on, equal
// texts in their present order: by the word at `depth` (in `next`), then
// the runs still alike one word further. `wordOf(offset, at)` is the
// FoldedPrefixKey of the text of `offset` from its byte `at` on.
template <typename WordOf>
void SortTiedRun(Keyed* first, Keyed* last, int depth, const WordOf& wordOf) {
  // Insertion sorts runs up to this long: the copies of a name that differ
  // in their last bytes alone come in runs of tens, and a merge sort's
  // buffer for each would cost more than its moves save.
  constexpr ptrdiff_t kShortRun = 64;
  auto nextLess = [](const Keyed& a, const Keyed& b) { return a.next < b.next; };
  if (last - first <= kShortRun)
    InsertionSort(first, last, nextLess);
  else
    std::stable_sort(first, last, nextLess);
  for (Keyed* i = first; i < last;) {
    Keyed* j = i + 1;
    while (j < last && j->next == i->next) ++j;
    // Texts compare by their shown part: the runs end at kMaxNameBytes.
    if (j - i > 1 && (i->next & 0xFF) != 0 && (depth + 1) * 8 < int(kMaxNameBytes)) {
      for (Keyed* t = i; t < j; ++t) t->next = ShownWordKey(wordOf(t->offset, 8 * (depth + 1)), depth + 1);
      SortTiedRun(i, j, depth + 1, wordOf);
    }
    i = j;
  }
}

// Orders texts as CompareNoCase does, keeping equal texts in their present
// order: a stable radix sort on the folded 8-byte prefix, then inside each
// run of equal prefixes that could still differ further on, the same on the
// next eight bytes and as many more as the run needs. `next` of the items
// is their next word when `nextKnown`, else read here for the runs that
// need it; it is left unspecified. `spare` is the radix sort's buffer.
// `textOf(offset)` is the text itself: the texts that tie are read again
// in this order, far from where the walk through the file left them, so
// the memory is asked for them some items ahead.
template <typename Keys, typename WordOf, typename TextOf>
void SortByText(Keys& keyed, const WordOf& wordOf, const TextOf& textOf, bool nextKnown, Keys& spare) {
  RadixSort(
      keyed, [](const Keyed& k) { return k.key; }, 64, spare);
  constexpr size_t kAhead = 24;
  const size_t readFrom = nextKnown ? 16 : 8;
  auto ties = [&](size_t i) {
    return (keyed[i].key & 0xFF) != 0 &&
           ((i > 0 && keyed[i - 1].key == keyed[i].key) || (i + 1 < keyed.size() && keyed[i + 1].key == keyed[i].key));
  };
  size_t asked = 0;
  for (size_t begin = 0; begin < keyed.size();) {
    size_t end = begin + 1;
    while (end < keyed.size() && keyed[end].key == keyed[begin].key) ++end;
    for (asked = std::max(asked, end); asked < std::min(end + kAhead, keyed.size()); ++asked)
      if (ties(asked)) __builtin_prefetch(textOf(keyed[asked].offset) + readFrom);
    if (end - begin > 1 && (keyed[begin].key & 0xFF) != 0) {
      if (!nextKnown)
        for (size_t k = begin; k < end; ++k) keyed[k].next = wordOf(keyed[k].offset, 8);
      SortTiedRun(keyed.data() + begin, keyed.data() + end, 1, wordOf);
    }
    begin = end;
  }
}

void PutLittle32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Gives a vector's memory back (an assignment of {} would keep it).
template <typename Vector>
void Release(Vector& v) {
  Vector().swap(v);
}

// The first key of no text: a text's bytes after its end are zeros, so a
// key whose first byte is 0 is 0.
constexpr uint64_t kNoIdentKey = 1;

// A city holding airports, with its state and its place among the cities
// by offset.
struct CityOfState {
  uint32_t state, city;
  uint32_t found;
};

// A state holding airports, with its country and region and its cities:
// `count` of them from `first` on, in the cities by state.
struct StateCities {
  uint32_t region, country, state;
  uint32_t first, count;
};

}  // namespace

class AirportOrderBuilder {
 public:
  static constexpr size_t kKeptHead = 16;

  static AirportOrder Build(const MappedFile* idx, const std::vector<uint64_t>& byOffset) {
    AirportOrder order;
    const size_t n = byOffset.size();
    if (n == 0 || (byOffset.back() >> 32) >= AirportOrder::kSameIdentBit) return order;
    MarkSpan(order, byOffset);
    const uint64_t size = MappedFileSize(idx);

    auto identOf = [&](uint32_t airport) { return AirportIdentText(idx, airport); };
    // A text's folded word from byte `at` on, eight bytes at once where the
    // file holds them: tied names are read again in name order, far from
    // the walk through the file, and each read should wait on memory once.
    const char* fileEnd = reinterpret_cast<const char*>(idx->view) + size;
    auto wordAt = [fileEnd](const char* text, int at) {
      const char* p = text + at;
      if (fileEnd - p < 8) return FoldedPrefixKey(p);
      bool ended;
      return FoldedWord(LoadLittle64(p), &ended);
    };
    auto nameWord = [&](uint32_t airport, int at) { return wordAt(EntryName(idx, airport), at); };
    auto identWord = [&](uint32_t airport, int at) { return wordAt(identOf(airport), at); };

    // The keys are read walking INDEX_FILE forwards (airports by offset, an
    // identifier entry near its airport), which the memory reads ahead of,
    // and laid out by table position, the order equal names keep.
    // Identifiers are short and seldom tie in their first eight bytes: only
    // their first word is kept, the next read for the few runs that tie.
    BulkVector<Keyed> keyed(n), spare;
    BulkVector<uint64_t> identKeys(n);  // by table position; kNoIdentKey for an airport without one
    BulkVector<uint32_t> cityOf(n);     // by table position
    std::vector<uint32_t> foldingAt;    // table positions of the names that fold beyond ASCII
    for (uint64_t a : byOffset) {
      const uint32_t entry = uint32_t(a >> 32), p = uint32_t(a);
      const TextKey name = EntryTextKeyIn(idx, size, entry);
      if (FoldsBeyondAscii(ShownName(EntryName(idx, entry)))) foldingAt.push_back(p);
      keyed[p] = {name.key, name.next, entry, p};
      const uint32_t ident = EntryIdent(idx, entry);
      identKeys[p] = ident != 0 ? wordAt(EntryName(idx, ident), 0) : kNoIdentKey;
      cityOf[p] = EntryParent(idx, entry);
    }
    SortByText(
        keyed, nameWord, [&](uint32_t airport) { return EntryName(idx, airport); }, true, spare);
    order.m_byName.resize(n);
    for (size_t i = 0; i < n; ++i) order.m_byName[i] = keyed[i].offset;

    // The identifier keys and cities put in name order: written to where
    // each airport went, walking the table positions, rather than read from
    // where it came from, which would wait on memory at every airport.
    BulkVector<uint32_t> nameSlot(n);  // by table position
    for (size_t i = 0; i < n; ++i) nameSlot[keyed[i].slot] = uint32_t(i);
    BulkVector<uint64_t> identByName(n);
    BulkVector<uint32_t> cityByName(n);
    for (size_t p = 0; p < n; ++p) {
      identByName[nameSlot[p]] = identKeys[p];
      cityByName[nameSlot[p]] = cityOf[p];
    }
    Release(identKeys);
    Release(cityOf);
    // The names found to fold during the walk through the file, by name
    // slot: only those are read again in name order.
    for (uint32_t& at : foldingAt) at = nameSlot[at];
    order.m_foldedNames = FoldedNameSlotsAmong(foldingAt, [&](size_t i) { return EntryName(idx, order.m_byName[i]); });
    std::vector<uint32_t>().swap(foldingAt);
    Release(nameSlot);

    // Airports with an identifier, made in name order: the stable sort
    // keeps equal identifiers so. Each carries its stretch, the number of
    // airports without an identifier before it by name.
    // In the names' memory, which is already the process's.
    BulkVector<Keyed> identKeyed = std::move(keyed);
    identKeyed.clear();
    for (size_t i = 0; i < n; ++i) {
      if (identByName[i] == kNoIdentKey) {
        order.m_identlessSlots.push_back(uint32_t(i));
        continue;
      }
      identKeyed.push_back({identByName[i], 0, order.m_byName[i], uint32_t(order.m_identlessSlots.size())});
    }
    Release(identByName);
    SortByText(identKeyed, identWord, identOf, false, spare);
    Release(spare);
    // Stretches numbered in 16 bits: beyond that, ordering rows by
    // identifier finds the stretches from the rows themselves.
    if (!order.m_identlessSlots.empty() && order.m_identlessSlots.size() <= UINT16_MAX) {
      order.m_identStretch.resize(identKeyed.size());
      for (size_t i = 0; i < identKeyed.size(); ++i) order.m_identStretch[i] = uint16_t(identKeyed[i].slot);
      KeepLongStretchRuns(order);
    }
    // Neighbours with different first keys differ, with equal ones that
    // hold the texts' ends are equal; the few others are compared whole.
    auto sameIdent = [&](const Keyed& a, const Keyed& b) {
      if (a.key != b.key) return false;
      return (a.key & 0xFF) == 0 || CompareNoCase(identOf(a.offset), identOf(b.offset)) == 0;
    };
    order.m_byIdent.resize(identKeyed.size());
    for (size_t i = 0; i < identKeyed.size(); ++i) {
      const bool same = i > 0 && sameIdent(identKeyed[i - 1], identKeyed[i]);
      order.m_byIdent[i] = identKeyed[i].offset | (same ? AirportOrder::kSameIdentBit : 0);
      order.m_sharedIdents = order.m_sharedIdents || same;
    }
    Release(identKeyed);

    NumberCities(order, idx, cityByName);
    order.m_cityByName = std::move(cityByName);
    return order;
  }

 private:
  // The ends of the runs of one stretch in the identifier order, kept when
  // they are at least kLongRun airports long on average: then they take at
  // most half a byte per airport.
  static constexpr size_t kLongRun = 8;
  static void KeepLongStretchRuns(AirportOrder& order) {
    const std::vector<uint16_t>& stretch = order.m_identStretch;
    size_t runs = 0;
    for (size_t i = 0; i < stretch.size(); ++i) runs += i == 0 || stretch[i] != stretch[i - 1];
    if (runs * kLongRun > stretch.size()) return;
    order.m_identStretchRunEnds.reserve(runs);
    for (size_t i = 1; i <= stretch.size(); ++i)
      if (i == stretch.size() || stretch[i] != stretch[i - 1]) order.m_identStretchRunEnds.push_back(uint32_t(i));
  }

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

 public:
  // The kept numbers: how many airports, identifiers, folded names and
  // cities, then the name order, the identifier order (with its marks of
  // equal identifiers), the folded names, the cities and each airport's city
  // by name slot.
  static BulkVector<uint8_t> Bytes(const AirportOrder& order) {
    const size_t n = order.m_byName.size();
    BulkVector<uint8_t> out(kKeptHead +
                            4 * (2 * n + order.m_byIdent.size() + order.m_foldedNames.size() + order.m_cities.size()));
    uint8_t* at = out.data();
    for (const size_t count : {n, order.m_byIdent.size(), order.m_foldedNames.size(), order.m_cities.size()}) {
      PutLittle32(at, uint32_t(count));
      at += 4;
    }
    auto put = [&at](const uint32_t* values, size_t count) {
      for (size_t i = 0; i < count; ++i, at += 4) PutLittle32(at, values[i]);
    };
    put(order.m_byName.data(), n);
    put(order.m_byIdent.data(), order.m_byIdent.size());
    put(order.m_foldedNames.data(), order.m_foldedNames.size());
    put(order.m_cities.data(), order.m_cities.size());
    put(order.m_cityByName.data(), n);
    return out;
  }

  static bool FromBytes(const uint8_t* bytes, size_t size, const MappedFile* idx, const std::vector<uint64_t>& byOffset,
                        AirportOrder* out) {
    const size_t n = byOffset.size();
    if (n == 0 || (byOffset.back() >> 32) >= AirportOrder::kSameIdentBit || size < kKeptHead) return false;
    const size_t idents = ReadU32(bytes + 4), folded = ReadU32(bytes + 8), cityCount = ReadU32(bytes + 12);
    if (ReadU32(bytes) != n || idents > n || folded > n || cityCount > n ||
        size != kKeptHead + 4 * (2 * n + idents + folded + cityCount))
      return false;
    AirportOrder order;
    MarkSpan(order, byOffset);
    const uint8_t* at = bytes + kKeptHead;
    auto take = [&at](auto& values, size_t count) {
      values.resize(count);
      for (size_t i = 0; i < count; ++i, at += 4) values[i] = ReadU32(at);
    };
    take(order.m_byName, n);
    take(order.m_byIdent, idents);
    take(order.m_foldedNames, folded);
    take(order.m_cities, cityCount);
    take(order.m_cityByName, n);

    // Each airport's place among the airports by offset, from its mark.
    const AirportRanks ranks(order, byOffset);
    constexpr uint32_t kNone = AirportRanks::kNone;
    // Each offset's place, some offsets ahead of its check against the
    // airports: the places are far apart in memory, and the checks should
    // not wait on them one by one.
    constexpr size_t kAhead = 16;
    uint32_t ahead[kAhead];
    auto placesOf = [&](const auto& offsets, size_t count, auto&& use) {
      auto offsetAt = [&](size_t i) { return uint32_t(offsets[i]) & ~AirportOrder::kSameIdentBit; };
      for (size_t i = 0; i < std::min(kAhead, count); ++i) ahead[i] = ranks.MarkedRank(offsetAt(i));
      for (size_t i = 0; i < count; ++i) {
        const uint32_t k = ahead[i % kAhead];
        if (i + kAhead < count) {
          const uint32_t next = ahead[i % kAhead] = ranks.MarkedRank(offsetAt(i + kAhead));
          if (next != kNone) __builtin_prefetch(&byOffset[next]);
        }
        if (k == kNone || uint32_t(byOffset[k] >> 32) != offsetAt(i) || !use(i, k)) return false;
      }
      return true;
    };
    // Every airport once by name...
    BulkVector<uint32_t> slotOf(n, kNone);  // by place by offset
    if (!placesOf(order.m_byName, n, [&](size_t i, uint32_t k) {
          if (slotOf[k] != kNone) return false;
          slotOf[k] = uint32_t(i);
          return true;
        }))
      return false;
    // ... and at most once by identifier.
    std::vector<uint64_t> hasIdent((n + 63) / 64);  // by name slot
    BulkVector<uint32_t> identSlot(idents);
    BulkVector<uint32_t> identPlace(idents);
    if (!placesOf(order.m_byIdent, idents, [&](size_t j, uint32_t k) {
          identPlace[j] = k;
          return true;
        }))
      return false;
    for (size_t j = 0; j < idents; ++j) {
      const uint32_t k = identPlace[j];
      if (j + kAhead < idents) __builtin_prefetch(&slotOf[identPlace[j + kAhead]]);
      const uint32_t slot = identSlot[j] = slotOf[k];
      if (hasIdent[slot >> 6] >> (slot & 63) & 1) return false;
      hasIdent[slot >> 6] |= uint64_t(1) << (slot & 63);
      order.m_sharedIdents = order.m_sharedIdents || (j > 0 && (order.m_byIdent[j] & AirportOrder::kSameIdentBit));
    }
    if (idents > 0) order.m_byIdent[0] &= ~AirportOrder::kSameIdentBit;
    for (const uint32_t slot : order.m_foldedNames)
      if (slot >= n) return false;
    // Each airport's city as the file gives it, walking the file forwards;
    // every city listed once, and of some airport.
    std::vector<bool> cityUsed(cityCount);
    for (size_t k = 0; k < n; ++k) {
      const uint32_t number = order.m_cityByName[slotOf[k]];
      if (number >= cityCount || order.m_cities[number] != EntryParent(idx, uint32_t(byOffset[k] >> 32))) return false;
      cityUsed[number] = true;
    }
    if (std::find(cityUsed.begin(), cityUsed.end(), false) != cityUsed.end()) return false;
    std::vector<uint32_t> distinct = order.m_cities;
    std::sort(distinct.begin(), distinct.end());
    if (std::adjacent_find(distinct.begin(), distinct.end()) != distinct.end()) return false;

    // The airports without an identifier and the stretches between them,
    // as a build makes them.
    for (uint32_t i = 0; i < n; ++i)
      if (!(hasIdent[i >> 6] >> (i & 63) & 1)) order.m_identlessSlots.push_back(i);
    if (!order.m_identlessSlots.empty() && order.m_identlessSlots.size() <= UINT16_MAX) {
      BulkVector<uint16_t> stretchAt(n);  // by name slot
      for (uint32_t i = 0, s = 0; i < n; ++i) {
        stretchAt[i] = uint16_t(s);
        s += !(hasIdent[i >> 6] >> (i & 63) & 1);
      }
      order.m_identStretch.resize(idents);
      for (size_t j = 0; j < idents; ++j) order.m_identStretch[j] = stretchAt[identSlot[j]];
      KeepLongStretchRuns(order);
    }
    *out = std::move(order);
    return true;
  }

 private:
  // Turns each airport's city entry (by name slot) into its city number.
  static void NumberCities(AirportOrder& order, const MappedFile* idx, BulkVector<uint32_t>& cityByName) {
    const size_t n = cityByName.size();
    // Offsets inside the file: the sorts skip the digits above its size.
    const int offsetBits = std::bit_width(MappedFileSize(idx));
    BulkVector<uint64_t> byCity(n);  // city offset << 32 | name slot
    for (size_t i = 0; i < n; ++i) byCity[i] = uint64_t(cityByName[i]) << 32 | i;
    RadixSort(
        byCity, [](uint64_t c) { return c >> 32; }, offsetBits);
    // The distinct cities by offset with their states; `found` numbers them
    // in that order.
    std::vector<CityOfState> cities;
    BulkVector<uint32_t> found(n);
    for (size_t k = 0; k < n; ++k) {
      const uint32_t city = uint32_t(byCity[k] >> 32);
      if (cities.empty() || cities.back().city != city)
        cities.push_back({EntryParent(idx, city), city, uint32_t(cities.size())});
      found[k] = uint32_t(cities.size() - 1);
    }
    // By state, then the far fewer states by country and region, each
    // state's cities staying in offset order.
    RadixSort(
        cities, [](const CityOfState& c) { return c.state; }, offsetBits);
    std::vector<StateCities> states;
    for (uint32_t j = 0; j < cities.size(); ++j) {
      if (states.empty() || states.back().state != cities[j].state) {
        const uint32_t country = EntryParent(idx, cities[j].state);
        states.push_back({EntryParent(idx, country), country, cities[j].state, j, 0});
      }
      ++states.back().count;
    }
    RadixSort(
        states, [](const StateCities& s) { return s.country; }, offsetBits);
    RadixSort(
        states, [](const StateCities& s) { return s.region; }, offsetBits);
    order.m_cities.resize(cities.size());
    std::vector<uint32_t> numberOf(cities.size());
    uint32_t number = 0;
    for (const StateCities& s : states)
      for (uint32_t j = s.first; j < s.first + s.count; ++j, ++number) {
        order.m_cities[number] = cities[j].city;
        numberOf[cities[j].found] = number;
      }
    for (size_t k = 0; k < n; ++k) cityByName[uint32_t(byCity[k])] = numberOf[found[k]];
  }
};

AirportRanks::AirportRanks(const AirportOrder& span, SpanOnly)
    : m_first(span.firstAirport()),
      m_last(span.lastAirport()),
      m_shift(span.markShift()),
      m_words(((size_t(m_last - m_first) >> m_shift) >> 6) + 1, 0),
      m_before(m_words.size()) {}

AirportRanks::AirportRanks(const AirportOrder& order) : AirportRanks(order, SpanOnly{}) {
  for (const uint32_t airport : order.byName()) Mark(airport);
  Count();
}

AirportRanks::AirportRanks(const AirportOrder& span, const std::vector<uint64_t>& airportsByOffset)
    : AirportRanks(span, SpanOnly{}) {
  for (const uint64_t a : airportsByOffset) Mark(uint32_t(a >> 32));
  Count();
}

void AirportRanks::Count() {
  uint32_t count = 0;
  for (size_t w = 0; w < m_words.size(); ++w) {
    m_before[w] = count;
    count += uint32_t(std::popcount(m_words[w]));
  }
}

static_assert(AirportOrderMostBytes(0) == AirportOrderBuilder::kKeptHead);

AirportOrder BuildAirportOrder(const MappedFile* indexFile, const std::vector<uint64_t>& airportsByOffset) {
  return AirportOrderBuilder::Build(indexFile, airportsByOffset);
}

BulkVector<uint8_t> AirportOrderBytes(const AirportOrder& order) { return AirportOrderBuilder::Bytes(order); }

bool AirportOrderFromBytes(const uint8_t* bytes, size_t size, const MappedFile* indexFile,
                           const std::vector<uint64_t>& airportsByOffset, AirportOrder* order) {
  return AirportOrderBuilder::FromBytes(bytes, size, indexFile, airportsByOffset, order);
}

}  // namespace wexo
