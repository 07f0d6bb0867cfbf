#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/host_path.h"
#include "platform/last_error.h"
#include "platform/open_file.h"

namespace wexo {
namespace {

int64_t Ticks(const struct timespec& ts) {
  // 100-nanosecond units since 1601, as the platform's file times count.
  constexpr int64_t kEpochDiff = 11644473600LL;
  return (int64_t(ts.tv_sec) + kEpochDiff) * 10000000LL + ts.tv_nsec / 100;
}

// The record keeps at most 260 characters of the path, zero-padded; the open
// itself uses the whole path.
void KeepPath(MappedFile* file, const char* path) {
  std::memcpy(file->path, path, std::min(std::strlen(path), kMaxPath));
}

uint64_t PageRounded(uint64_t size) {
  const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

// Pages for `size` bytes starting on a huge-page boundary, so that every
// whole 2 MB of the file can be one huge page; null with the last error set.
uint8_t* AllocatePages(uint64_t size) {
  const uint64_t length = PageRounded(size);
  const uint64_t slack = kOwnPagesFrom;
  void* raw = ::mmap(nullptr, size_t(length + slack), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* begin = static_cast<uint8_t*>(raw);
  auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(begin) + slack - 1) & ~uintptr_t(slack - 1));
  if (aligned > begin) ::munmap(begin, size_t(aligned - begin));
  if (const size_t tail = size_t(begin + length + slack - (aligned + length))) ::munmap(aligned + length, tail);
  // Only a hint: without huge pages the mapping works as well, faulting in
  // small pages.
  ::madvise(aligned, size_t(length), MADV_HUGEPAGE);
  return aligned;
}

void RecordInformation(MappedFile* file, const struct stat& st) {
  const uint64_t size = uint64_t(st.st_size);
  file->info.attributes = 0x80;  // FILE_ATTRIBUTE_NORMAL
  // The inode change time stands in for the creation time: it also moves
  // when a file is rewritten with its old modification time put back.
  file->info.creationTime = Ticks(st.st_ctim);
  file->info.lastAccessTime = Ticks(st.st_atim);
  file->info.lastWriteTime = Ticks(st.st_mtim);
  file->info.volumeSerialNumber = uint32_t(st.st_dev);
  file->info.fileSizeHigh = uint32_t(size >> 32);
  file->info.fileSizeLow = uint32_t(size);
  file->info.numberOfLinks = uint32_t(st.st_nlink);
  file->info.fileIndexHigh = uint32_t(uint64_t(st.st_ino) >> 32);
  file->info.fileIndexLow = uint32_t(st.st_ino);
}

}  // namespace

MappedFile* OpenMappedFile(const WinePrefix& prefix, const char* path, uint64_t sizeCap, FileFailure* failure) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* file = static_cast<MappedFile*>(AllocZeroed(sizeof(MappedFile)));
  if (!file) return nullptr;
  file->fileHandle = -1;
  file->mappingHandle = -1;
  KeepPath(file, path);

  bool folderMissing = false;
  const std::string host = HostPath(prefix, path, &folderMissing);
  OpenedFile opened;
  if (!OpenRegularFile(host, sizeCap, &opened, failure, folderMissing)) {
    FreeBlock(file);
    return nullptr;
  }
  auto fail = [&](uint32_t code, const char* cause) {
    if (failure) *failure = FileFailure{code, host + ": " + cause};
    SetLastError(code);
    return nullptr;
  };
  RecordInformation(file, opened.st);
  const uint64_t size = opened.size();
  if (size == 0) {
    // The platform refuses to map a file of length 0.
    FreeBlock(file);
    return fail(ERROR_FILE_INVALID, "the file is empty");
  }
  const bool ownPages = size >= kOwnPagesFrom;
  auto* bytes = ownPages ? AllocatePages(size) : static_cast<uint8_t*>(std::malloc(size_t(size)));
  if (!bytes) {
    FreeBlock(file);
    return fail(ERROR_NOT_ENOUGH_MEMORY, "too large to read in the memory there is");
  }
  file->mappingHandle = ownPages ? kOwnedPages : kOwnedCopy;
  file->view = bytes;
  if (!ReadFileBytes(opened.fd.get(), 0, size, bytes)) {
    const uint32_t code = LastError();
    CloseMappedFile(file);
    FreeBlock(file);
    return fail(code, code == ERROR_FILE_INVALID ? "cut short while it was read" : "cannot be read");
  }
  file->fileHandle = opened.fd.release();
  return file;
}

