#pragma once
// A whole file opened read-only and held in memory. Readers address its bytes
// in place by offset; nothing is ever written. The bytes are the file's as
// they were read at the open: another program that truncates or rewrites the
// file afterwards cannot change what the readers validated (a shared mapping
// would fault on a truncated file, or show the rewritten bytes).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/host_path.h"
#include "platform/open_file.h"
#include "platform/windows_path.h"

namespace wexo {

// What the platform tells about an open file, recorded for the file's owner.
struct FileInformation {
  uint32_t attributes;
  int64_t creationTime;
  int64_t lastAccessTime;
  int64_t lastWriteTime;
  uint32_t volumeSerialNumber;
  uint32_t fileSizeHigh;
  uint32_t fileSizeLow;
  uint32_t numberOfLinks;
  uint32_t fileIndexHigh;
  uint32_t fileIndexLow;
};

inline constexpr int kBorrowedView = 1;
inline constexpr int kOwnedCopy = 2;   // read into a heap block
inline constexpr int kOwnedPages = 3;  // read into pages of its own (a file of kOwnPagesFrom bytes or more)

// From this size a file is read into a mapping of its own, backed by huge
// pages where the system offers them: a page fault per 4 KB is most of the
// cost of reading a 6 MB index into new memory.
inline constexpr uint64_t kOwnPagesFrom = 2ull << 20;

// The largest file OpenMappedFile reads unless told otherwise: a facility
// index of a simulator is a few MB.
inline constexpr uint64_t kMaxMappedFileBytes = kMaxIndexFileBytes;

struct MappedFile {
  int fileHandle;        // -1 once closed
  int mappingHandle;     // kOwnedCopy or kOwnedPages for a file read in, kBorrowedView for MapMemory; -1 once closed
  const uint8_t* view;   // first byte of the file; null once closed
  char path[kMaxPath];   // the path the file was opened by, cut to 260 characters
  FileInformation info;  // as read right after the open
};

// Opens a whole file and reads it into memory owned by the record; the file
// stays open until the record is closed. The path is a Windows path in
// `prefix` or a host path (see HostPath). Null with the last error set on failure (see
// OpenRegularFile: a named pipe, a folder, a file over `sizeCap` bytes are
// refused without waiting); an empty file is refused with ERROR_FILE_INVALID
// as the platform refuses to map it, and so is a file cut short while it is
// read. `failure` (if given) names the host path and the cause.
MappedFile* OpenMappedFile(const WinePrefix& prefix, const char* path, uint64_t sizeCap = kMaxMappedFileBytes,
                           FileFailure* failure = nullptr);

// A record over bytes already in memory, which the caller keeps alive and
// unchanged until the record is closed; for readers fed from memory (tests,
// fuzzing). Null with ERROR_FILE_INVALID for no bytes.
MappedFile* MapMemory(const uint8_t* bytes, uint64_t size, const char* name);

// Releases view and file; the record stays, closed. 1, or 0 without a record.
int CloseMappedFile(MappedFile* file);

// Address of the byte at `offset`; the offset itself is the caller's to bound
// against MappedFileSize.
const uint8_t* MappedFileAt(const MappedFile* file, uint32_t offset);

// The size of the mapped file in bytes; 0 for a missing or closed record.
uint64_t MappedFileSize(const MappedFile* file);

// True when the record's bytes were read from a file (kOwnedCopy or
// kOwnedPages), not handed over from memory: only such a record has a file
// on disk to compare with.
bool MappedFileReadFromDisk(const MappedFile* file);

// True when the file on disk at the record's path is no longer the one that
// was read: it is gone, replaced, or its size, modification or change time
// differ from those recorded at the open. False for a closed record or one
// made by MapMemory. `prefix` is the one the file was opened in.
bool MappedFileChangedOnDisk(const WinePrefix& prefix, const MappedFile* file);

// What OpenMappedFile would record for the file at `path` (a Windows path in
// `prefix` or a host path) as it stands now, without opening it; false when
// it cannot be stat'ed.
bool FileInformationAt(const WinePrefix& prefix, std::string_view path, FileInformation* info);
// The same for a host path taken as it is (no letter case looked up):
// one stat. A folder is told as a file is.
bool HostFileInformation(const std::string& hostPath, FileInformation* info);
// The same for `name` in the folder open as `folderFd`: one lookup of one name.
bool HostFileInformationAt(int folderFd, const char* name, FileInformation* info);
// True when two records name the same file with the same size, modification
// and change times: a file rewritten in place or replaced differs.
bool SameFileVersion(const FileInformation& a, const FileInformation& b);

// The data layer's own blocks.
void* AllocZeroed(size_t size);
int FreeBlock(void* block);
size_t CheckedLength(const char* text);
char* DuplicateString(const char* text);

// Closes and releases a record: the owner's side of OpenMappedFile.
struct MappedFileDeleter {
  void operator()(MappedFile* file) const;
};
using MappedFilePtr = std::unique_ptr<MappedFile, MappedFileDeleter>;

// True when [offset, offset + length) lies inside a buffer of `size` bytes;
// written so that no sum can wrap.
inline bool RangeInside(uint64_t size, uint64_t offset, uint64_t length) {
  return length <= size && offset <= size - length;
}

// Little-endian reads at any alignment.
inline uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t ReadI32(const uint8_t* p) { return int32_t(ReadU32(p)); }
inline uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace wexo
