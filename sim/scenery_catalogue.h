#pragma once
// The catalogue of scenery files: the records of every area's catalogue
// file, copied out so the files can be closed at once, and the one question
// asked of them: which file name belongs to a GUID. A catalogue is an object
// of its own: the load of a scenery library fills a new one, which its owner
// then hands on (the window's loader to the window, with the index), so no
// reader ever sees one that is being filled.
//
// Catalogue files are the user's input. Every record count, table entry,
// record size and name is checked against the file before it is read: a
// record that does not fit is skipped, a record table that runs past the end
// of the file ends the walk.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_path.h"
#include "platform/windows_path.h"

namespace wexo {

// The three catalogue kinds: Combat Flight Simulator 2 and older (9),
// Flight Simulator 2002 (22), Flight Simulator 2004 (27).
inline constexpr int kCatalogueKind9 = 9;
inline constexpr int kCatalogueKind22 = 22;
inline constexpr int kCatalogueKind27 = 27;

inline constexpr uint32_t kCatalogueCapacity = 1000;

// Budgets of the walk: a record is a header, a GUID and a file name of at
// most 259 characters, so a record of more than 4 KiB is refused; the name's
// terminator is looked for within 260 bytes; and the records copied out of a
// file add up to at most twice the file's size (a sound file copies each byte
// once; one record listed a thousand times does not).
inline constexpr uint32_t kMaxCatalogueRecordBytes = 4096;
inline constexpr uint32_t kMaxCatalogueName = kMaxPathChars;
inline constexpr uint64_t kCatalogueCopyFactor = 2;

// Offsets of a catalogue kind: the file inside an area folder, the record
// table inside the file, GUID and name inside a record.
struct CatalogueLayout {
  const char* fileName;
  uint32_t tableOffset;
  uint32_t guidOffset;
  uint32_t nameOffset;
};

// The layout of a kind, or null for a kind other than 9, 22 and 27.
const CatalogueLayout* CatalogueLayoutOf(int kind);

// Catalogue file header fields.
inline constexpr uint32_t kCatalogueKindAt = 4;
inline constexpr uint32_t kCatalogueCountAt = 32;
inline constexpr uint32_t kCatalogueFlagsAt = 36;
inline constexpr uint32_t kCatalogueFlagComplete = 0x2000;

// One record copied out of a catalogue file: exactly its own size in bytes,
// its size word at offset 0 included.
struct CatalogueRecord {
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t size = 0;
};

struct SceneryCatalogue {
  std::unique_ptr<CatalogueRecord[]> records;  // `capacity` slots, or none
  uint32_t count = 0;                          // slots filled, in the order read
  uint32_t capacity = kCatalogueCapacity;
  int kind = kCatalogueKind22;  // where the lookup finds GUID and name
};

// Capacity 1000, count 0, no slot array, kind 22. Meant to follow
// FreeCatalogue; records still held are released, never leaked. 1.
int ResetCatalogue(SceneryCatalogue& catalogue);

// Releases every record and the slot array; count 0. 1.
int FreeCatalogue(SceneryCatalogue& catalogue);

// Sets the kind the lookup reads records by. 1.
int SetCatalogueKind(SceneryCatalogue& catalogue, int kind);

// Allocates the zero-filled slot array of `capacity` entries, releasing any
// previous one with its records. 1, or 0 when memory runs out.
int AllocateCatalogueSlots(SceneryCatalogue& catalogue);

// The number of records held.
uint32_t CatalogueCount(const SceneryCatalogue& catalogue);

// Reads the catalogue file of one area: "<sim>\<area>" followed by the
// kind's file name (no backslash added after a simulator folder ending in
// one; the area folder ends in a backslash). 1 when the file was read, else 0:
// ERROR_INVALID_PARAMETER for a missing argument or an unknown catalogue
// kind, ERROR_FILENAME_EXCED_RANGE for a path over 259 characters (such a
// path is refused rather than cut, which could name another file), or the
// open's own error. The path it reads (whether or not the file is there)
// is appended to `read` when given.
int ReadAreaCatalogue(SceneryCatalogue& catalogue, const WinePrefix& prefix, const char* simFolder,
                      const char* areaFolder, std::vector<std::string>* read = nullptr);

// Reads one catalogue file (a Windows path in `prefix` or a host path) and adds its records. 1
// when it was opened, mapped and of a known kind, whatever it added; else 0.
int ReadCatalogueFile(SceneryCatalogue& catalogue, const WinePrefix& prefix, const char* path);

// Walks the record table of a catalogue file's bytes by the file's own kind
// and adds every record that fits inside the file; the walk ends (with
// ERROR_INVALID_DATA) where the records copied would pass twice the file's
// size. 1, or 0 with
// ERROR_INVALID_PARAMETER for no bytes or a kind other than 9, 22 and 27.
int ParseCatalogue(SceneryCatalogue& catalogue, const uint8_t* bytes, uint64_t size);

// Appends a copy of the record at `record`, of which `available` bytes lie
// inside the file, laid out by `fileKind`. 1, or 0 with: ERROR_OUTOFMEMORY
// when the catalogue is full, ERROR_INVALID_PARAMETER without a record, a
// slot array or a known kind, ERROR_INVALID_DATA when the record's size runs
// past the file, is over kMaxCatalogueRecordBytes, or leaves no terminated
// name within kMaxCatalogueName + 1 bytes of the name offset, ERROR_FILE_NOT_FOUND
// for an all-zero GUID, ERROR_NOT_ENOUGH_MEMORY when the copy cannot be made.
int AddCatalogueRecord(SceneryCatalogue& catalogue, const uint8_t* record, uint64_t available, int fileKind);

// The name of the first record whose GUID equals `guid`, read by the
// catalogue's kind; owned by the catalogue and valid while it lives, until
// its next FreeCatalogue. Null with ERROR_INVALID_PARAMETER without a GUID, or with
// ERROR_FILE_NOT_FOUND when no record matches. A record too short for that
// kind's GUID and terminated name matches nothing.
const char* FindSceneryFileName(const SceneryCatalogue& catalogue, const uint32_t guid[4]);

// "<simulator folder>\<name>.bgl": where a catalogued scenery file lives, one
// backslash between the two (none added after a folder that ends in one).
std::string JoinSceneryPath(const std::string& simFolder, const std::string& fileName);
// The same, or an empty optional with ERROR_FILENAME_EXCED_RANGE when it
// would not fit in 260 characters: a cut path could name another file.
std::optional<std::string> SceneryFilePath(const std::string& simFolder, const std::string& fileName);

}  // namespace wexo
