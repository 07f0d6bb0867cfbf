#pragma once
// HKEY_LOCAL_MACHINE as a Wine prefix keeps it: the text file system.reg,
// read whole and answered from memory. Only what the program asks of the
// machine-wide registry is offered: does a key exist, and the bytes of a
// value as the ANSI registry call returns them.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/open_file.h"

namespace wexo {

class WinePrefix;

class WineRegistry {
 public:
  // An empty registry: no keys.
  WineRegistry();

  // Parses system.reg text; a file that is not "WINE REGISTRY Version 2" or
  // lines it cannot parse are skipped, never a crash.
  static WineRegistry Parse(std::string_view text);

  // Reads the system.reg file at a host path; a missing prefix or file gives
  // an empty registry, and so does a file that cannot be read (a named pipe,
  // a folder, no permission, larger than kMaxRegistryFileBytes, or too big to
  // parse in the memory there is): *failure (if given) then names the file
  // and the cause. Never throws.
  static WineRegistry LoadFile(const std::string& hostPath, FileFailure* failure = nullptr);

  // The machine-wide registry of a Wine prefix: its system.reg.
  static WineRegistry LoadMachine(const WinePrefix& prefix, FileFailure* failure = nullptr);

  // True when the key exists (a key named in the file, or a key on the way
  // to one). The path is relative to HKEY_LOCAL_MACHINE, components split by
  // backslashes, Windows-1252 bytes, without regard to case. A path under
  // Software\ is looked for under Software\Wow6432Node\ as well.
  bool HasKey(std::string_view keyPath) const;

  // The stored bytes of a value, whatever its type; std::nullopt when the key
  // or the value is missing. A string reads as its text in Windows-1252 and
  // its terminating zero; a dword as its 4 little-endian bytes; binary data
  // as its bytes. A key under Software\ is opened as a 32-bit program on a
  // 64-bit prefix opens it: Software\Wow6432Node\... when that key exists,
  // else the key as given; the value is then read from the key opened.
  // The name "" is the key's unnamed (default) value.
  std::optional<std::string> QueryValue(std::string_view keyPath, std::string_view valueName) const;

  // The number of keys, the implied ones on the way to a named key included.
  size_t KeyCount() const;

 private:
  static constexpr size_t kNoKey = size_t(-1);

  struct Key {
    // Folded value name → the value's bytes as the ANSI call returns them.
    std::unordered_map<std::u16string, std::string> values;
  };

  size_t FindKey(const std::vector<std::u16string>& folded) const;
  size_t OpenKey(std::string_view keyPath) const;
  size_t CreateKey(const std::vector<std::u16string>& folded);

  friend class WineRegistryParser;

  std::vector<Key> m_keys;  // m_keys[0] is HKEY_LOCAL_MACHINE itself
  // (parent key, folded name) → child key.
  std::map<std::pair<size_t, std::u16string>, size_t> m_children;
};

}  // namespace wexo
