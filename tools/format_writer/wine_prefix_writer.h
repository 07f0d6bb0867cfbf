#pragma once
// A Wine prefix as the simulators' installers leave it, for the tests and the
// sample simulator: drive C: and the machine-wide registry file system.reg.
#include <cstdint>
#include <string>
#include <vector>

namespace wexo::formats {

struct RegistryValue {
  std::string name;  // "" is the key's unnamed value, written as @
  enum Kind { String, Dword, Hex } kind = String;
  std::string text;  // UTF-8, for String
  uint32_t dword = 0;
  std::vector<uint8_t> hex;
};

struct RegistryKey {
  std::string path;  // relative to HKEY_LOCAL_MACHINE, e.g. "Software\\Vendor\\Product"
  std::vector<RegistryValue> values;
};

RegistryValue StringValue(std::string name, std::string text);
RegistryValue DwordValue(std::string name, uint32_t value);
RegistryValue HexValue(std::string name, std::vector<uint8_t> bytes);

// The modification time every written key carries, in seconds since 1970, so
// the text is the same at every run.
inline constexpr uint32_t kRegistryTimestamp = 1700000000;

// system.reg text holding the keys in the order given, escaped and wrapped as
// Wine writes them. The header says "#arch=win64" when a key lies under
// Software\Wow6432Node (only a 64-bit prefix has that view), else "win32".
std::string SystemRegText(const std::vector<RegistryKey>& keys);

// Creates prefix/, prefix/drive_c, the symlink prefix/dosdevices/c: ->
// ../drive_c, and prefix/system.reg. Throws std::runtime_error naming the
// path when it cannot.
void WriteWinePrefix(const std::string& prefix, const std::vector<RegistryKey>& keys);

}  // namespace wexo::formats
