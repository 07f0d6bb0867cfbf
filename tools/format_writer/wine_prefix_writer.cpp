/*
 * Writes a minimal Wine prefix: the drive_c folder, the dosdevices link that maps drive C to it,
 * and a system.reg built from the given keys. Key paths, value names and string data pass through
 * UTF-16 and Wine's escaping, and AppendValue writes each value in the line form of its kind. Keys
 * and values appear in the order given. A single key under software\wow6432node, matched without
 * regard to ASCII case, makes the whole file a win64 one.
 */
#include "format_writer/wine_prefix_writer.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "format_writer/byte_buffer.h"
#include "platform/windows1252.h"

namespace wexo::formats {
namespace {

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    uint32_t cp = wexo::NextUtf8CodePoint(utf8, &pos);
    // Code points above U+FFFF become surrogate pairs: U+1F600 gives 0xD83D followed by 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 | cp >> 10));
      out.push_back(char16_t(0xDC00 | (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

bool IsAsciiHexDigit(char16_t u) { return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'); }

// Wine's escaping of names and strings: non-ASCII as \x (four digits when a
// hex digit follows, so the reader stops in time), controls as their letter
// or in octal (three digits when an octal digit follows), the backslash and
// the two characters of `escape` behind a backslash. Returns the number of
// characters written, which the hex lists' line wrapping counts.
size_t AppendEscaped(std::string& out, const std::u16string& s, const char escape[2]) {
  static const char kControls[33] = ".......abtnvfr.............e....";
  const size_t before = out.size();
  char buf[16];
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t u = s[i];
    const bool hasNext = i + 1 < s.size();
    if (u > 127) {
      // For example, é (0xE9) followed by "a" is written as \x00e9a, and followed by "z" as \xe9z.
      const bool hexFollows = hasNext && s[i + 1] < 128 && IsAsciiHexDigit(s[i + 1]);
      std::snprintf(buf, sizeof buf, hexFollows ? "\\x%04x" : "\\x%x", unsigned(u));
      out += buf;
    } else if (u < 32) {
      if (kControls[u] != '.') {
        out += '\\';
        out += kControls[u];
      } else {
        const bool octalFollows = hasNext && s[i + 1] >= '0' && s[i + 1] <= '7';
        std::snprintf(buf, sizeof buf, octalFollows ? "\\%03o" : "\\%o", unsigned(u));
        out += buf;
      }
    } else {
      // Key paths pass "[]" so that brackets get escaped. Names and strings pass the quote twice
      // because they need only that one character.
      if (u == '\\' || u == char16_t(escape[0]) || u == char16_t(escape[1])) out += '\\';
      out += char(u);
    }
  }
  return out.size() - before;
}

bool UnderWow6432Node(std::string path) {
  for (auto& c : path)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  // Matches the key itself or any of its subkeys. The path is taken by value, so lowercasing it
  // leaves the caller's key unchanged.
  return path == "software\\wow6432node" || path.rfind("software\\wow6432node\\", 0) == 0;
}

void AppendValue(std::string& out, const RegistryValue& v) {
  size_t count;
  if (!v.name.empty()) {
    out += '"';
    count = 1 + AppendEscaped(out, Utf8ToUtf16(v.name), "\"\"");
    out += "\"=";
    count += 2;
  } else {
    out += "@=";
    count = 2;
  }
  char buf[32];
  switch (v.kind) {
    case RegistryValue::String:
      out += '"';
      // The escaped length of string data is not counted, since only hex lists wrap.
      AppendEscaped(out, Utf8ToUtf16(v.text), "\"\"");
      out += "\"\n";
      return;
    case RegistryValue::Dword:
      std::snprintf(buf, sizeof buf, "dword:%08x\n", unsigned(v.dword));
      out += buf;
      return;
    case RegistryValue::Hex:
      out += "hex:";
      count += 4;
      for (size_t i = 0; i < v.hex.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", unsigned(v.hex[i]));
        out += buf;
        count += 2;
        if (i + 1 < v.hex.size()) {
          out += ',';
          // Wine breaks a long list after the comma that passes column 76.
          if (++count > 76) {
            out += "\\\n  ";
            count = 2;
          }
        }
      }
      out += '\n';
      return;
  }
}

}  // namespace

RegistryValue StringValue(std::string name, std::string text) {
  RegistryValue v;
  v.name = std::move(name);
  v.kind = RegistryValue::String;
  v.text = std::move(text);
  return v;
}

RegistryValue DwordValue(std::string name, uint32_t value) {
  RegistryValue v;
  v.name = std::move(name);
  v.kind = RegistryValue::Dword;
  v.dword = value;
  return v;
}

RegistryValue HexValue(std::string name, std::vector<uint8_t> bytes) {
  RegistryValue v;
  v.name = std::move(name);
  v.kind = RegistryValue::Hex;
  v.hex = std::move(bytes);
  return v;
}

std::string SystemRegText(const std::vector<RegistryKey>& keys) {
  bool win64 = false;
  for (const auto& key : keys) win64 = win64 || UnderWow6432Node(key.path);

  std::string out = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n";
  out += win64 ? "\n#arch=win64\n" : "\n#arch=win32\n";

  // The time line holds the same moment as a file time: 100 ns units since 1601.
  const uint64_t fileTime = (uint64_t(kRegistryTimestamp) + 11644473600ULL) * 10000000ULL;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "] %u\n#time=%x%08x\n", unsigned(kRegistryTimestamp), unsigned(fileTime >> 32),
                unsigned(fileTime & 0xFFFFFFFFu));
  for (const auto& key : keys) {
    out += "\n[";
    AppendEscaped(out, Utf8ToUtf16(key.path), "[]");
    // Every key gets the same time suffix, which is built once above.
    out += stamp;
    for (const auto& value : key.values) AppendValue(out, value);
  }
  return out;
}

void WriteWinePrefix(const std::string& prefix, const std::vector<RegistryKey>& keys) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root(prefix);
  fs::create_directories(root / "drive_c", ec);
  if (!ec) fs::create_directories(root / "dosdevices", ec);
  if (ec) throw std::runtime_error("cannot create the Wine prefix " + prefix + ": " + ec.message());

  const fs::path link = root / "dosdevices" / "c:";
  // A link that already exists is kept whatever it points to, so a second run does not fail. Any
  // other file at that path makes the link creation fail, and the call throws.
  if (!fs::is_symlink(fs::symlink_status(link))) {
    fs::create_directory_symlink("../drive_c", link, ec);
    if (ec) throw std::runtime_error("cannot create " + link.string() + ": " + ec.message());
  }
  // system.reg is truncated and rewritten on each call.
  WriteFileText((root / "system.reg").string(), SystemRegText(keys));
}

}  // namespace wexo::formats
