#include "platform/case_fold.h"

namespace wexo {

std::string FoldAsciiText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldAscii(c);
  return out;
}

bool EqualAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

uint32_t FoldLetter(uint32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
  if (cp == 0x178) return 0xFF;  // Ÿ
  // Latin Extended-A pairs an upper-case letter with the lower-case one after
  // it (Œ/œ, Š/š, Ž/ž among them), with its odd stretches shifted by one.
  if ((cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177)) return cp | 1;
  if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) return (cp & 1) ? cp + 1 : cp;
  return cp;
}

}  // namespace wexo

namespace wexo {
namespace {

// Each byte's search folding; built once from the list of Windows-1252
// letters beyond A-Z below.
struct SearchFoldTable {
  SearchFoldedByte bytes[256];
  bool word[256];
  constexpr SearchFoldTable() : bytes(), word() {
    for (int c = 0; c < 256; ++c) {
      bytes[c] = {{char(c), 0}, 1};
      word[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
    }
    for (int c = 'A'; c <= 'Z'; ++c) Set(c, char(c + ('a' - 'A')));
    // Every letter of the code page beyond A-Z, upper and lower case, onto
    // the letter(s) a reader without that key types for it.
    Set(0x83, 'f');                            // ƒ
    Set(0x8A, 's'), Set(0x9A, 's');            // Š š
    Set(0x8C, 'o', 'e'), Set(0x9C, 'o', 'e');  // Œ œ
    Set(0x8E, 'z'), Set(0x9E, 'z');            // Ž ž
    Set(0x9F, 'y'), Set(0xFF, 'y');            // Ÿ ÿ
    Set(0xAA, 'a'), Set(0xBA, 'o');            // ª º
    word[0xB5] = true;                         // µ: a letter of no other case
    for (int lower = 0; lower <= 0x20; lower += 0x20) {
      for (int c = 0xC0; c <= 0xC5; ++c) Set(c + lower, 'a');  // À-Å
      Set(0xC6 + lower, 'a', 'e');                             // Æ
      Set(0xC7 + lower, 'c');                                  // Ç
      for (int c = 0xC8; c <= 0xCB; ++c) Set(c + lower, 'e');  // È-Ë
      for (int c = 0xCC; c <= 0xCF; ++c) Set(c + lower, 'i');  // Ì-Ï
      Set(0xD0 + lower, 'd');                                  // Ð
      Set(0xD1 + lower, 'n');                                  // Ñ
      for (int c = 0xD2; c <= 0xD6; ++c) Set(c + lower, 'o');  // Ò-Ö
      Set(0xD8 + lower, 'o');                                  // Ø
      for (int c = 0xD9; c <= 0xDC; ++c) Set(c + lower, 'u');  // Ù-Ü
      Set(0xDD + lower, 'y');                                  // Ý
      Set(0xDE + lower, 't', 'h');                             // Þ
    }
    Set(0xDF, 's', 's');  // ß (0xFF is ÿ, set above)
  }
  constexpr void Set(int c, char a, char b = 0) {
    bytes[c] = {{a, b}, uint8_t(b ? 2 : 1)};
    word[c] = true;
  }
};

constexpr SearchFoldTable kSearchFold;

}  // namespace

const SearchFoldedByte& SearchFold(unsigned char c) { return kSearchFold.bytes[c]; }

bool IsWordByte(unsigned char c) { return kSearchFold.word[c]; }

std::string SearchFoldText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const SearchFoldedByte& f = SearchFold(static_cast<unsigned char>(c));
    out.append(f.text, f.size);
  }
  return out;
}

int CompareSearchPrefix(const char* text, std::string_view folded, size_t maxBytes) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  size_t j = 0;
  for (size_t i = 0; j < folded.size(); ++t, ++i) {
    if (i == maxBytes || *t == 0) return -1;  // the text ends first
    const SearchFoldedByte& f = kSearchFold.bytes[*t];
    for (uint8_t k = 0; k < f.size && j < folded.size(); ++k, ++j) {
      const auto a = static_cast<unsigned char>(f.text[k]), b = static_cast<unsigned char>(folded[j]);
      if (a != b) return a < b ? -1 : 1;
    }
  }
  return 0;
}

bool FoldsBeyondAscii(std::string_view text) {
  for (char c : text) {
    const SearchFoldedByte& f = kSearchFold.bytes[static_cast<unsigned char>(c)];
    if (f.size != 1 || f.text[0] != FoldAscii(c)) return true;
  }
  return false;
}

}  // namespace wexo
