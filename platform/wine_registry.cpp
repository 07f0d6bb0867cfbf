#include "platform/wine_registry.h"

#include <new>

#include "platform/case_fold.h"
#include "platform/host_path.h"
#include "platform/last_error.h"
#include "platform/read_file.h"
#include "platform/windows1252.h"

namespace wexo {
namespace {

constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegMultiSz = 7;

bool IsStringType(uint32_t type) { return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

// Registry names match without regard to case. A name asked for is
// Windows-1252 text, so folding the letters that code page holds is enough
// for every name a query can spell.
char16_t FoldUnit(char16_t u) { return char16_t(FoldLetter(u)); }

std::u16string Fold(std::u16string s) {
  for (auto& u : s) u = FoldUnit(u);
  return s;
}

// Splits a key path at backslashes into folded components; empty components
// (doubled, leading or trailing backslashes) are dropped.
std::vector<std::u16string> SplitFolded(std::u16string_view path) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == u'\\') {
      if (i > start) parts.push_back(Fold(std::u16string(path.substr(start, i - start))));
      start = i + 1;
    }
  }
  return parts;
}

void AppendCodePoint(std::u16string& out, uint32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(char16_t(0xD800 | cp >> 10));
    out.push_back(char16_t(0xDC00 | (cp & 0x3FF)));
  } else {
    out.push_back(char16_t(cp));
  }
}

// Reads a quoted name or string whose opening mark is before *pos, up to the
// unescaped `endChar`, and leaves *pos after it. The file holds UTF-8 and the
// escapes \\ \" \a \b \e \f \n \r \t \v, \x with 1 to 4 hex digits (one UTF-16
// code unit) and octal with 1 to 3 digits; any other escaped character stands
// for itself. False when the line ends first.
bool ParseQuoted(std::string_view line, size_t* pos, char endChar, std::u16string* out) {
  size_t i = *pos;
  while (i < line.size()) {
    const char c = line[i];
    if (c == endChar) {
      *pos = i + 1;
      return true;
    }
    if (c != '\\') {
      AppendCodePoint(*out, NextUtf8CodePoint(line, &i));
      continue;
    }
    if (++i >= line.size()) return false;
    const char e = line[i];
    switch (e) {
      case 'a':
        out->push_back(u'\a');
        ++i;
        break;
      case 'b':
        out->push_back(u'\b');
        ++i;
        break;
      case 'e':
        out->push_back(char16_t(0x1B));
        ++i;
        break;
      case 'f':
        out->push_back(u'\f');
        ++i;
        break;
      case 'n':
        out->push_back(u'\n');
        ++i;
        break;
      case 'r':
        out->push_back(u'\r');
        ++i;
        break;
      case 't':
        out->push_back(u'\t');
        ++i;
        break;
      case 'v':
        out->push_back(u'\v');
        ++i;
        break;
      case 'x': {
        ++i;
        uint32_t unit = 0;
        int digits = 0;
        for (; digits < 4 && i < line.size() && HexDigit(line[i]) >= 0; ++digits, ++i)
          unit = unit << 4 | uint32_t(HexDigit(line[i]));
        out->push_back(digits ? char16_t(unit) : u'x');
        break;
      }
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7': {
        uint32_t unit = 0;
        for (int digits = 0; digits < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++digits, ++i)
          unit = unit << 3 | uint32_t(line[i] - '0');
        out->push_back(char16_t(unit));
        break;
      }
      default: AppendCodePoint(*out, NextUtf8CodePoint(line, &i)); break;
    }
  }
  return false;
}

// Parses 1 to 8 hex digits that make the whole of `s`.
bool ParseHex32(std::string_view s, uint32_t* value) {
  if (s.empty() || s.size() > 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = v << 4 | uint32_t(d);
  }
  *value = v;
  return true;
}

// "de,ad,be,ef": bytes of 1 or 2 hex digits separated by commas, blanks
// allowed around them, a comma allowed at the end.
bool ParseHexList(std::string_view s, std::string* bytes) {
  s = TrimLeft(TrimRight(s));
  while (!s.empty()) {
    const size_t comma = s.find(',');
    const std::string_view item = TrimRight(TrimLeft(s.substr(0, comma)));
    uint32_t v;
    if (item.size() > 2 || !ParseHex32(item, &v)) return false;
    bytes->push_back(char(v));
    if (comma == std::string_view::npos) break;
    s = TrimLeft(s.substr(comma + 1));
  }
  return true;
}

