#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/last_error.h"

namespace wexo {

bool ReadHostFile(const std::string& hostPath, size_t limit, std::string* text, bool folderMissing) {
  text->clear();
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    SetLastError(err == ENOENT && folderMissing ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(err));
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    ::close(fd);
    return false;
  }
  text->reserve(st.st_size > 0 ? std::min(size_t(st.st_size), limit) : 0);
  char buf[65536];
  while (text->size() < limit) {
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - text->size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(Win32ErrorFromErrno(errno));
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text->append(buf, size_t(n));
  }
  ::close(fd);
  return true;
}

}  // namespace wexo
