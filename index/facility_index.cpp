#include "index/facility_index.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/last_error.h"

namespace wexo {
namespace {

constexpr uint32_t kHeaderSize = sizeof(StrIndexHeader);

bool ReadyRecord(const MappedFile* file) {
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

// Bounds of table k, or false (last error set) when the header or the table
// does not lie inside STR_INDEX.
bool TableBounds(const MappedFile* strIndex, int k, uint32_t* begin, uint32_t* end) {
  if (!ReadyRecord(strIndex)) return false;
  const uint64_t size = MappedFileSize(strIndex);
  if (size < kHeaderSize) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  *begin = ReadU32(strIndex->view + 4 * k);
  *end = ReadU32(strIndex->view + 4 * (k + 1));
  if (*end < *begin || *end > size) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

std::string Hex(uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%08llX", static_cast<unsigned long long>(v));
  return buf;
}

class PairValidator {
 public:
  PairValidator(const MappedFile* indexFile, const MappedFile* strIndex, IndexProblem* problem)
      : index_(indexFile), str_(strIndex), problem_(problem) {
    indexSize_ = MappedFileSize(indexFile);
    // Any name that starts at or before the file's last zero byte is
    // terminated inside the file, so one scan answers every entry.
    lastZero_ = -1;
    for (uint64_t i = indexSize_; i-- > 0;)
      if (index_->view[i] == 0) {
        lastZero_ = int64_t(i);
        break;
      }
  }

  bool Run() {
    const uint64_t strSize = MappedFileSize(str_);
    if (strSize < kHeaderSize)
      return Fail("STR_INDEX", 0, "the header of six table offsets is cut short");
    uint32_t offsets[6];
    for (int k = 0; k < 6; ++k) offsets[k] = ReadU32(str_->view + 4 * k);
    for (int k = 0; k < 5; ++k)
      if (offsets[k + 1] < offsets[k])
        return Fail("STR_INDEX", 4u * (k + 1), "table offset " + std::to_string(k + 1) +
                                                   " is smaller than the one before it");
    for (int k = 0; k < 6; ++k)
      if (offsets[k] > strSize)
        return Fail("STR_INDEX", 4u * k, "table offset " + std::to_string(k) + " (" + Hex(offsets[k]) +
                                             ") lies past the end of the file");

    static const char* const kKinds[] = {"region", "country", "state", "city", "airport"};
    for (int k = 0; k < 5; ++k) {
      const uint32_t count = (offsets[k + 1] - offsets[k]) / 4;
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = ReadU32(str_->view + offsets[k] + 4 * uint64_t(i));
        if (!CheckChain(k, entry, std::string(kKinds[k]) + " table element " + std::to_string(i)))
          return false;
      }
    }
    return true;
  }

 private:
  // The entry of kind `level` and every ancestor up to its region.
  bool CheckChain(int level, uint32_t entry, const std::string& who) {
    static const char* const kParents[] = {"region", "country", "state", "city"};
    if (!CheckEntry(entry, who)) return false;
    if (level == 4) {
      const uint32_t ident = EntryIdent(index_, entry);
      if (ident != 0 && !CheckEntry(ident, "identifier of the airport at " + Hex(entry))) return false;
      const uint64_t ref = AirportFileRefOffset(index_, entry);
      if (!RangeInside(indexSize_, ref, kAirportFileRefSize))
        return Fail("INDEX_FILE", ref, "the file reference of the airport at " + Hex(entry) +
                                           " lies past the end of the file");
    }
    uint32_t at = entry;
    for (int l = level; l > 0; --l) {
      const uint32_t parent = EntryParent(index_, at);
      if (!CheckEntry(parent, std::string(kParents[l - 1]) + " of the entry at " + Hex(at))) return false;
      at = parent;
    }
    return true;
  }

  bool CheckEntry(uint32_t offset, const std::string& who) {
    if (!RangeInside(indexSize_, offset, index_entry::kNameText))
      return Fail("INDEX_FILE", offset, "the " + who + " lies past the end of the file");
    if (int64_t(offset) + index_entry::kNameText > lastZero_)
      return Fail("INDEX_FILE", offset, "the name of the " + who + " has no terminating zero");
    return true;
  }

  bool Fail(const char* file, uint64_t offset, std::string what) {
    if (problem_) {
      problem_->file = file;
      problem_->offset = offset;
      problem_->what = std::move(what);
    }
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }

  const MappedFile* index_;
  const MappedFile* str_;
  IndexProblem* problem_;
  uint64_t indexSize_ = 0;
  int64_t lastZero_ = -1;
};

}  // namespace

int32_t TableCount(const MappedFile* strIndex, IndexTable table) {
  uint32_t begin, end;
  if (!TableBounds(strIndex, int(table), &begin, &end)) return -1;
  return int32_t((end - begin) / 4);
}

const uint8_t* TableStart(const MappedFile* strIndex, IndexTable table) {
  uint32_t begin, end;
  if (!TableBounds(strIndex, int(table), &begin, &end)) return nullptr;
  return strIndex->view + begin;
}

int32_t RegionCount(const MappedFile* f) { return TableCount(f, IndexTable::Region); }
const uint8_t* RegionTable(const MappedFile* f) { return TableStart(f, IndexTable::Region); }
int32_t CountryCount(const MappedFile* f) { return TableCount(f, IndexTable::Country); }
const uint8_t* CountryTable(const MappedFile* f) { return TableStart(f, IndexTable::Country); }
int32_t StateCount(const MappedFile* f) { return TableCount(f, IndexTable::State); }
const uint8_t* StateTable(const MappedFile* f) { return TableStart(f, IndexTable::State); }
int32_t CityCount(const MappedFile* f) { return TableCount(f, IndexTable::City); }
const uint8_t* CityTable(const MappedFile* f) { return TableStart(f, IndexTable::City); }
int32_t AirportCount(const MappedFile* f) { return TableCount(f, IndexTable::Airport); }
const uint8_t* AirportTable(const MappedFile* f) { return TableStart(f, IndexTable::Airport); }

const char* AirportIdentText(const MappedFile* indexFile, uint32_t airportOffset) {
  const uint32_t ident = EntryIdent(indexFile, airportOffset);
  return ident == 0 ? "" : EntryName(indexFile, ident);
}

uint64_t AirportFileRefOffset(const MappedFile* indexFile, uint32_t airportOffset) {
  return uint64_t(airportOffset) + ReadU32(EntryAt(indexFile, airportOffset) + index_entry::kFileRefOffset);
}

AirportFileRef ReadAirportFileRef(const MappedFile* indexFile, uint32_t airportOffset) {
  const uint8_t* p = indexFile->view + AirportFileRefOffset(indexFile, airportOffset);
  AirportFileRef ref;
  for (int i = 0; i < 4; ++i) ref.fileGuid[i] = ReadU32(p + 4 * i);
  ref.airportOffset = ReadU32(p + 16);
  return ref;
}

namespace {
inline unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
}  // namespace

int CompareNoCase(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    const unsigned char cx = Fold(*x), cy = Fold(*y);
    if (cx != cy) return cx < cy ? -1 : 1;
    if (cx == 0) return 0;
  }
}

bool StartsWithNoCase(const char* text, const std::string& prefix) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  for (unsigned char p : prefix) {
    // The text's terminator differs from every prefix byte but a zero, and a
    // prefix typed into a field holds none.
    if (Fold(*t) != Fold(p) || *t == 0) return false;
    ++t;
  }
  return true;
}

