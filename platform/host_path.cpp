#include "platform/host_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "platform/case_fold.h"
#include "platform/windows1252.h"

namespace wexo {
namespace {

bool Exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The name folded letter by letter, as code points. A host name that is not
// UTF-8 keeps U+FFFD for its ill-formed bytes and so matches no name the
// program asks for.
std::u32string FoldedUtf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) out.push_back(char32_t(FoldLetter(NextUtf8CodePoint(utf8, &pos))));
  return out;
}

// The name of the entry of `dir` that matches `name` without regard to case;
// the first in name order when several do, so the choice is repeatable.
// `name` is UTF-8, as Wine keeps names on disk.
bool FindNoCase(const std::string& dir, std::string_view name, std::string* found) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  const std::u32string wanted = FoldedUtf8(name);
  bool any = false;
  while (const dirent* e = ::readdir(d)) {
    std::string_view n(e->d_name);
    if (n.size() >= wanted.size() && FoldedUtf8(n) == wanted && (!any || n < *found)) {
      *found = std::string(n);
      any = true;
    }
  }
  ::closedir(d);
  return any;
}

}  // namespace

bool IsWindowsName(std::string_view component) {
  for (const char c : component) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '?' || c == '*' || c == '<' || c == '>' || c == '|' || c == '"' || c == ':') return false;
  }
  return true;
}

WinePrefix WinePrefixFromEnvironment() {
  if (const char* p = std::getenv("WINEPREFIX"); p && *p) return WinePrefix(p);
  const char* home = std::getenv("HOME");
  return WinePrefix(std::string(home && *home ? home : ".") + "/.wine");
}

std::string HostPath(const WinePrefix& prefix, std::string_view path, bool* folderMissing) {
  if (folderMissing) *folderMissing = false;
  std::string cur;
  std::string_view rest = path;
  const bool hasDrive =
      path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (hasDrive) {
    if (prefix.Empty()) {
      // No prefix maps no drive: the path names no file at all.
      if (folderMissing) *folderMissing = true;
      return std::string();
    }
    char letter = path[0];
    if (letter >= 'A' && letter <= 'Z') letter += 32;
    cur = prefix.Root() + "/dosdevices/" + letter + ":";
    rest = path.substr(2);
  } else if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
    cur = "";  // components are appended with a leading '/'
  } else {
    cur = ".";
  }

  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '\\' || rest[i] == '/') {
      if (i > start) {
        // Windows resolves "." and ".." of a drive path in the name itself,
        // and ".." at the drive's root stays there: such a path never leaves
        // its drive, whatever a configuration file says.
        const std::string_view part = rest.substr(start, i - start);
        if (!hasDrive || (part != "." && part != ".."))
          parts.push_back(part);
        else if (part == ".." && !parts.empty())
          parts.pop_back();
      }
      start = i + 1;
    }
  }
  if (parts.empty()) return cur.empty() ? std::string("/") : cur;

  for (size_t i = 0; i < parts.size(); ++i) {
    // The program's names are Windows-1252; Wine keeps them on disk in UTF-8.
    // A drive path is the program's own; a host path is used as given.
    const std::string part = hasDrive ? Windows1252ToUtf8(parts[i]) : std::string(parts[i]);
    if (part == ".") continue;
    std::string exact = cur + "/" + part;
    if (hasDrive && !IsWindowsName(parts[i])) {
      // '?' is what the code page conversion left of a character it could not
      // hold: such a name is never looked up, so it cannot find another file.
      if (folderMissing) *folderMissing = false;
      return std::string();
    }
    if (part == ".." || Exists(exact)) {
      cur = std::move(exact);
      continue;
    }
    std::string found;
    if (FindNoCase(cur.empty() ? "/" : cur, part, &found)) {
      cur += "/" + found;
      continue;
    }
    // Not there in any spelling: keep the rest as given so the open fails.
    // The folder searched may itself be missing too (a drive letter the
    // prefix does not map), which is a missing folder as well.
    if (folderMissing) *folderMissing = i + 1 < parts.size() || !IsDirectory(cur.empty() ? "/" : cur);
    cur = std::move(exact);
    for (size_t j = i + 1; j < parts.size(); ++j)
      cur += "/" + (hasDrive ? Windows1252ToUtf8(parts[j]) : std::string(parts[j]));
    break;
  }
  return cur;
}

}  // namespace wexo
