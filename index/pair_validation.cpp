#include "index/pair_validation.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "index/entry_kind_map.h"
#include "index/radix_sort.h"
#include "platform/last_error.h"

namespace wexo {
namespace {

constexpr int kTables = 5;
constexpr int kAirportKind = int(IndexTable::Airport);
constexpr int kUnlisted = EntryKindMap::kUnlisted;
constexpr int kUnlistedCity = -2;
constexpr uint64_t kNoZero = UINT64_MAX;
constexpr uint64_t kQuickScanBytes = 512;
constexpr uint64_t kZeroBlockBytes = 512;
const char* const kKindNames[] = {"region", "country", "state", "city", "airport"};

const char* KindWithArticle(int kind) {
  static const char* const kNames[] = {"a region", "a country", "a state", "a city", "an airport"};
  return kind == kUnlisted ? "an entry no table lists" : kNames[kind];
}

// Who an entry check speaks of, formatted only when the check fails.
struct EntryRole {
  int kind;             // the table listing the entry, kUnlisted for an identifier, kUnlistedCity
  uint32_t element;     // its element number in that table
  uint32_t ownerEntry;  // for an identifier or an unlisted city: its airport
};

class PairValidator {
 public:
  PairValidator(const MappedFile* indexFile, const MappedFile* strIndex, IndexProblem* problem)
      : m_index(indexFile),
        m_str(strIndex),
        m_problem(problem),
        m_indexSize(MappedFileSize(indexFile)),
        m_kinds(m_indexSize) {}

  bool Run(std::vector<uint64_t>* airports) {
    if (!CheckHeader()) return false;
    if (!ListEntries(airports)) return false;
    for (int k = 0; k < kTables; ++k) {
      const uint32_t count = Count(k);
      for (uint32_t i = 0; i < count; ++i)
        if (!CheckElement(k, i, Element(k, i))) return false;
    }
    return true;
  }

 private:
  uint32_t Count(int k) const { return (m_offsets[k + 1] - m_offsets[k]) / 4; }
  uint32_t Element(int k, uint32_t i) const { return ReadU32(m_str->view + m_offsets[k] + 4 * uint64_t(i)); }

  bool CheckHeader() {
    const uint64_t strSize = MappedFileSize(m_str);
    if (strSize < kStrIndexHeaderSize)
      return Fail("STR_INDEX", 0, "tableOffset", "the header of six table offsets is cut short (%llu bytes)",
                  static_cast<unsigned long long>(strSize));
    for (int k = 0; k < 6; ++k) {
      m_offsets[k] = ReadU32(m_str->view + 4 * k);
      if (k > 0 && m_offsets[k] < m_offsets[k - 1])
        return Fail("STR_INDEX", 4u * k, TableOffsetField(k),
                    "table offset %d (0x%08X) is smaller than the one before it (0x%08X)", k, m_offsets[k],
                    m_offsets[k - 1]);
    }
    for (int k = 0; k < 6; ++k)
      if (m_offsets[k] > strSize)
        return Fail("STR_INDEX", 4u * k, TableOffsetField(k), "table offset %d (0x%08X) lies past the end of the file",
                    k, m_offsets[k]);
    return true;
  }

  // Records the kind of every listed entry, refuses an entry listed twice
  // and hands back the airports by offset.
  bool ListEntries(std::vector<uint64_t>* airports) {
    for (int k = 0; k < kTables; ++k)
      for (uint32_t i = 0, n = Count(k); i < n; ++i) m_kinds.Add(Element(k, i), k);
    m_kinds.Finish();
    if (m_kinds.repeated()) return FailRepeated(FirstRepeated());
    const uint32_t airportCount = Count(kAirportKind);
    airports->resize(airportCount);
    bool ascending = true;
    for (uint32_t i = 0; i < airportCount; ++i) {
      (*airports)[i] = uint64_t(Element(kAirportKind, i)) << 32 | i;
      ascending = ascending && (i == 0 || (*airports)[i] > (*airports)[i - 1]);
    }
    // A table written in file order needs no sort; no offset repeats here.
    if (!ascending)
      RadixSort(
          *airports, [](uint64_t a) { return a >> 32; }, 32);
    return true;
  }

