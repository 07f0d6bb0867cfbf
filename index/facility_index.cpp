/*
 * Bounds STR_INDEX's five tables by the offset words in its header and compares entry texts under
 * the program's A-Z-only folding. It also opens an index pair from disk or from memory. Every
 * opening path resets the index first, then maps INDEX_FILE and then STR_INDEX, and validates both
 * with ValidatePair, which also yields the airports by offset. The airport order comes from a kept
 * order when it has one for these files, and is built otherwise. The files move into the index
 * only after validation, so a refused pair leaves it closed, while a STR_INDEX that cannot be
 * opened leaves INDEX_FILE alone open.
 */
#include "index/facility_index.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "index/airport_order.h"
#include "index/pair_validation.h"
#include "platform/last_error.h"
#include "platform/windows_path.h"

namespace wexo {
namespace {

// Bounds of table k, or false (last error set) when the header or the table
// does not lie inside STR_INDEX.
bool TableBounds(const MappedFile* strIndex, int k, uint32_t* begin, uint32_t* end) {
  if (!ReadyIndexRecord(strIndex)) return false;
  const uint64_t size = MappedFileSize(strIndex);
  // The header must be whole before table k's start and end are read as header words k and k+1;
  // for the airport table (k = 4), these are the words at bytes 16 and 20.
  if (size < kStrIndexHeaderSize) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  *begin = ReadU32(strIndex->view + 4 * k);
  *end = ReadU32(strIndex->view + 4 * (k + 1));
  // Together these keep begin <= end <= size, so the table lies inside the file; begin 24 with end
  // 20 is refused.
  if (*end < *begin || *end > size) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

}  // namespace

int32_t TableCount(const MappedFile* strIndex, IndexTable table) {
  uint32_t begin, end;
  if (!TableBounds(strIndex, int(table), &begin, &end)) return -1;
  // Each element is a 4-byte offset, and a remainder is dropped: bounds 24 and 38 give 3 elements.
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
  // An identifier offset of 0 means none, so no entry is read for it.
  return ident == 0 ? "" : EntryName(indexFile, ident);
}

uint64_t AirportFileRefOffset(const MappedFile* indexFile, uint32_t airportOffset) {
  // The field holds a distance from the entry's start, and the sum is taken in 64 bits so that it
  // cannot wrap: entry 1000 with field 40 gives 1040.
  return uint64_t(airportOffset) + ReadU32(EntryAt(indexFile, airportOffset) + index_entry::kFileRefOffset);
}

AirportFileRef ReadAirportFileRef(const MappedFile* indexFile, uint32_t airportOffset) {
  const uint8_t* p = indexFile->view + AirportFileRefOffset(indexFile, airportOffset);
  AirportFileRef ref;
  for (int i = 0; i < 4; ++i) ref.fileGuid[i] = ReadU32(p + 4 * i);
  ref.airportOffset = ReadU32(p + 16);
  return ref;
}

int CompareNoCase(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  // The loop is bounded by kMaxNameBytes, so texts alike through their shown part compare equal
  // even without a terminator there.
  for (uint32_t i = 0; i < kMaxNameBytes; ++i) {
    const unsigned char cx = FoldByte(x[i]), cy = FoldByte(y[i]);
    if (cx != cy) return cx < cy ? -1 : 1;
    // This is reached only when both folded bytes are equal, so a zero here ends both texts at
    // once.
    if (cx == 0) return 0;
  }
  return 0;
}

bool StartsWithNoCase(const char* text, const std::string& prefix) {
  // Only the shown part of a text counts, and it cannot begin with a prefix longer than itself.
  if (prefix.size() > kMaxNameBytes) return false;
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  for (unsigned char p : prefix) {
    // The text's terminator differs from every prefix byte but a zero, and a
    // prefix typed into a field holds none.
    if (FoldByte(*t) != FoldByte(p) || *t == 0) return false;
    ++t;
  }
  return true;
}

int CompareEntryNames(const MappedFile* indexFile, uint32_t a, uint32_t b) {
  // With no record, every pair compares equal, so an ordering leaves the rows as they stand.
  if (!indexFile || !indexFile->view) return 0;
  return CompareNoCase(EntryName(indexFile, a), EntryName(indexFile, b));
}

int CompareEntryIdents(const MappedFile* indexFile, uint32_t airportA, uint32_t airportB) {
  if (!indexFile || !indexFile->view) return 0;
  const uint32_t identA = EntryIdent(indexFile, airportA);
  const uint32_t identB = EntryIdent(indexFile, airportB);
  // An airport without an identifier compares equal to any other, as SortRowsByComparison expects.
  if (identA == 0 || identB == 0) return 0;
  return CompareNoCase(EntryName(indexFile, identA), EntryName(indexFile, identB));
}

std::string IndexFilePath(const std::string& simFolder) { return simFolder + "\\INDEX_FILE"; }
std::string StrIndexPath(const std::string& simFolder) { return simFolder + "\\STR_INDEX"; }

void FacilityIndex::reset() {
  strIndex.m_file.reset();
  indexFile.m_file.reset();
  // The order is cleared along with the files, so an order built for earlier files is never read
  // with new ones.
  m_order = {};
  m_orderWasKept = false;
}

int FacilityIndex::Adopt(FacilityIndex& index, MappedFilePtr indexFile, MappedFilePtr strIndex, IndexProblem* problem,
                         const KeptOrder& kept) {
  // The reset comes first, so that every refusal below leaves the index closed.
  index.reset();
  std::vector<uint64_t> airportsByOffset;
  if (!ValidatePair(indexFile.get(), strIndex.get(), problem, &airportsByOffset)) return 0;
  // The kept order is asked for only after validation, and it is given the airport offsets that
  // validation produced.
  index.m_orderWasKept = kept && kept(indexFile.get(), strIndex.get(), airportsByOffset, &index.m_order);
  if (!index.m_orderWasKept) index.m_order = BuildAirportOrder(indexFile.get(), airportsByOffset);
  // The files are moved in last, so the index holds files only after they have passed validation.
  index.indexFile.m_file = std::move(indexFile);
  index.strIndex.m_file = std::move(strIndex);
  return 1;
}

Result<void> OpenIndexPair(const WinePrefix& prefix, const std::string& simFolder, FacilityIndex& index,
                           const KeptOrder& kept) {
  index.reset();
  const std::string indexPath = IndexFilePath(simFolder);
  const std::string strPath = StrIndexPath(simFolder);
  // Cutting a path could name another file; the folder is refused instead.
  if (indexPath.size() >= kMaxPath) return Failure{ERROR_FILENAME_EXCED_RANGE, indexPath, 0, {}, {}};
  FileFailure failure;
  MappedFilePtr indexFile(OpenMappedFile(prefix, indexPath.c_str(), kMaxMappedFileBytes, &failure));
  if (!indexFile) return Failure{LastError(), indexPath, 0, {}, failure.text};
  // The window keeps INDEX_FILE open when only STR_INDEX fails.
  if (strPath.size() >= kMaxPath) {
    index.KeepIndexFileOnly(std::move(indexFile));
    return Failure{ERROR_FILENAME_EXCED_RANGE, strPath, 0, {}, {}};
  }
  MappedFilePtr strIndex(OpenMappedFile(prefix, strPath.c_str(), kMaxMappedFileBytes, &failure));
  if (!strIndex) {
    // The code is read before anything else runs, so the returned failure carries the code of the
    // failed open.
    const uint32_t code = LastError();
    index.KeepIndexFileOnly(std::move(indexFile));
    return Failure{code, strPath, 0, {}, failure.text};
  }

  IndexProblem problem;
  if (!FacilityIndex::Adopt(index, std::move(indexFile), std::move(strIndex), &problem, kept)) {
    // The folder and the name joined by one backslash, however the folder
    // ends.
    return Failure{LastError(), JoinWindowsPath(simFolder, problem.file == "STR_INDEX" ? "STR_INDEX" : "INDEX_FILE"),
                   problem.offset, problem.field, problem.what};
  }
  // An empty result means success, with both files open and the order in place.
  return {};
}

std::string IndexOpenMessage(const Failure& failure, MessageForm form) {
  // The file's name is the end of its path.
  const std::string name = failure.file.substr(failure.file.rfind('\\') + 1);
  return FailureMessage(failure, "Cannot open " + name + ".", form);
}

int OpenIndexPairFromMemory(const uint8_t* indexBytes, uint64_t indexSize, const uint8_t* strBytes, uint64_t strSize,
                            FacilityIndex& index, IndexProblem* problem) {
  index.reset();
  // The mapping carries the file's name, as an opened file does.
  MappedFilePtr indexFile(MapMemory(indexBytes, indexSize, "INDEX_FILE"));
  if (!indexFile) return 0;
  MappedFilePtr strIndex(MapMemory(strBytes, strSize, "STR_INDEX"));
  if (!strIndex) return 0;
  // No kept order is passed here, so the order is always built from the validated airports.
  return FacilityIndex::Adopt(index, std::move(indexFile), std::move(strIndex), problem);
}

}  // namespace wexo
