#pragma once
// The simulator's airport directory: INDEX_FILE holds the entries (regions,
// countries, states, cities, airports and their identifiers), each with its
// name and a link to its parent; STR_INDEX holds five tables listing the
// entries of each kind by their INDEX_FILE offset, which is an entry's
// identity everywhere.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_layout.h"
#include "platform/bulk_memory.h"
#include "platform/failure_message.h"
#include "platform/mapped_file.h"
#include "platform/result.h"

namespace wexo {

// Where an airport lives: the scenery file's GUID and the record's offset.
struct AirportFileRef {
  uint32_t fileGuid[4];
  uint32_t airportOffset;
};

enum class IndexTable : int { Region = 0, Country = 1, State = 2, City = 3, Airport = 4 };

// Table accessors on STR_INDEX. Count: elements, or -1 (no record:
// ERROR_INVALID_PARAMETER; closed: ERROR_FILE_NOT_FOUND; header or table
// outside the file: ERROR_INVALID_DATA). Table: address of the first element,
// or null likewise.
int32_t TableCount(const MappedFile* strIndex, IndexTable table);
const uint8_t* TableStart(const MappedFile* strIndex, IndexTable table);
int32_t RegionCount(const MappedFile* strIndex);
const uint8_t* RegionTable(const MappedFile* strIndex);
int32_t CountryCount(const MappedFile* strIndex);
const uint8_t* CountryTable(const MappedFile* strIndex);
int32_t StateCount(const MappedFile* strIndex);
const uint8_t* StateTable(const MappedFile* strIndex);
int32_t CityCount(const MappedFile* strIndex);
const uint8_t* CityTable(const MappedFile* strIndex);
int32_t AirportCount(const MappedFile* strIndex);
const uint8_t* AirportTable(const MappedFile* strIndex);

// Element i of a table returned by the accessors above.
inline uint32_t TableElement(const uint8_t* table, int32_t i) { return ReadU32(table + 4 * size_t(i)); }

// Entry fields of a validated INDEX_FILE (see ValidatePair, index/pair_validation.h): plain
// address arithmetic, no checks.
inline const uint8_t* EntryAt(const MappedFile* indexFile, uint32_t offset) { return indexFile->view + offset; }
inline uint32_t EntryParent(const MappedFile* indexFile, uint32_t offset) {
  return ReadU32(EntryAt(indexFile, offset) + index_entry::kParentOffset);
}
inline uint32_t EntryIdent(const MappedFile* indexFile, uint32_t offset) {
  return ReadU32(EntryAt(indexFile, offset) + index_entry::kIdentOffset);
}
inline int32_t EntryNameLength(const MappedFile* indexFile, uint32_t offset) {
  return ReadI32(EntryAt(indexFile, offset) + index_entry::kNameLength);
}
// The whole name text, ended by its zero (within kMaxNameScanBytes).
inline const char* EntryName(const MappedFile* indexFile, uint32_t offset) {
  return reinterpret_cast<const char*>(EntryAt(indexFile, offset) + index_entry::kNameText);
}
// What the program shows of a name: its first kMaxNameBytes bytes at most,
// as a cell's 260-byte text buffer holds them.
inline std::string_view ShownName(const char* text) { return {text, strnlen(text, kMaxNameBytes)}; }
// An airport's identifier text; empty when it has none (identOffset 0).
const char* AirportIdentText(const MappedFile* indexFile, uint32_t airportOffset);
// The airport's file reference at entry + fileRefOffset.
AirportFileRef ReadAirportFileRef(const MappedFile* indexFile, uint32_t airportOffset);
// INDEX_FILE offset of an airport's AirportFileRef.
uint64_t AirportFileRefOffset(const MappedFile* indexFile, uint32_t airportOffset);

// Texts compared byte by byte as unsigned values after folding 'A'-'Z' onto
// 'a'-'z' only, whatever the user's language; -1, 0 or 1. A text counts as
// its shown part: at most kMaxNameBytes bytes are compared, and texts alike
// that far compare equal.
int CompareNoCase(const char* a, const char* b);
// True when `text` begins with `prefix` under the same folding; a text
// shorter than the prefix never does, nor does one whose shown part is.
bool StartsWithNoCase(const char* text, const std::string& prefix);

// Name order of two entries; 0 without a record.
int CompareEntryNames(const MappedFile* indexFile, uint32_t a, uint32_t b);
// Identifier order of two airports; 0 without a record or when either has no
// identifier.
int CompareEntryIdents(const MappedFile* indexFile, uint32_t airportA, uint32_t airportB);

// What is wrong with a refused pair: the file, the offset and the field.
struct IndexProblem {
  std::string file;     // "INDEX_FILE" or "STR_INDEX"
  uint64_t offset = 0;  // first bad offset in that file
  std::string field;    // the field found wrong there: "parentOffset", "nameText", "tableOffset[2]"...
  std::string what;     // what is wrong, with the values involved
};

// The airports' name and identifier orders and where each lies in the tree
// of regions, countries, states and cities, worked out once when a pair is
// opened so that a keystroke's search and ordering need no string sort and
// no walk up the parent links. At most 16 bytes per airport: four for each
// of the two orders and of the city column, and four per city an airport
// lies in; and four more per airport whose name holds a letter beyond A-Z
// (a tenth of real names), for the search by folded name.
class AirportOrder {
 public:
  // Airport entry offsets ascending by name without regard to case; equal
  // names in table order.
  const std::vector<uint32_t>& byName() const { return m_byName; }
  size_t size() const { return m_byName.size(); }

