/*
 * Opens a host file for reading and reads its bytes by offset. OpenRegularFile opens without
 * blocking, checks the kind and size with fstat on the open descriptor, clears O_NONBLOCK and then
 * hands over the descriptor and the stat. Each refusal goes through Fail, which sets the last
 * error and fills the optional FileFailure. ReadFileBytes builds on ReadFileBytesUpTo and turns a
 * short read into ERROR_FILE_INVALID.
 */
#include "platform/open_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/last_error.h"

namespace wexo {
namespace {

// Gives the words for a file that is not regular; a kind not matched here reads as "a special
// file".
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

// Always returns false, so each refusal is a single return; the last error is set whether or not
// `failure` is given.
bool Fail(FileFailure* failure, const std::string& hostPath, uint32_t code, const std::string& cause) {
  SetLastError(code);
  if (failure) {
    failure->code = code;
    failure->text = hostPath + ": " + cause;
  }
  return false;
}

// `folderMissing` changes only the ENOENT wording; an errno not listed keeps its number in the
// text.
std::string OpenCause(int err, bool folderMissing) {
  switch (err) {
    case ENOENT: return folderMissing ? "a folder on the way does not exist" : "the file does not exist";
    case ENOTDIR: return "a part of the path is not a folder";
    case EACCES:
    case EPERM: return "access is denied";
    case ELOOP: return "a loop of symbolic links";
    case ENAMETOOLONG: return "the path is too long";
    case EMFILE:
    case ENFILE: return "too many files are open";
    default: return std::string("cannot be opened (errno ") + std::to_string(err) + ")";
  }
}

}  // namespace

void UniqueFd::reset(int fd) {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = fd;
}

bool OpenRegularFile(const std::string& hostPath, uint64_t sizeCap, OpenedFile* out, FileFailure* failure,
                     bool folderMissing) {
  if (hostPath.empty())
    return Fail(failure, hostPath, ERROR_INVALID_NAME, "the name holds characters no Windows name may hold");
  // O_NONBLOCK: opening a named pipe for reading would otherwise wait for a
  // writer forever. It is cleared again once the file is known to be regular.
  UniqueFd fd(::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    const int err = errno;
    uint32_t code = Win32ErrorFromErrno(err);
    // The errno alone cannot tell a missing folder from a missing file, so the caller's flag
    // decides.
    if (err == ENOENT && folderMissing) code = ERROR_PATH_NOT_FOUND;
    if (err == ELOOP) code = ERROR_CANT_RESOLVE_FILENAME;
    return Fail(failure, hostPath, code, OpenCause(err, folderMissing));
  }
  struct stat st;
  // The checks run on the descriptor already open, so the file examined is the file that will be
  // read, whatever the path names later.
  if (::fstat(fd.get(), &st) != 0) {
    const int err = errno;
    return Fail(failure, hostPath, Win32ErrorFromErrno(err), OpenCause(err, false));
  }
  if (S_ISDIR(st.st_mode)) return Fail(failure, hostPath, ERROR_ACCESS_DENIED, "a folder, not a file");
  if (!S_ISREG(st.st_mode))
    return Fail(failure, hostPath, ERROR_NOT_SUPPORTED, std::string(KindOf(st.st_mode)) + ", not a regular file");
  // A cap of 0 skips this check.
  if (sizeCap && uint64_t(st.st_size) > sizeCap)
    return Fail(failure, hostPath, ERROR_FILE_TOO_LARGE,
                "too large (" + std::to_string(uint64_t(st.st_size)) + " bytes; at most " + std::to_string(sizeCap) +
                    " are read)");
  // Clears O_NONBLOCK so the descriptor handed out behaves as one opened without it.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags == -1 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) == -1) {
    const int err = errno;
    return Fail(failure, hostPath, Win32ErrorFromErrno(err), OpenCause(err, false));
  }
  out->fd = std::move(fd);
  out->st = st;
  return true;
}

int64_t ReadFileBytesUpTo(int fd, uint64_t offset, uint64_t length, uint8_t* dest) {
  uint64_t done = 0;
  while (done < length) {
    // At most 1 GiB per call, and pread may return fewer bytes, so the loop goes on from `done`; 3
    // GiB takes at least three calls.
    const size_t chunk = size_t(std::min<uint64_t>(length - done, 1u << 30));
    const ssize_t n = ::pread(fd, dest + done, chunk, off_t(offset + done));
    // An interrupted call is retried at the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(Win32ErrorFromErrno(errno));
      return -1;
    }
    // End of file returns what was read so far, which may be fewer than `length` bytes.
    if (n == 0) break;
    done += uint64_t(n);
  }
  return int64_t(done);
}

bool ReadFileBytes(int fd, uint64_t offset, uint64_t length, uint8_t* dest) {
  const int64_t n = ReadFileBytesUpTo(fd, offset, length, dest);
  if (n < 0) return false;
  if (uint64_t(n) != length) {
    // The file was cut short since it was opened.
    SetLastError(ERROR_FILE_INVALID);
    return false;
  }
  return true;
}

}  // namespace wexo
