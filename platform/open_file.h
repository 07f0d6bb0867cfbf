#pragma once
// The one way the readers open a file of the user's: without blocking on a
// named pipe or a device, regular files only, close-on-exec, within a size
// cap for the kind of file, and with a failure that names the file and the
// real cause.
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace wexo {

// Size caps, per kind of file. Each is far above what a simulator or a Wine
// prefix writes, and low enough that a junk or sparse file cannot exhaust
// memory.
inline constexpr uint64_t kMaxRegistryFileBytes = 64ull << 20;   // system.reg
inline constexpr uint64_t kMaxIndexFileBytes = 256ull << 20;     // INDEX_FILE, STR_INDEX (1M airports: 121 MB)
inline constexpr uint64_t kMaxCatalogueFileBytes = 16ull << 20;  // SCENERY.DAT, FILELIST.DAT

// An open file descriptor, closed with its owner on every path.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }
  int release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int m_fd = -1;
};

// Why a file could not be used: the Win32-style code (also left as the
// thread's last error) and a line naming the file and the cause in words,
// e.g. "/home/u/.wine/system.reg: a named pipe, not a regular file".
struct FileFailure {
  uint32_t code = 0;
  std::string text;
};

// A regular file opened for reading, and what fstat told right after.
struct OpenedFile {
  UniqueFd fd;
  struct stat st {};
  uint64_t size() const { return uint64_t(st.st_size); }
};

// Opens the regular file at a host path. A file larger than `sizeCap` bytes
// is refused (0 for no cap). False with the last error set and *failure (if
// given) filled:
//   missing file  ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND with `folderMissing`)
//   no permission ERROR_ACCESS_DENIED
//   a folder      ERROR_ACCESS_DENIED, as the simulator's platform refuses it
//   a named pipe, device or socket  ERROR_NOT_SUPPORTED
//   a symbolic-link loop            ERROR_CANT_RESOLVE_FILENAME
//   larger than the cap             ERROR_FILE_TOO_LARGE
//   an empty path (HostPath's answer for a name no Windows name may be)
//                                   ERROR_INVALID_NAME
bool OpenRegularFile(const std::string& hostPath, uint64_t sizeCap, OpenedFile* out, FileFailure* failure = nullptr,
                     bool folderMissing = false);

// Reads exactly `length` bytes at `offset` into `dest`. False with the last
// error set when the file ends first (it changed since it was opened:
// ERROR_FILE_INVALID) or the read fails.
bool ReadFileBytes(int fd, uint64_t offset, uint64_t length, uint8_t* dest);

// Reads at most `length` bytes at `offset`; the number read (fewer at the
// end of the file), or -1 with the last error set.
int64_t ReadFileBytesUpTo(int fd, uint64_t offset, uint64_t length, uint8_t* dest);

}  // namespace wexo