  // The airports that have an identifier, ascending by it in the same way;
  // equal identifiers in name order, so that ordering rows of a search by
  // identifier keeps to this order.
  size_t identCount() const { return m_byIdent.size(); }
  uint32_t IdentOrderAirport(size_t i) const { return m_byIdent[i] & ~kSameIdentBit; }
  // True when the airport at `i` has the same identifier as the one at i - 1.
  bool SharesIdentWithPrevious(size_t i) const { return (m_byIdent[i] & kSameIdentBit) != 0; }
  // True when any two airports have the same identifier.
  bool HasSharedIdents() const { return m_sharedIdents; }

  // The name slots of the airports without an identifier, ascending. Such
  // an airport compares equal to every airport by identifier, so ordering
  // rows by identifier leaves it where it stands and orders each stretch of
  // rows between two of them on its own.
  const std::vector<uint32_t>& identlessSlots() const { return m_identlessSlots; }
  // Whether IdentStretch is known: some airport has no identifier, and
  // fewer than 65,536 do.
  bool HasIdentStretches() const { return !m_identStretch.empty(); }
  // The stretch of the name order the airport at `i` of the identifier
  // order lies in: how many airports without an identifier come before it
  // by name.
  size_t IdentStretch(size_t i) const { return m_identStretch[i]; }
  // Where each run of neighbours in one stretch ends in the identifier
  // order, when the runs are long (equal names lie side by side in both
  // orders): dealt out to their stretches a run at a time. Empty when not.
  const std::vector<uint32_t>& identStretchRunEnds() const { return m_identStretchRunEnds; }
  // The airports at [first, last) of the identifier order, written to `out`
  // in that order or reversed.
  void CopyIdentOrder(size_t first, size_t last, uint32_t* out) const;
  void CopyIdentOrderReversed(size_t first, size_t last, uint32_t* out) const;

  // The places in byName() of the airports whose name folds beyond ASCII,
  // by folded name (FoldedNameSlotsAmong).
  const std::vector<uint32_t>& foldedNames() const { return m_foldedNames; }

  // The city entries that hold airports, numbered so that the cities of
  // each state, country and region are consecutive: ascending by region,
  // country, state and city entry offset.
  const std::vector<uint32_t>& cities() const { return m_cities; }
  // The city number of the airport at byName()[nameSlot].
  uint32_t CityNumberAt(size_t nameSlot) const { return m_cityByName[nameSlot]; }

  // Every INDEX_FILE entry spans at least 33 bytes, so in a pair whose
  // airport entries do not overlap, `(offset - firstAirport()) >> markShift()`
  // tells airports apart in a bitmap 32 times smaller than the file; the
  // shift is smaller where entries overlap.
  uint32_t firstAirport() const { return m_firstAirport; }
  uint32_t lastAirport() const { return m_lastAirport; }
  int markShift() const { return m_markShift; }

  // Bytes held beyond the two files.
  size_t MemoryBytes() const;

 private:
  friend class AirportOrderBuilder;
  // Airport offsets stay below 2 GiB (an order is built only then), which
  // leaves their top bit to mark a run of equal identifiers.
  static constexpr uint32_t kSameIdentBit = 0x80000000u;
  std::vector<uint32_t> m_byName;
  BulkVector<uint32_t> m_byIdent;     // offset | kSameIdentBit
  BulkVector<uint32_t> m_cityByName;  // city number by name slot
  std::vector<uint32_t> m_cities;     // city entry offset by city number
  std::vector<uint32_t> m_identlessSlots;
  std::vector<uint16_t> m_identStretch;  // by identifier order position
  std::vector<uint32_t> m_identStretchRunEnds;
  std::vector<uint32_t> m_foldedNames;  // name slots, by folded name
  bool m_sharedIdents = false;
  uint32_t m_firstAirport = 0;
  uint32_t m_lastAirport = 0;
  int m_markShift = 0;
};

// One file of an open pair: anyone may read it; only the opening functions
// put a file there.
class IndexFileHandle {
 public:
  IndexFileHandle() = default;
  const MappedFile* get() const { return m_file.get(); }
  const MappedFile* operator->() const { return m_file.get(); }
  explicit operator bool() const { return bool(m_file); }

