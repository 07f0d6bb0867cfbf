#include "platform/windows1252.h"

namespace wexo {
namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// 0x80 to 0x9F; the rest of the code page is ISO 8859-1, where a byte is its
// own code point. The undefined bytes keep their C1 code point.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

uint32_t Windows1252CodePoint(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

char CodePointToWindows1252(uint32_t cp, char replacement) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return char(cp);
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == cp) return char(0x80 + i);
  return replacement;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendWindows1252AsUtf8(out, bytes);
  return out;
}

void AppendWindows1252AsUtf8(std::string& out, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    size_t ascii = i;
    while (ascii < bytes.size() && uint8_t(bytes[ascii]) < 0x80) ++ascii;
    out.append(bytes.data() + i, ascii - i);
    if (ascii == bytes.size()) break;
    AppendUtf8(out, Windows1252CodePoint(uint8_t(bytes[ascii])));
    i = ascii + 1;
  }
}

std::u16string Windows1252ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(char16_t(Windows1252CodePoint(uint8_t(c))));
  return out;
}

std::string Utf8ToWindows1252(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    // A broken sequence decodes as U+FFFD, which the code page cannot hold.
    out.push_back(CodePointToWindows1252(NextUtf8CodePoint(utf8, &pos), replacement));
  }
  return out;
}

std::string Utf16ToWindows1252(const std::u16string& units, char replacement) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDFFF) {
      // A character outside the basic plane is never in the code page; its
      // two halves make one replacement, as one character.
      if (u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) ++i;
      out.push_back(replacement);
      continue;
    }
    out.push_back(CodePointToWindows1252(u, replacement));
  }
  return out;
}

uint32_t NextUtf8CodePoint(std::string_view utf8, size_t* pos) {
  const size_t n = utf8.size();
  size_t i = *pos;
  const uint8_t b0 = uint8_t(utf8[i++]);
  if (b0 < 0x80) {
    *pos = i;
    return b0;
  }
  // Well-formed sequences as Unicode lists them: the second byte's range
  // depends on the first, which rules out overlong forms, surrogates and
  // code points above U+10FFFF.
  int more;
  uint8_t lo = 0x80, hi = 0xBF;
  uint32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    more = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    more = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    more = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    *pos = i;
    return kReplacementCharacter;
  }
  for (int k = 0; k < more; ++k) {
    if (i >= n) {
      *pos = i;
      return kReplacementCharacter;
    }
    const uint8_t b = uint8_t(utf8[i]);
    if (!IsContinuation(b) || (k == 0 && (b < lo || b > hi))) {
      *pos = i;
      return kReplacementCharacter;
    }
    cp = cp << 6 | (b & 0x3F);
    ++i;
  }
  *pos = i;
  return cp;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | cp >> 6));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | cp >> 12));
    out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | cp >> 18));
    out.push_back(char(0x80 | (cp >> 12 & 0x3F)));
    out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

}  // namespace wexo