std::string Utf16LeBytes(const std::u16string& units) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) {
    bytes.push_back(char(u & 0xFF));
    bytes.push_back(char(u >> 8));
  }
  return bytes;
}

// What the ANSI registry call returns for data stored as UTF-16 code units:
// the string types are converted to the code page, every other type is
// returned as the stored bytes.
std::string AnsiData(uint32_t type, const std::u16string& units) {
  return IsStringType(type) ? Utf16ToWindows1252(units) : Utf16LeBytes(units);
}

class Lines {
 public:
  explicit Lines(std::string_view text) : m_text(text) {}
  bool Next(std::string_view* line) {
    if (m_pos >= m_text.size()) return false;
    size_t end = m_text.find('\n', m_pos);
    if (end == std::string_view::npos) end = m_text.size();
    *line = m_text.substr(m_pos, end - m_pos);
    m_pos = end + 1;
    return true;
  }

 private:
  std::string_view m_text;
  size_t m_pos = 0;
};

}  // namespace

class WineRegistryParser {
 public:
  explicit WineRegistryParser(WineRegistry* reg) : m_reg(reg) {}

  void Run(std::string_view text) {
    Lines lines(text);
    std::string_view line;
    if (!lines.Next(&line)) return;
    if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (TrimRight(line) != "WINE REGISTRY Version 2") return;

    size_t key = WineRegistry::kNoKey;
    while (lines.Next(&line)) {
      line = TrimRight(line);
      if (line.empty()) {
        // A key's values end at the blank line before the next key.
        key = WineRegistry::kNoKey;
        continue;
      }
      switch (line[0]) {
        case '[': key = ParseKeyLine(line); break;
        case '@':
        case '"': ParseValueLine(key, line, &lines); break;
        default:
          // ";;" comments, "#time=", "#arch=", "#class=", "#link" and
          // anything unreadable.
          break;
      }
    }
  }

 private:
  // "[Software\\Vendor\\Product] 1700000000": creates the key and its
  // parents; kNoKey for a line that cannot be read, so its values are skipped.
  size_t ParseKeyLine(std::string_view line) {
    size_t pos = 1;
    std::u16string name;
    if (!ParseQuoted(line, &pos, ']', &name)) return WineRegistry::kNoKey;
    const std::vector<std::u16string> parts = SplitFolded(name);
    if (parts.empty()) return WineRegistry::kNoKey;
    return m_reg->CreateKey(parts);
  }

  // `"name"=<data>` or `@=<data>`. The lines that continue a hex list are
  // taken even when the value turns out unreadable or has no key.
  void ParseValueLine(size_t key, std::string_view line, Lines* lines) {
    size_t pos = 1;
    std::u16string name;
    bool ok = line[0] == '@' || ParseQuoted(line, &pos, '"', &name);
    std::string_view rest = ok ? TrimLeft(line.substr(pos)) : std::string_view();
    ok = ok && !rest.empty() && rest[0] == '=';
    if (ok) rest = TrimLeft(rest.substr(1));

    std::string data;
    if (ok && rest.substr(0, 3) == "hex") {
      ok = ParseHexValue(rest, lines, &data);
    } else if (ok) {
      ok = ParseScalarValue(rest, &data);
    }
    if (!ok || key == WineRegistry::kNoKey) return;
    m_reg->m_keys[key].values[Fold(std::move(name))] = std::move(data);
  }

  // "string", str:"string", str(N):"string" and dword:XXXXXXXX.
  static bool ParseScalarValue(std::string_view rest, std::string* data) {
    uint32_t type = kRegSz;
    if (rest.substr(0, 6) == "dword:") {
      uint32_t v;
      if (!ParseHex32(rest.substr(6), &v)) return false;
      for (int i = 0; i < 4; ++i) data->push_back(char(v >> (8 * i)));
      return true;
    }
    if (rest.substr(0, 4) == "str:") {
      rest.remove_prefix(4);
    } else if (rest.substr(0, 4) == "str(") {
      const size_t close = rest.find("):");
      if (close == std::string_view::npos || !ParseHex32(rest.substr(4, close - 4), &type)) return false;
      rest.remove_prefix(close + 2);
    }
    if (rest.empty() || rest[0] != '"') return false;
    size_t pos = 1;
    std::u16string units;
    if (!ParseQuoted(rest, &pos, '"', &units)) return false;
    units.push_back(0);  // the stored string keeps its terminator
    *data = AnsiData(type, units);
    return true;
  }