 private:
  friend class FacilityIndex;
  IndexFileHandle(IndexFileHandle&&) = default;
  IndexFileHandle& operator=(IndexFileHandle&&) = default;
  MappedFilePtr m_file;
};

// An order kept from an earlier open of a pair: given the pair's files as
// read and its airports (as ValidatePair gives them), fills `order` and
// returns true when it holds one for those very files.
using KeptOrder = std::function<bool(const MappedFile* indexFile, const MappedFile* strIndex,
                                     const std::vector<uint64_t>& airportsByOffset, AirportOrder* order)>;

// The open index of one simulator, made only by OpenIndexPair or
// OpenIndexPairFromMemory, which validate the pair and work out its airport
// order: an index whose two files are open is a validated one. When
// INDEX_FILE opened and STR_INDEX did not, only `indexFile` is set.
class FacilityIndex {
 public:
  FacilityIndex() = default;
  FacilityIndex(FacilityIndex&&) = default;
  FacilityIndex& operator=(FacilityIndex&&) = default;

  IndexFileHandle indexFile;
  IndexFileHandle strIndex;

  bool isOpen() const { return indexFile && strIndex; }
  const AirportOrder& order() const { return m_order; }
  // True when the order was taken as kept from an earlier open (KeptOrder)
  // rather than worked out by this one.
  bool orderWasKept() const { return m_orderWasKept; }
  void reset();

 private:
  friend Result<void> OpenIndexPair(const WinePrefix& prefix, const std::string& simFolder, FacilityIndex& index,
                                    const KeptOrder& kept);
  friend int OpenIndexPairFromMemory(const uint8_t* indexBytes, uint64_t indexSize, const uint8_t* strBytes,
                                     uint64_t strSize, FacilityIndex& index, IndexProblem* problem);
  // Validates the pair and keeps it with its order; on a refusal `index`
  // stays closed.
  static int Adopt(FacilityIndex& index, MappedFilePtr indexFile, MappedFilePtr strIndex, IndexProblem* problem,
                   const KeptOrder& kept = {});
  // INDEX_FILE alone, when STR_INDEX could not be opened.
  void KeepIndexFileOnly(MappedFilePtr indexFile) { this->indexFile.m_file = std::move(indexFile); }
  AirportOrder m_order;
  bool m_orderWasKept = false;
};

// "<folder>\INDEX_FILE" and "<folder>\STR_INDEX": a backslash is put in
// whatever the folder ends in.
std::string IndexFilePath(const std::string& simFolder);
std::string StrIndexPath(const std::string& simFolder);

// Opens "<folder>\INDEX_FILE" and "<folder>\STR_INDEX" and validates them.
// Replaces whatever `index` held. When INDEX_FILE opens and STR_INDEX does
// not, INDEX_FILE stays open; a pair that fails validation is closed. The
// failure names the file that failed by its Windows path and gives its
// code; for a file that cannot be opened or read, its text is the host's
// account (the host path and the cause, as the registry file's failures
// give it; empty for a path refused before any file was looked up); for a
// refused pair, the offset, the field and what is wrong
// (IndexProblem). The thread's last-error code is not part of the result.
// With `kept`, the order is taken from it when it has one for this very
// pair (it is asked once the pair is validated), and worked out otherwise.
Result<void> OpenIndexPair(const WinePrefix& prefix, const std::string& simFolder, FacilityIndex& index,
                           const KeptOrder& kept = {});

// The message the window and the query tool show for a failure of
// OpenIndexPair: "ERROR:%X Cannot open INDEX_FILE.\r\n\r\n<system text>"
// (or STR_INDEX), then what names the failure (FailureMessage).
std::string IndexOpenMessage(const Failure& failure, MessageForm form);

// The same validation and ordering over two files' bytes, which the caller
// keeps alive and unchanged while `index` is open; for tests and fuzzing.
// 1, or 0 with the last error set, *problem filled and `index` closed.
int OpenIndexPairFromMemory(const uint8_t* indexBytes, uint64_t indexSize, const uint8_t* strBytes, uint64_t strSize,
                            FacilityIndex& index, IndexProblem* problem);

}  // namespace wexo
