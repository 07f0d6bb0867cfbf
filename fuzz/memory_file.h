#pragma once
// A file that lives in memory only (memfd_create), rewritten for each input
// of a fuzz target: the readers open and read it through the very calls
// they use on disk (by its /proc/self/fd path, or by an open descriptor)
// while no input costs a write to a disk.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace wexo::fuzz {

class MemoryFile {
 public:
  explicit MemoryFile(const char* name) : m_fd(::memfd_create(name, MFD_CLOEXEC)) {
    if (m_fd < 0) std::abort();
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
  }
  ~MemoryFile() { ::close(m_fd); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Makes the file hold exactly these bytes.
  void Rewrite(const uint8_t* data, size_t size) {
    if (::ftruncate(m_fd, 0) != 0) std::abort();
    for (size_t done = 0; done < size;) {
      const ssize_t n = ::pwrite(m_fd, data + done, size - done, off_t(done));
      if (n <= 0) std::abort();
      done += size_t(n);
    }
  }
  // A path that opens the file anew, as a path on disk would.
  const std::string& path() const { return m_path; }
  int fd() const { return m_fd; }

 private:
  int m_fd;
  std::string m_path;
};

}  // namespace wexo::fuzz