  // hex:XX,XX,... or hex(N):XX,..., continued over lines that end in a
  // backslash.
  static bool ParseHexValue(std::string_view rest, Lines* lines, std::string* data) {
    uint32_t type = kRegBinary;
    bool ok = true;
    if (rest.substr(0, 4) == "hex:") {
      rest.remove_prefix(4);
    } else if (rest.substr(0, 4) == "hex(") {
      const size_t close = rest.find("):");
      ok = close != std::string_view::npos && ParseHex32(rest.substr(4, close - 4), &type);
      rest.remove_prefix(ok ? close + 2 : rest.size());
    } else {
      ok = false;
    }

    std::string list;
    std::string_view piece = rest;
    for (;;) {
      piece = TrimRight(piece);
      const bool continues = !piece.empty() && piece.back() == '\\';
      if (continues) piece.remove_suffix(1);
      list.append(piece);
      if (!continues || !lines->Next(&piece)) break;
      piece = TrimLeft(piece);
    }
    std::string bytes;
    if (!ok || !ParseHexList(list, &bytes)) return false;
    if (IsStringType(type)) {
      // The ANSI call converts string types whichever way the file spells
      // them; an odd last byte is not a whole code unit and is dropped.
      std::u16string units;
      for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
      *data = Utf16ToWindows1252(units);
    } else {
      *data = std::move(bytes);
    }
    return true;
  }

  WineRegistry* m_reg;
};

WineRegistry::WineRegistry() : m_keys(1) {}

WineRegistry WineRegistry::Parse(std::string_view text) {
  WineRegistry reg;
  WineRegistryParser(&reg).Run(text);
  return reg;
}

WineRegistry WineRegistry::LoadFile(const std::string& hostPath, FileFailure* failure) {
  // Already a host path (the prefix's own file), so it does not go through
  // HostPath, whose backslash splitting is for the program's Windows paths.
  try {
    std::string text;
    if (!ReadHostFile(hostPath, size_t(kMaxRegistryFileBytes), &text, false, kMaxRegistryFileBytes, failure))
      return WineRegistry();
    return Parse(text);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    if (failure)
      *failure = FileFailure{ERROR_NOT_ENOUGH_MEMORY, hostPath + ": too large to read in the memory there is"};
    return WineRegistry();
  }
}

WineRegistry WineRegistry::LoadMachine(const WinePrefix& prefix, FileFailure* failure) {
  return LoadFile(prefix.SystemReg(), failure);
}

size_t WineRegistry::CreateKey(const std::vector<std::u16string>& folded) {
  size_t key = 0;
  for (const auto& part : folded) {
    auto [it, added] = m_children.try_emplace({key, part}, m_keys.size());
    if (added) m_keys.emplace_back();
    key = it->second;
  }
  return key;
}

size_t WineRegistry::FindKey(const std::vector<std::u16string>& folded) const {
  if (folded.empty()) return kNoKey;
  size_t key = 0;
  for (const auto& part : folded) {
    const auto it = m_children.find({key, part});
    if (it == m_children.end()) return kNoKey;
    key = it->second;
  }
  return key;
}

size_t WineRegistry::OpenKey(std::string_view keyPath) const {
  std::vector<std::u16string> parts = SplitFolded(Windows1252ToUtf16(keyPath));
  if (parts.size() >= 2 && parts[0] == u"software" && parts[1] != u"wow6432node") {
    std::vector<std::u16string> wow = parts;
    wow.insert(wow.begin() + 1, u"wow6432node");
    const size_t key = FindKey(wow);
    if (key != kNoKey) return key;
  }
  return FindKey(parts);
}

bool WineRegistry::HasKey(std::string_view keyPath) const { return OpenKey(keyPath) != kNoKey; }

std::optional<std::string> WineRegistry::QueryValue(std::string_view keyPath, std::string_view valueName) const {
  const size_t key = OpenKey(keyPath);
  if (key == kNoKey) return std::nullopt;
  const auto& values = m_keys[key].values;
  const auto it = values.find(Fold(Windows1252ToUtf16(valueName)));
  if (it == values.end()) return std::nullopt;
  return it->second;
}

size_t WineRegistry::KeyCount() const { return m_keys.size() - 1; }

}  // namespace wexo
