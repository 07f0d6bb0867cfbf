#include "platform/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace wexo {
namespace {

// The replacement a stop signal's handler removes: the folder's descriptor
// and the temporary's name, set only while both are whole.
struct StopSlot {
  volatile sig_atomic_t set = 0;
  int folder = -1;
  char name[128] = {};
};
StopSlot g_onStop;

// The signals that stop the query tool wait while the slot changes, so that
// no stop leaves a temporary the slot does not name.
class StopsHeld {
 public:
  explicit StopsHeld(bool hold) : m_hold(hold) {
    if (!m_hold) return;
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &stops, &m_before);
  }
  ~StopsHeld() {
    if (m_hold) ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
  }
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;

 private:
  bool m_hold;
  sigset_t m_before;
};

// "<stem>.XXXXXX" with six random letters, or empty when the system gives
// no random bytes.
std::string RandomName(const std::string& stem) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6];
  if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) return {};
  std::string name = stem + ".";
  for (unsigned char r : random) name += kLetters[r % 62];
  return name;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

// True while `name` in the folder is still the file or folder `st` describes.
bool StillThere(int folderFd, const std::string& name, const struct stat& st) {
  struct stat there;
  return ::fstatat(folderFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(there, st);
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A replacement's temporary for a name ending in `nameEnd`: that name, a
// dot and six letters.
bool IsTemporaryName(std::string_view name, std::string_view nameEnd) {
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && name.size() - dot == 7 && EndsWith(name.substr(0, dot), nameEnd);
}

std::vector<std::string> FolderNames(int folderFd) {
  std::vector<std::string> names;
  const int fd = ::dup(folderFd);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  ::rewinddir(dir);
  while (const dirent* e = ::readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  ::closedir(dir);
  return names;
}

}  // namespace

bool RemoveTreeAt(int folderFd, const std::string& name) {
  if (::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR && errno != EPERM) return false;
  {
    const UniqueFd sub(::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!sub) return false;
    for (const std::string& inner : FolderNames(sub.get())) RemoveTreeAt(sub.get(), inner);
  }
  return ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

bool Replacement::Begin(int folderFd, const std::string& name, Kind kind, bool removedOnStop) {
  Abandon();
  m_onStop = removedOnStop && kind == kFile;
  const StopsHeld held(m_onStop);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string candidate = RandomName(name);
    if (candidate.empty()) return false;
    UniqueFd fd;
    if (kind == kFile) {
      fd.reset(
          ::openat(folderFd, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    } else if (::mkdirat(folderFd, candidate.c_str(), S_IRWXU) == 0) {
      fd.reset(::openat(folderFd, candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!fd) {
      if (errno == EEXIST) continue;
      return false;
    }
    // A sweep may have taken the temporary as abandoned between its making
    // and the lock: then it is gone, and another name is tried.
    struct stat mine;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &mine) != 0 ||
        !StillThere(folderFd, candidate, mine))
      continue;
    if (m_onStop) {
      if (candidate.size() >= sizeof g_onStop.name) {
        ::unlinkat(folderFd, candidate.c_str(), 0);
        return false;
      }
      std::memcpy(g_onStop.name, candidate.c_str(), candidate.size() + 1);
      g_onStop.folder = folderFd;
      g_onStop.set = 1;
    }
    m_folder = folderFd;
    m_kind = kind;
    m_name = name;
    m_temp = candidate;
    m_fd = std::move(fd);
    return true;
  }
  return false;
}

bool Replacement::Commit() {
  if (!m_fd) return false;
  bool placed;
  std::string old;  // where the folder it replaced went
  {
    const StopsHeld held(m_onStop);
    if (m_kind == kFile) {
      placed = ::renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str()) == 0;
    } else {
      placed = ::renameat2(m_folder, m_temp.c_str(), m_folder, m_name.c_str(), RENAME_NOREPLACE) == 0;
      if (!placed && errno == EEXIST) {
        placed = ::renameat2(m_folder, m_temp.c_str(), m_folder, m_name.c_str(), RENAME_EXCHANGE) == 0;
        if (placed) {
          old = m_temp;
        } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
          // A filesystem that cannot exchange: the old folder is moved
          // aside first, and the name is missing for a moment.
          old = RandomName(m_name);
          if (!old.empty() && ::renameat(m_folder, m_name.c_str(), m_folder, old.c_str()) == 0) {
            placed = ::renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str()) == 0;
            // The old folder goes back where it was rather than be lost.
            if (!placed) ::renameat(m_folder, old.c_str(), m_folder, m_name.c_str());
          }
        }
      }
    }
    if (placed) {
      if (m_onStop) g_onStop.set = 0;
      m_fd.reset();
      m_temp.clear();
    }
  }
  if (!placed) {
    Abandon();
    return false;
  }
  if (!old.empty()) RemoveTreeAt(m_folder, old);
  return true;
}

void Replacement::Abandon() {
  if (!m_fd) return;
  const StopsHeld held(m_onStop);
  RemoveTreeAt(m_folder, m_temp);
  if (m_onStop) g_onStop.set = 0;
  m_fd.reset();
  m_temp.clear();
}

void SweepAbandonedReplacements(int folderFd, std::string_view nameEnd) {
  for (const std::string& name : FolderNames(folderFd)) {
    if (!IsTemporaryName(name, nameEnd)) continue;
    struct stat st;
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder && !S_ISREG(st.st_mode)) continue;
    const UniqueFd held(
        ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0)));
    // Removed while its lock is held here, so that no writer takes it up
    // meanwhile.
    if (!held || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(held.get(), &st) != 0 ||
        !StillThere(folderFd, name, st))
      continue;
    if (folder)
      RemoveTreeAt(folderFd, name);
    else
      ::unlinkat(folderFd, name.c_str(), 0);
  }
}

void RemoveReplacementOnStop() {
  if (g_onStop.set) ::unlinkat(g_onStop.folder, g_onStop.name, 0);
}

}  // namespace wexo
