#pragma once
// The simulator's airport directory: INDEX_FILE holds the entries (regions,
// countries, states, cities, airports and their identifiers), each with its
// name and a link to its parent; STR_INDEX holds five tables listing the
// entries of each kind by their INDEX_FILE offset, which is an entry's
// identity everywhere.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/mapped_file.h"

namespace wexo {

// Layout of STR_INDEX's header: six offsets; table k runs from offset k up to
// offset k + 1.
struct StrIndexHeader {
  uint32_t tableOffset[6];
};

// Layout of an INDEX_FILE entry (fields read in place, never through this
// struct, as entries need not be aligned).
namespace index_entry {
inline constexpr uint32_t kParentOffset = 0;
inline constexpr uint32_t kIdentOffset = 4;
inline constexpr uint32_t kFileRefOffset = 16;
inline constexpr uint32_t kNameLength = 24;
inline constexpr uint32_t kNameText = 32;
}  // namespace index_entry

// Where an airport lives: the scenery file's GUID and the record's offset.
struct AirportFileRef {
  uint32_t fileGuid[4];
  uint32_t airportOffset;
};
inline constexpr uint32_t kAirportFileRefSize = 20;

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

// Entry fields of a validated INDEX_FILE (see ValidateIndexPair): plain
// address arithmetic, no checks.
inline const uint8_t* EntryAt(const MappedFile* indexFile, uint32_t offset) {
  return indexFile->view + offset;
}
inline uint32_t EntryParent(const MappedFile* indexFile, uint32_t offset) {
  return ReadU32(EntryAt(indexFile, offset) + index_entry::kParentOffset);
}
inline uint32_t EntryIdent(const MappedFile* indexFile, uint32_t offset) {
  return ReadU32(EntryAt(indexFile, offset) + index_entry::kIdentOffset);
}
inline int32_t EntryNameLength(const MappedFile* indexFile, uint32_t offset) {
  return ReadI32(EntryAt(indexFile, offset) + index_entry::kNameLength);
}
inline const char* EntryName(const MappedFile* indexFile, uint32_t offset) {
  return reinterpret_cast<const char*>(EntryAt(indexFile, offset) + index_entry::kNameText);
}
// An airport's identifier text; empty when it has none (identOffset 0).
const char* AirportIdentText(const MappedFile* indexFile, uint32_t airportOffset);
// The airport's file reference at entry + fileRefOffset.
AirportFileRef ReadAirportFileRef(const MappedFile* indexFile, uint32_t airportOffset);
// INDEX_FILE offset of an airport's AirportFileRef.
uint64_t AirportFileRefOffset(const MappedFile* indexFile, uint32_t airportOffset);

// Texts compared byte by byte as unsigned values after folding 'A'-'Z' onto
// 'a'-'z' only, whatever the user's language; -1, 0 or 1.
int CompareNoCase(const char* a, const char* b);
// True when `text` begins with `prefix` under the same folding; a text
// shorter than the prefix never does.
bool StartsWithNoCase(const char* text, const std::string& prefix);

// Name order of two entries; 0 without a record.
int CompareEntryNames(const MappedFile* indexFile, uint32_t a, uint32_t b);
// Identifier order of two airports; 0 without a record or when either has no
// identifier.
int CompareEntryIdents(const MappedFile* indexFile, uint32_t airportA, uint32_t airportB);

// What is wrong with a refused pair: the file, the offset and the field.
struct IndexProblem {
  std::string file;    // "INDEX_FILE" or "STR_INDEX"
  uint64_t offset = 0; // first bad offset in that file
  std::string what;
};

// Checks everything the readers rely on: the header and every table inside
// STR_INDEX with offsets that never decrease; every table element an entry
// inside INDEX_FILE with its name terminated there; every country, state,
// city and airport with a complete parent chain to its region; every
// airport's identifier entry and AirportFileRef inside the file. 1, or 0 with
// ERROR_INVALID_DATA and the first problem found.
int ValidateIndexPair(const MappedFile* indexFile, const MappedFile* strIndex, IndexProblem* problem);

// The airports' name and identifier order, worked out once when a pair is
// opened so that a keystroke's search and ordering need no string sort.
struct AirportOrder {
  static constexpr uint32_t kNoIdent = 0xFFFFFFFFu;
  // Airport table positions ascending by name without regard to case; equal
  // names in table order.
  std::vector<uint32_t> byName;
  // Entry offset -> dense rank of its name (equal names share a rank) and of
  // its identifier (kNoIdent when it has none).
  std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> ranks;
};

// The open index of one simulator.
struct FacilityIndex {
  MappedFilePtr indexFile;
  MappedFilePtr strIndex;
  AirportOrder order;  // filled by OpenIndexPair; empty for a pair opened otherwise
  bool isOpen() const { return indexFile && strIndex; }
  void reset() {
    strIndex.reset();
    indexFile.reset();
    order = {};
  }
};

// Works out `index.order` for a validated pair.
void ComputeAirportOrder(FacilityIndex& index);

// "<folder>\INDEX_FILE" and "<folder>\STR_INDEX": a backslash is put in
// whatever the folder ends in.
std::string IndexFilePath(const std::string& simFolder);
std::string StrIndexPath(const std::string& simFolder);

// Opens "<folder>\INDEX_FILE" and "<folder>\STR_INDEX" and validates them.
// Replaces whatever `index` held. 1 when both are open; else 0 with the last
// error set and *message the text for the user ("ERROR:%X Cannot open
// INDEX_FILE.\r\n\r\n%s" and its sisters). When INDEX_FILE opens and STR_INDEX
// does not, INDEX_FILE stays open; a pair that fails validation is closed.
int OpenIndexPair(const std::string& simFolder, FacilityIndex& index, std::string* message);

}  // namespace wexo
