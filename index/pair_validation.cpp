#include "index/pair_validation.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "index/radix_sort.h"
#include "platform/last_error.h"

namespace wexo {
namespace {

constexpr int kTables = 5;
constexpr int kAirportKind = int(IndexTable::Airport);
constexpr int kUnlisted = -1;
constexpr int kUnlistedCity = -2;
const char* const kKindNames[] = {"region", "country", "state", "city", "airport"};

const char* KindWithArticle(int kind) {
  static const char* const kNames[] = {"a region", "a country", "a state", "a city", "an airport"};
  return kind == kUnlisted ? "an entry no table lists" : kNames[kind];
}

// Whether an ascending list holds `value`: a search without branches on the
// data, as a parent link is checked for every entry of the pair.
bool Contains(const std::vector<uint32_t>& list, uint32_t value) {
  if (list.empty()) return false;
  const uint32_t* base = list.data();
  for (size_t n = list.size(); n > 1;) {
    const size_t half = n / 2;
    base = base[half] <= value ? base + half : base;
    n -= half;
  }
  return *base == value;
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
      : m_index(indexFile), m_str(strIndex), m_problem(problem), m_indexSize(MappedFileSize(indexFile)) {}

  bool Run(std::vector<uint64_t>* airports) {
    if (!CheckHeader()) return false;
    if (!ListEntries(airports)) return false;
    m_airports = airports;
    m_idents.reserve(airports->size());
    for (int k = 0; k < kTables; ++k) {
      const uint32_t count = Count(k);
      for (uint32_t i = 0; i < count; ++i)
        if (!CheckElement(k, i, Element(k, i))) return false;
    }
    return CheckIdentifiersUnlisted();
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
      if (m_offsets[k] < kStrIndexHeaderSize)
        return Fail("STR_INDEX", 4u * k, TableOffsetField(k), "table offset %d (0x%08X) points into the header", k,
                    m_offsets[k]);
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

  // Sorts the elements of every table so that an entry's kind is found by
  // its offset, and refuses an entry listed twice.
  bool ListEntries(std::vector<uint64_t>* airports) {
    size_t others = 0;
    for (int k = 0; k < kAirportKind; ++k) others += Count(k);
    m_listed.clear();
    m_listed.reserve(others);
    for (int k = 0; k < kAirportKind; ++k)
      for (uint32_t i = 0, n = Count(k); i < n; ++i) m_listed.push_back(uint64_t(Element(k, i)) << 3 | uint64_t(k));
    RadixSort(
        m_listed, [](uint64_t e) { return e; }, 35);
    // Parent links are checked against their one expected table, kept apart
    // in half the bytes so that the searches stay in cache.
    for (int k = 0; k < kAirportKind; ++k) {
      m_byKind[k].clear();
      m_byKind[k].reserve(Count(k));
    }
    for (uint64_t e : m_listed) m_byKind[e & 7].push_back(uint32_t(e >> 3));
    const uint32_t airportCount = Count(kAirportKind);
    airports->resize(airportCount);
    for (uint32_t i = 0; i < airportCount; ++i) (*airports)[i] = uint64_t(Element(kAirportKind, i)) << 32 | i;
    // Made in table order: the stable sort by offset leaves equal offsets
    // by table position.
    RadixSort(
        *airports, [](uint64_t a) { return a >> 32; }, 32);

    for (size_t i = 1; i < m_listed.size(); ++i)
      if (m_listed[i] >> 3 == m_listed[i - 1] >> 3) return FailRepeated(uint32_t(m_listed[i] >> 3));
    for (size_t i = 1; i < airports->size(); ++i)
      if ((*airports)[i] >> 32 == (*airports)[i - 1] >> 32) return FailRepeated(uint32_t((*airports)[i] >> 32));
    // Both lists ascend: one walk finds an airport that another table lists.
    size_t j = 0;
    for (uint64_t a : *airports) {
      const uint64_t offset = a >> 32;
      while (j < m_listed.size() && (m_listed[j] >> 3) < offset) ++j;
      if (j < m_listed.size() && (m_listed[j] >> 3) == offset) return FailRepeated(uint32_t(offset));
    }
    return true;
  }

  int KindOf(uint32_t offset) const {
    const auto it = std::lower_bound(m_listed.begin(), m_listed.end(), uint64_t(offset) << 3);
    if (it != m_listed.end() && (*it >> 3) == offset) return int(*it & 7);
    const auto a = std::lower_bound(m_airports->begin(), m_airports->end(), uint64_t(offset) << 32);
    if (a != m_airports->end() && (*a >> 32) == offset) return kAirportKind;
    return kUnlisted;
  }

  bool CheckElement(int kind, uint32_t element, uint32_t entry) {
    if (!CheckEntryText(entry, {kind, element, 0})) return false;
    if (kind > 0) {
      const uint32_t parent = EntryParent(m_index, entry);
      if (kind == kAirportKind && !Contains(m_byKind[kind - 1], parent) && IsUnlistedCity(parent)) {
        if (!CheckEntryText(parent, {kUnlistedCity, 0, entry})) return false;
      } else if (!Contains(m_byKind[kind - 1], parent)) {
        return Fail("INDEX_FILE", uint64_t(entry) + index_entry::kParentOffset, "parentOffset",
                    "the parent (0x%08X) of the %s at 0x%08X is %s, not %s", parent, kKindNames[kind], entry,
                    KindWithArticle(KindOf(parent)), KindWithArticle(kind - 1));
      }
    }
    if (kind != kAirportKind) return true;
    const uint32_t ident = EntryIdent(m_index, entry);
    if (ident != 0) {
      if (!CheckEntryText(ident, {kUnlisted, 0, entry})) return false;
      // Whether a table lists it is answered for all identifiers at once.
      m_idents.push_back(uint64_t(ident) << 32 | element);
    }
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
  bool IsUnlistedCity(uint32_t parent) const {
    return KindOf(parent) == kUnlisted && RangeInside(m_indexSize, parent, index_entry::kNameText) &&
           Contains(m_byKind[int(IndexTable::State)], EntryParent(m_index, parent));
  }

  // An identifier link must name an entry of its own kind, one that no table
  // lists: the sorted links are walked along the sorted tables.
  bool CheckIdentifiersUnlisted() {
    RadixSort(
        m_idents, [](uint64_t link) { return link >> 32; }, 32);
    uint32_t worst = UINT32_MAX;  // the first airport, in table order, whose identifier is listed
    size_t j = 0, a = 0;
    for (uint64_t link : m_idents) {
      const uint64_t ident = link >> 32;
      while (j < m_listed.size() && (m_listed[j] >> 3) < ident) ++j;
      while (a < m_airports->size() && ((*m_airports)[a] >> 32) < ident) ++a;
      const bool listed = (j < m_listed.size() && (m_listed[j] >> 3) == ident) ||
                          (a < m_airports->size() && ((*m_airports)[a] >> 32) == ident);
      if (listed) worst = std::min(worst, uint32_t(link));
    }
    if (worst == UINT32_MAX) return true;
    const uint32_t entry = Element(kAirportKind, worst);
    const uint32_t ident = EntryIdent(m_index, entry);
    return Fail("INDEX_FILE", uint64_t(entry) + index_entry::kIdentOffset, "identOffset",
                "the identifier (0x%08X) of the airport at 0x%08X is %s, not an identifier entry", ident, entry,
                KindWithArticle(KindOf(ident)));
  }

  // The entry's fixed part inside the file, its name terminated within
  // kMaxNameBytes and agreeing with nameLength (which may or may not count
  // the terminator).
  bool CheckEntryText(uint32_t entry, const EntryRole& role) {
    if (!RangeInside(m_indexSize, entry, index_entry::kNameText))
      return Fail("INDEX_FILE", entry, "entry", "the %s lies past the end of the file", Who(role, entry).c_str());
    const uint64_t nameAt = uint64_t(entry) + index_entry::kNameText;
    const uint64_t available = m_indexSize - nameAt;
    const size_t scan = size_t(std::min<uint64_t>(available, kMaxNameBytes + 1));
    const auto* name = m_index->view + nameAt;
    const auto* zero = static_cast<const uint8_t*>(std::memchr(name, 0, scan));
    if (!zero) {
      if (scan == available)
        return Fail("INDEX_FILE", nameAt, "nameText",
                    "the name of the %s has no terminating zero before the end of the file", Who(role, entry).c_str());
      return Fail("INDEX_FILE", nameAt, "nameText", "the name of the %s is longer than %u bytes",
                  Who(role, entry).c_str(), kMaxNameBytes);
    }
    const int64_t length = zero - name;
    const int32_t stated = EntryNameLength(m_index, entry);
    if (stated != length && stated != length + 1)
      return Fail("INDEX_FILE", uint64_t(entry) + index_entry::kNameLength, "nameLength",
                  "the name length (%d) of the %s disagrees with its %lld-byte name", stated, Who(role, entry).c_str(),
                  static_cast<long long>(length));
    return true;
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
  std::vector<uint64_t> m_listed;  // (offset << 3 | kind) of every region, country, state and city, ascending
  const std::vector<uint64_t>* m_airports = nullptr;
  std::vector<uint32_t> m_byKind[kAirportKind];  // the offsets of each table but the airports', ascending
  std::vector<uint64_t> m_idents;                // (identifier offset << 32 | airport table position)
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

int ValidateIndexPair(const MappedFile* indexFile, const MappedFile* strIndex, IndexProblem* problem) {
  std::vector<uint64_t> airports;
  return ValidatePair(indexFile, strIndex, problem, &airports) ? 1 : 0;
}

}  // namespace wexo