int CompareEntryNames(const MappedFile* indexFile, uint32_t a, uint32_t b) {
  if (!indexFile || !indexFile->view) return 0;
  return CompareNoCase(EntryName(indexFile, a), EntryName(indexFile, b));
}

int CompareEntryIdents(const MappedFile* indexFile, uint32_t airportA, uint32_t airportB) {
  if (!indexFile || !indexFile->view) return 0;
  const uint32_t identA = EntryIdent(indexFile, airportA);
  const uint32_t identB = EntryIdent(indexFile, airportB);
  if (identA == 0 || identB == 0) return 0;
  return CompareNoCase(EntryName(indexFile, identA), EntryName(indexFile, identB));
}

int ValidateIndexPair(const MappedFile* indexFile, const MappedFile* strIndex, IndexProblem* problem) {
  if (!ReadyRecord(indexFile) || !ReadyRecord(strIndex)) return 0;
  return PairValidator(indexFile, strIndex, problem).Run() ? 1 : 0;
}

std::string IndexFilePath(const std::string& simFolder) { return simFolder + "\\INDEX_FILE"; }
std::string StrIndexPath(const std::string& simFolder) { return simFolder + "\\STR_INDEX"; }

int OpenIndexPair(const std::string& simFolder, FacilityIndex& index, std::string* message) {
  index.reset();
  auto fail = [&](const char* what) {
    const uint32_t code = LastError();
    if (message) *message = ErrorMessage(code, what);
    SetLastError(code);
    return 0;
  };
  const std::string indexPath = IndexFilePath(simFolder);
  const std::string strPath = StrIndexPath(simFolder);
  if (indexPath.size() >= kMaxPath) {
    // Cutting the path could name another file; refuse the folder instead.
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return fail("Cannot open INDEX_FILE.");
  }
  index.indexFile.reset(OpenMappedFile(indexPath.c_str()));
  if (!index.indexFile) return fail("Cannot open INDEX_FILE.");
  if (strPath.size() >= kMaxPath) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return fail("Cannot open STR_INDEX.");
  }
  index.strIndex.reset(OpenMappedFile(strPath.c_str()));
  if (!index.strIndex) return fail("Cannot open STR_INDEX.");

  IndexProblem problem;
  if (!ValidateIndexPair(index.indexFile.get(), index.strIndex.get(), &problem)) {
    const uint32_t code = LastError();
    index.reset();
    const std::string& path = problem.file == "STR_INDEX" ? strPath : indexPath;
    if (message) {
      char where[64];
      std::snprintf(where, sizeof where, " at offset 0x%08llX (%llu)",
                    static_cast<unsigned long long>(problem.offset),
                    static_cast<unsigned long long>(problem.offset));
      *message = ErrorMessage(code, "Cannot open " + problem.file + ".") + "\r\n" + path + where + ": " +
                 problem.what + ".";
    }
    SetLastError(code);
    return 0;
  }
  ComputeAirportOrder(index);
  return 1;
}