  // The entry a refusal of repeated elements names: the lowest offset that
  // two of the other tables list, else the lowest that the airport table
  // lists twice, else the lowest airport that another table lists too.
  uint32_t FirstRepeated() const {
    std::vector<uint32_t> others, airports;
    for (int k = 0; k < kTables; ++k)
      for (uint32_t i = 0, n = Count(k); i < n; ++i) (k == kAirportKind ? airports : others).push_back(Element(k, i));
    std::sort(others.begin(), others.end());
    std::sort(airports.begin(), airports.end());
    if (const auto it = std::adjacent_find(others.begin(), others.end()); it != others.end()) return *it;
    if (const auto it = std::adjacent_find(airports.begin(), airports.end()); it != airports.end()) return *it;
    for (uint32_t a : airports)
      if (std::binary_search(others.begin(), others.end(), a)) return a;
    return 0;  // not reached: the map found a repeat
  }

  bool CheckElement(int kind, uint32_t element, uint32_t entry) {
    if (!CheckEntryText(entry, {kind, element, 0})) return false;
    if (kind > 0) {
      const uint32_t parent = EntryParent(m_index, entry);
      const int parentKind = m_kinds.KindOf(parent);
      if (parentKind != kind - 1) {
        if (kind == kAirportKind && IsUnlistedCity(parent, parentKind)) {
          if (!CheckEntryText(parent, {kUnlistedCity, 0, entry})) return false;
        } else {
          return Fail("INDEX_FILE", uint64_t(entry) + index_entry::kParentOffset, "parentOffset",
                      "the parent (0x%08X) of the %s at 0x%08X is %s, not %s", parent, kKindNames[kind], entry,
                      KindWithArticle(parentKind), KindWithArticle(kind - 1));
        }
      }
    }
    if (kind != kAirportKind) return true;
    const uint32_t ident = EntryIdent(m_index, entry);
    // Only an identifier's name is read, so any entry may serve as one.
    if (ident != 0 && !CheckEntryText(ident, {kUnlisted, 0, entry})) return false;
    const uint64_t ref = AirportFileRefOffset(m_index, entry);
    if (!RangeInside(m_indexSize, ref, kAirportFileRefSize))
      return Fail("INDEX_FILE", ref, "fileRefOffset",
                  "the file reference of the airport at 0x%08X (fileRefOffset 0x%08X) lies past the end of the file",
                  entry, uint32_t(ref - entry));
    return true;
  }

  // An airport without a city of its own hangs under an entry no table lists
  // whose parent is a state: its chain to the region stays whole, and the
  // city list offers no empty item for it.
  bool IsUnlistedCity(uint32_t parent, int parentKind) const {
    return parentKind == kUnlisted && RangeInside(m_indexSize, parent, index_entry::kNameText) &&
           m_kinds.KindOf(EntryParent(m_index, parent)) == int(IndexTable::State);
  }

  // The entry's fixed part inside the file and its name terminated inside
  // it, within kMaxNameScanBytes of its start. nameLength is carried, never
  // checked: the readers end a name at its zero.
  bool CheckEntryText(uint32_t entry, const EntryRole& role) {
    if (!RangeInside(m_indexSize, entry, index_entry::kNameText))
      return Fail("INDEX_FILE", entry, "entry", "the %s lies past the end of the file", Who(role, entry).c_str());
    const uint64_t nameAt = uint64_t(entry) + index_entry::kNameText;
    const uint64_t available = m_indexSize - nameAt;
    const uint64_t zero = ZeroFrom(nameAt);
    if (zero != kNoZero && zero - nameAt < kMaxNameScanBytes) return true;
    if (available <= kMaxNameScanBytes)
      return Fail("INDEX_FILE", nameAt, "nameText",
                  "the name of the %s has no terminating zero before the end of the file", Who(role, entry).c_str());
    return Fail("INDEX_FILE", nameAt, "nameText", "the name of the %s is longer than %u bytes",
                Who(role, entry).c_str(), kMaxNameScanBytes - 1);
  }

