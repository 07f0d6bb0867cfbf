#pragma once
// The program keeps every path in its Windows form ("C:\...\Scenery\World\")
// and turns it into a host path only where a file is opened.
#include <string>
#include <string_view>
#include <utility>

namespace wexo {

// A Wine prefix: the host folder that holds system.reg and dosdevices/.
// Every reader that turns a Windows path into a host path is handed the
// prefix it works in; the core keeps none of its own, so two prefixes can be
// read side by side. An empty prefix maps no drive at all.
class WinePrefix {
 public:
  WinePrefix() = default;
  explicit WinePrefix(std::string root) : m_root(std::move(root)) {}
  const std::string& Root() const { return m_root; }
  bool Empty() const { return m_root.empty(); }
  // The host path of the prefix's machine-wide registry file.
  std::string SystemReg() const { return m_root + "/system.reg"; }
  bool operator==(const WinePrefix& other) const { return m_root == other.m_root; }
  bool operator!=(const WinePrefix& other) const { return m_root != other.m_root; }

 private:
  std::string m_root;
};

// The prefix the user's environment names: $WINEPREFIX, else ~/.wine. Only
// the front ends ask; the program never sets the variable.
WinePrefix WinePrefixFromEnvironment();

// Host path for a path as the program holds it. "X:\a\b" goes through
// <prefix>/dosdevices/x: (nowhere, an empty result, for an empty prefix); a path without a drive letter is a host path.
// Either separator splits components. The components of a drive path are Windows-1252 and are looked for by their UTF-8
// spelling, as Wine keeps names on disk; one that does not exist with its exact spelling is matched without regard to
// the case of any Windows-1252 letter (FoldLetter), as Wine does. A component holding a character no Windows name may
// hold ('?', which the code page conversion leaves for a character it cannot hold, '*', ...) is never looked up: the
// result is then empty, which no file opens under (the opening helper refuses it with ERROR_INVALID_NAME), rather than
// another file. When a component cannot be found at all the rest is appended unchanged, so opening the result fails;
// *folderMissing (if given) then tells whether a folder on the way was missing rather than the last component.
std::string HostPath(const WinePrefix& prefix, std::string_view path, bool* folderMissing = nullptr);

// False when a path component holds a character Windows refuses in a name:
// control characters, '?', '*', '<', '>', '|', '"' or ':'.
bool IsWindowsName(std::string_view component);

}  // namespace wexo