void ComputeAirportOrder(FacilityIndex& index) {
  index.order = {};
  const MappedFile* idx = index.indexFile.get();
  const int32_t count = index.isOpen() ? AirportCount(index.strIndex.get()) : -1;
  if (count <= 0) return;
  const uint8_t* table = AirportTable(index.strIndex.get());
  AirportOrder& order = index.order;
  order.byName.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) order.byName[size_t(i)] = uint32_t(i);
  auto nameAt = [&](uint32_t pos) { return EntryName(idx, TableElement(table, int32_t(pos))); };
  std::stable_sort(order.byName.begin(), order.byName.end(),
                   [&](uint32_t a, uint32_t b) { return CompareNoCase(nameAt(a), nameAt(b)) < 0; });
  order.ranks.reserve(size_t(count));
  uint32_t rank = 0;
  for (size_t k = 0; k < order.byName.size(); ++k) {
    if (k > 0 && CompareNoCase(nameAt(order.byName[k - 1]), nameAt(order.byName[k])) != 0) ++rank;
    order.ranks[TableElement(table, int32_t(order.byName[k]))] = {rank, AirportOrder::kNoIdent};
  }
  std::vector<uint32_t> withIdent;
  for (const auto& [entry, r] : order.ranks)
    if (EntryIdent(idx, entry) != 0) withIdent.push_back(entry);
  auto identOf = [&](uint32_t entry) { return EntryName(idx, EntryIdent(idx, entry)); };
  std::sort(withIdent.begin(), withIdent.end(),
            [&](uint32_t a, uint32_t b) { return CompareNoCase(identOf(a), identOf(b)) < 0; });
  rank = 0;
  for (size_t k = 0; k < withIdent.size(); ++k) {
    if (k > 0 && CompareNoCase(identOf(withIdent[k - 1]), identOf(withIdent[k])) != 0) ++rank;
    order.ranks[withIdent[k]].second = rank;
  }
}

}  // namespace wexo
