#include "sim/scenery_catalogue.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/last_error.h"
#include "platform/mapped_file.h"
#include "platform/open_file.h"
#include "platform/windows_path.h"

namespace wexo {
namespace {

constexpr CatalogueLayout kLayout9 = {"Scenery\\FILELIST.DAT", 68, 48, 72};
constexpr CatalogueLayout kLayout22 = {"SCENERY.DAT", 72, 52, 76};
constexpr CatalogueLayout kLayout27 = {"SCENERY.DAT", 88, 72, 96};

// True when `bytes` (of `size` bytes) is long enough for the GUID of
// `layout` and holds a terminated name at its name offset.
bool HoldsGuidAndName(const uint8_t* bytes, uint64_t size, const CatalogueLayout& layout) {
  // The name follows the GUID, so a name of at least its terminator covers both.
  if (!RangeInside(size, layout.nameOffset, 1)) return false;
  // A file name is at most 259 characters: its terminator is looked for
  // there and no further, whatever the record's size says.
  const size_t room = size_t(std::min<uint64_t>(size - layout.nameOffset, kMaxCatalogueName + 1));
  return std::memchr(bytes + layout.nameOffset, 0, room) != nullptr;
}

}  // namespace

const CatalogueLayout* CatalogueLayoutOf(int kind) {
  switch (kind) {
    case kCatalogueKind9: return &kLayout9;
    case kCatalogueKind22: return &kLayout22;
    case kCatalogueKind27: return &kLayout27;
    default: return nullptr;
  }
}

int ResetCatalogue(SceneryCatalogue& catalogue) {
  // Callers free first; anything still held is released rather than leaked.
  catalogue.records.reset();
  catalogue.capacity = kCatalogueCapacity;
  catalogue.count = 0;
  catalogue.kind = kCatalogueKind22;
  return 1;
}

int FreeCatalogue(SceneryCatalogue& catalogue) {
  catalogue.records.reset();
  catalogue.count = 0;
  return 1;
}

int SetCatalogueKind(SceneryCatalogue& catalogue, int kind) {
  catalogue.kind = kind;
  return 1;
}

int AllocateCatalogueSlots(SceneryCatalogue& catalogue) {
  FreeCatalogue(catalogue);
  catalogue.records.reset(new (std::nothrow) CatalogueRecord[catalogue.capacity]);
  if (!catalogue.records) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  return 1;
}

uint32_t CatalogueCount(const SceneryCatalogue& catalogue) { return catalogue.count; }

int ReadAreaCatalogue(SceneryCatalogue& catalogue, const WinePrefix& prefix, const char* simFolder,
                      const char* areaFolder, std::vector<std::string>* read) {
  const CatalogueLayout* layout = CatalogueLayoutOf(catalogue.kind);
  if (!simFolder || !areaFolder || !layout) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string path = JoinWindowsPath(simFolder, std::string(areaFolder) + layout->fileName);
  if (path.size() > kMaxPathChars) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  if (read) read->push_back(path);
  return ReadCatalogueFile(catalogue, prefix, path.c_str());
}

int ReadCatalogueFile(SceneryCatalogue& catalogue, const WinePrefix& prefix, const char* path) {
  // The file is released on every way out by the pointer's deleter.
  MappedFilePtr file(OpenMappedFile(prefix, path, kMaxCatalogueFileBytes));
  if (!file) return 0;
  return ParseCatalogue(catalogue, MappedFileAt(file.get(), 0), MappedFileSize(file.get())) ? 1 : 0;
}

int ParseCatalogue(SceneryCatalogue& catalogue, const uint8_t* bytes, uint64_t size) {
  if (!bytes || !RangeInside(size, kCatalogueKindAt, 4)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int fileKind = int(ReadU32(bytes + kCatalogueKindAt));
  const CatalogueLayout* layout = CatalogueLayoutOf(fileKind);
  if (!layout) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!RangeInside(size, kCatalogueCountAt, 4)) {
    SetLastError(ERROR_INVALID_DATA);
    return 1;
  }
  const uint32_t count = ReadU32(bytes + kCatalogueCountAt);
  if (fileKind != kCatalogueKind9 && RangeInside(size, kCatalogueFlagsAt, 4) &&
      !(ReadU32(bytes + kCatalogueFlagsAt) & kCatalogueFlagComplete)) {
    // Files without the flag are read all the same.
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  // Records are copied out; one record listed over and over, or records that
  // overlap, must not turn a small file into a large catalogue. A sound file
  // copies each of its bytes at most once.
  uint64_t budget = kCatalogueCopyFactor * size;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t entryAt = uint64_t(layout->tableOffset) + 4 * uint64_t(i);
    if (!RangeInside(size, entryAt, 4)) {
      // The table runs past the end of the file: what follows is not a table.
      SetLastError(ERROR_INVALID_DATA);
      break;
    }
    const uint32_t recordAt = ReadU32(bytes + entryAt);
    if (recordAt >= size) {
      SetLastError(ERROR_INVALID_DATA);
      continue;
    }
    const uint32_t recordSize = RangeInside(size - recordAt, 0, 4) ? ReadU32(bytes + recordAt) : 0;
    if (recordSize <= size - recordAt && recordSize > budget) {
      SetLastError(ERROR_INVALID_DATA);
      break;
    }
    // A refused record does not stop the walk.
    if (AddCatalogueRecord(catalogue, bytes + recordAt, size - recordAt, fileKind)) budget -= recordSize;
  }
  return 1;
}

int AddCatalogueRecord(SceneryCatalogue& catalogue, const uint8_t* record, uint64_t available, int fileKind) {
  if (catalogue.count >= catalogue.capacity) {
    SetLastError(ERROR_OUTOFMEMORY);
    return 0;
  }
  const CatalogueLayout* layout = CatalogueLayoutOf(fileKind);
  if (!record || !layout || !catalogue.records) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!RangeInside(available, 0, 4)) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  const uint32_t size = ReadU32(record);
  if (size > kMaxCatalogueRecordBytes || !RangeInside(available, 0, size) || !HoldsGuidAndName(record, size, *layout)) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  const uint8_t* guid = record + layout->guidOffset;
  if (ReadU32(guid) == 0 && ReadU32(guid + 4) == 0 && ReadU32(guid + 8) == 0 && ReadU32(guid + 12) == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size]);
  if (!copy) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::memcpy(copy.get(), record, size);
  CatalogueRecord& slot = catalogue.records[catalogue.count];
  slot.bytes = std::move(copy);
  slot.size = size;
  ++catalogue.count;
  return 1;
}

