/*
 * Checks that a cache folder and the files in it belong to the user alone, and works on them
 * relative to a held folder descriptor. Open opens the parent by path, where links are allowed,
 * and opens the last name with O_NOFOLLOW relative to that parent. It then checks owner and mode
 * with fstat on the new descriptor. OpenFile and RemoveIfSame work through openat, fstatat and
 * unlinkat on that descriptor, so they need a successful Open first. NotOwnWhy is the one test for
 * folder and files alike.
 */
#include "platform/own_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace wexo {
namespace {

// Masks off the file type and keeps permission, set-id and sticky bits; mode 040775 gives "0775".
std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
  return text;
}

// Makes each missing folder on the way to `path` (not `path` itself),
// private to the user.
void MakeFoldersAbove(const std::string& path) {
  // The search starts at index 1 so a leading '/' makes no empty prefix; "/a/b/c" makes "/a" and
  // "/a/b". A mkdir that fails, because the folder exists or otherwise, is ignored.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    ::mkdir(path.substr(0, slash).c_str(), 0700);
}

}  // namespace

std::string NotOwnWhy(const struct stat& st) {
  // Ownership is compared with the effective uid; a group or other write bit refuses even a folder
  // the user owns.
  if (st.st_uid != ::geteuid()) return "owned by another user (uid " + std::to_string(st.st_uid) + ")";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "writable by other users (mode " + ModeText(st.st_mode) + ")";
  return {};
}

bool OwnFolder::Open(const std::string& hostPath, bool create, std::string* why) {
  why->clear();
  m_fd.reset();
  m_path = hostPath;
  const size_t slash = hostPath.rfind('/');
  // Refuses a path with no leaf name to open: empty, without a slash, or ending in '/'.
  if (hostPath.empty() || slash == std::string::npos || slash + 1 == hostPath.size()) {
    *why = hostPath + ": not a folder path";
    return false;
  }
  // For "/cache" the parent is "/" and the leaf is "cache".
  const std::string above = slash == 0 ? "/" : hostPath.substr(0, slash);
  const std::string leaf = hostPath.substr(slash + 1);
  if (create) MakeFoldersAbove(hostPath);
  // The folders above may be links the user made (a cache folder on
  // another disk); the folder itself is not followed.
  const UniqueFd parent(::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A parent that cannot be opened leaves *why empty, the same answer as a missing folder.
  if (!parent) return false;
  // The result of mkdirat is not checked; the openat below decides.
  if (create) ::mkdirat(parent.get(), leaf.c_str(), 0700);
  UniqueFd fd(::openat(parent.get(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    const int err = errno;
    struct stat st;
    if (err == ENOENT) return false;
    // With O_NOFOLLOW a link fails as ELOOP or ENOTDIR; fstatat without following tells a link
    // from any other non-folder.
    if ((err == ELOOP || err == ENOTDIR) && ::fstatat(parent.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      *why = hostPath + (S_ISLNK(st.st_mode) ? ": a symbolic link, not a folder" : ": not a folder");
    else
      *why = hostPath + ": cannot be opened (errno " + std::to_string(err) + ")";
    return false;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    *why = hostPath + ": cannot be examined";
    return false;
  }
  if (const std::string notOwn = NotOwnWhy(st); !notOwn.empty()) {
    *why = hostPath + ": " + notOwn;
    return false;
  }
  // The descriptor is kept only once every check has passed; a failed Open leaves the record
  // closed with m_path already set.
  m_fd = std::move(fd);
  return true;
}

bool OwnFolder::OpenFile(const std::string& name, uint64_t sizeCap, OpenedFile* out, std::string* why) const {
  why->clear();
  const std::string path = m_path + "/" + name;
  // O_NONBLOCK keeps the open from waiting on a named pipe; it is cleared below once the file is
  // known to be regular.
  UniqueFd fd(::openat(m_fd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    // Any other failure, a missing file included, leaves *why empty.
    if (errno == ELOOP) *why = path + ": a symbolic link, not a file";
    return false;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    *why = path + ": not a regular file";
    return false;
  }
  if (const std::string notOwn = NotOwnWhy(st); !notOwn.empty()) {
    *why = path + ": " + notOwn;
    return false;
  }
  // A file over the cap is refused with *why left empty, unlike the checks above.
  if (sizeCap && uint64_t(st.st_size) > sizeCap) return false;
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags == -1 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) == -1) return false;
  out->fd = std::move(fd);
  out->st = st;
  return true;
}

bool OwnFolder::RemoveIfSame(const std::string& name, const struct stat& st) const {
  struct stat there;
  // Compares inode and device without following a link, so a name that now points to a different
  // file is left in place.
  if (::fstatat(m_fd.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || there.st_ino != st.st_ino ||
      there.st_dev != st.st_dev)
    return false;
  return ::unlinkat(m_fd.get(), name.c_str(), 0) == 0;
}

}  // namespace wexo