  // The offset of the first zero byte at or after `at` in INDEX_FILE, or
  // kNoZero. Names a few hundred bytes long are found by a plain scan; a
  // longer one reads at most one block and looks up the rest, so however
  // many entries share one long run of text, the file is scanned once.
  uint64_t ZeroFrom(uint64_t at) {
    const uint8_t* view = m_index->view;
    const uint64_t quick = std::min<uint64_t>(m_indexSize - at, kQuickScanBytes);
    if (const void* z = std::memchr(view + at, 0, size_t(quick)))
      return uint64_t(static_cast<const uint8_t*>(z) - view);
    at += quick;
    if (at >= m_indexSize) return kNoZero;
    if (m_zeroFromBlock.empty()) FindZeroPerBlock();
    const uint64_t block = at / kZeroBlockBytes;
    const uint64_t blockEnd = std::min<uint64_t>((block + 1) * kZeroBlockBytes, m_indexSize);
    if (const void* z = std::memchr(view + at, 0, size_t(blockEnd - at)))
      return uint64_t(static_cast<const uint8_t*>(z) - view);
    return m_zeroFromBlock[block + 1];
  }

  // For every block of INDEX_FILE, the first zero at or after its start: one
  // walk over the file from its end.
  void FindZeroPerBlock() {
    const uint64_t blocks = (m_indexSize + kZeroBlockBytes - 1) / kZeroBlockBytes;
    m_zeroFromBlock.assign(blocks + 1, kNoZero);
    for (uint64_t b = blocks; b-- > 0;) {
      const uint64_t begin = b * kZeroBlockBytes;
      const uint64_t end = std::min<uint64_t>(begin + kZeroBlockBytes, m_indexSize);
      const void* z = std::memchr(m_index->view + begin, 0, size_t(end - begin));
      m_zeroFromBlock[b] = z ? uint64_t(static_cast<const uint8_t*>(z) - m_index->view) : m_zeroFromBlock[b + 1];
    }
  }

  std::string Who(const EntryRole& role, uint32_t entry) const {
    char buf[128];
    if (role.kind == kUnlisted)
      std::snprintf(buf, sizeof buf, "identifier entry at 0x%08X of the airport at 0x%08X", entry, role.ownerEntry);
    else if (role.kind == kUnlistedCity)
      std::snprintf(buf, sizeof buf, "unlisted city entry at 0x%08X of the airport at 0x%08X", entry, role.ownerEntry);
    else
      std::snprintf(buf, sizeof buf, "%s at 0x%08X (%s table element %u)", kKindNames[role.kind], entry,
                    kKindNames[role.kind], role.element);
    return buf;
  }

  static std::string TableOffsetField(int k) { return "tableOffset[" + std::to_string(k) + "]"; }

  // Names the first two elements that list `entry`, in file order.
  bool FailRepeated(uint32_t entry) {
    int firstKind = -1;
    uint32_t firstElement = 0;
    for (int k = 0; k < kTables; ++k)
      for (uint32_t i = 0, n = Count(k); i < n; ++i) {
        if (Element(k, i) != entry) continue;
        if (firstKind < 0) {
          firstKind = k;
          firstElement = i;
          continue;
        }
        return Fail("STR_INDEX", uint64_t(m_offsets[k]) + 4 * uint64_t(i), "table element",
                    "%s table element %u lists the entry at 0x%08X again (%s table element %u lists it already)",
                    kKindNames[k], i, entry, kKindNames[firstKind], firstElement);
      }
    return Fail("STR_INDEX", 0, "table element", "the entry at 0x%08X is listed twice", entry);
  }

  bool Fail(const char* file, uint64_t offset, std::string field, const char* format, ...)
      __attribute__((format(printf, 5, 6))) {
    if (m_problem) {
      char text[512];
      va_list args;
      va_start(args, format);
      std::vsnprintf(text, sizeof text, format, args);
      va_end(args);
      m_problem->file = file;
      m_problem->offset = offset;
      m_problem->field = std::move(field);
      m_problem->what = text;
    }
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }

  const MappedFile* m_index;
  const MappedFile* m_str;
  IndexProblem* m_problem;
  uint64_t m_indexSize;
  uint32_t m_offsets[6] = {};
  EntryKindMap m_kinds;
  std::vector<uint64_t> m_zeroFromBlock;  // see FindZeroPerBlock; empty until a name outruns the quick scan
};

}  // namespace

bool ReadyIndexRecord(const MappedFile* file) {
  if (!file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!file->view) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

bool ValidatePair(const MappedFile* indexFile, const MappedFile* strIndex, IndexProblem* problem,
                  std::vector<uint64_t>* airportsByOffset) {
  if (!ReadyIndexRecord(indexFile) || !ReadyIndexRecord(strIndex)) return false;
  return PairValidator(indexFile, strIndex, problem).Run(airportsByOffset);
}

}  // namespace wexo