const char* FindSceneryFileName(const SceneryCatalogue& catalogue, const uint32_t guid[4]) {
  if (!guid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Records are read by the catalogue's kind, which need not be the kind of
  // the file they came from; a record that is too short for it matches nothing.
  const CatalogueLayout* layout = CatalogueLayoutOf(catalogue.kind);
  if (layout && catalogue.records) {
    for (uint32_t i = 0; i < catalogue.count; ++i) {
      const CatalogueRecord& r = catalogue.records[i];
      if (!r.bytes || !HoldsGuidAndName(r.bytes.get(), r.size, *layout)) continue;
      const uint8_t* g = r.bytes.get() + layout->guidOffset;
      if (ReadU32(g) == guid[0] && ReadU32(g + 4) == guid[1] && ReadU32(g + 8) == guid[2] && ReadU32(g + 12) == guid[3])
        return reinterpret_cast<const char*>(r.bytes.get() + layout->nameOffset);
    }
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

std::string JoinSceneryPath(const std::string& simFolder, const std::string& fileName) {
  return JoinWindowsPath(simFolder, fileName + ".bgl");
}

std::optional<std::string> SceneryFilePath(const std::string& simFolder, const std::string& fileName) {
  std::string path = JoinSceneryPath(simFolder, fileName);
  if (path.size() > kMaxPathChars) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return std::nullopt;
  }
  return path;
}

}  // namespace wexo