MappedFile* MapMemory(const uint8_t* bytes, uint64_t size, const char* name) {
  if (!bytes || size == 0) {
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  auto* file = static_cast<MappedFile*>(AllocZeroed(sizeof(MappedFile)));
  if (!file) return nullptr;
  file->fileHandle = -1;
  file->mappingHandle = kBorrowedView;
  file->view = bytes;
  if (name) KeepPath(file, name);
  file->info.fileSizeHigh = uint32_t(size >> 32);
  file->info.fileSizeLow = uint32_t(size);
  return file;
}

int CloseMappedFile(MappedFile* file) {
  if (!file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (file->view) {
    // A borrowed view is the caller's memory and is never unmapped, but it is
    // forgotten all the same: the record then reads as closed, and a second
    // close cannot mistake the caller's memory for a mapping.
    if (file->mappingHandle == kOwnedCopy) std::free(const_cast<uint8_t*>(file->view));
    if (file->mappingHandle == kOwnedPages)
      ::munmap(const_cast<uint8_t*>(file->view), size_t(PageRounded(MappedFileSize(file))));
    file->view = nullptr;
  }
  file->mappingHandle = -1;
  if (file->fileHandle != -1) {
    ::close(file->fileHandle);
    file->fileHandle = -1;
  }
  return 1;
}

const uint8_t* MappedFileAt(const MappedFile* file, uint32_t offset) {
  if (!file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!file->view) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return file->view + offset;
}

uint64_t MappedFileSize(const MappedFile* file) {
  if (!file || !file->view) return 0;
  return uint64_t(file->info.fileSizeHigh) << 32 | file->info.fileSizeLow;
}

bool MappedFileReadFromDisk(const MappedFile* file) {
  return file && file->view && (file->mappingHandle == kOwnedCopy || file->mappingHandle == kOwnedPages);
}

bool MappedFileChangedOnDisk(const WinePrefix& prefix, const MappedFile* file) {
  if (!MappedFileReadFromDisk(file)) return false;
  // The name is looked up again: a file replaced under the same name (the
  // usual way a program rewrites one) is another file.
  FileInformation now;
  return !FileInformationAt(prefix, std::string_view(file->path, strnlen(file->path, kMaxPath)), &now) ||
         !SameFileVersion(file->info, now);
}

bool FileInformationAt(const WinePrefix& prefix, std::string_view path, FileInformation* info) {
  return HostFileInformation(HostPath(prefix, path), info);
}

bool HostFileInformation(const std::string& hostPath, FileInformation* info) {
  return !hostPath.empty() && HostFileInformationAt(AT_FDCWD, hostPath.c_str(), info);
}

bool HostFileInformationAt(int folderFd, const char* name, FileInformation* info) {
  struct stat st;
  if ((folderFd < 0 && folderFd != AT_FDCWD) || ::fstatat(folderFd, name, &st, 0) != 0) return false;
  MappedFile record{};
  RecordInformation(&record, st);
  *info = record.info;
  return true;
}

bool SameFileVersion(const FileInformation& a, const FileInformation& b) {
  return a.fileSizeHigh == b.fileSizeHigh && a.fileSizeLow == b.fileSizeLow && a.lastWriteTime == b.lastWriteTime &&
         a.creationTime == b.creationTime && a.fileIndexHigh == b.fileIndexHigh && a.fileIndexLow == b.fileIndexLow &&
         a.volumeSerialNumber == b.volumeSerialNumber;
}

void* AllocZeroed(size_t size) {
  void* block = std::calloc(1, size ? size : 1);
  if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

int FreeBlock(void* block) {
  if (!block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::free(block);
  return 1;
}

size_t CheckedLength(const char* text) {
  if (!text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return std::strlen(text);
}

char* DuplicateString(const char* text) {
  if (!text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(AllocZeroed(n + 1));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

void MappedFileDeleter::operator()(MappedFile* file) const {
  if (!file) return;
  CloseMappedFile(file);
  FreeBlock(file);
}

}  // namespace wexo
