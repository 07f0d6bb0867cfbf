#pragma once
// Letter case, folded the three ways the program needs: ASCII only, as the
// order of the simulator's names is defined whatever the user's language;
// every letter of Windows-1252 by case alone, as Wine matches file and
// registry names; and every letter of Windows-1252 by case and accent, as a
// reader matches what he types against a name (Zürich, zurich, ZURICH).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wexo {

// 'A' to 'Z' onto 'a' to 'z'; every other byte unchanged.
inline char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }
inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c; }

// The text with FoldAscii applied to every byte.
std::string FoldAsciiText(std::string_view text);

// True when the two texts are equal after FoldAscii.
bool EqualAsciiNoCase(std::string_view a, std::string_view b);

// A code point folded to lower case for every upper-case letter Windows-1252
// holds (A-Z, À-Þ but ×, Š, Œ, Ž, Ÿ) and their neighbours in Latin-1 and
// Latin Extended-A; anything else unchanged.
uint32_t FoldLetter(uint32_t cp);

// What a Windows-1252 byte becomes when a typed text is matched against a
// name: a letter its lower-case base letter or letters, without accent
// ("é" e, "Ø" o, "ß" ss, "Æ" ae, "Œ" oe, "Þ" th); any other byte itself.
struct SearchFoldedByte {
  char text[2];
  uint8_t size;  // 1 or 2
};
const SearchFoldedByte& SearchFold(unsigned char c);

// The text with SearchFold applied to every byte.
std::string SearchFoldText(std::string_view windows1252);

// True for a Windows-1252 letter (of any case, accented or not) or digit:
// what a word of a name is made of; every other byte separates words.
bool IsWordByte(unsigned char c);

// Compares the first folded.size() bytes of SearchFoldText(text) with
// `folded` (a text already folded), `text` ending at its zero or after
// `maxBytes` bytes: < 0, 0 or > 0 as for a byte comparison, a text that ends
// first comparing below. 0 means `text` begins with `folded` once folded.
int CompareSearchPrefix(const char* text, std::string_view folded, size_t maxBytes = SIZE_MAX);

// True when the folded text begins with the folded `prefix`.
inline bool SearchStartsWith(const char* text, std::string_view foldedPrefix, size_t maxBytes = SIZE_MAX) {
  return CompareSearchPrefix(text, foldedPrefix, maxBytes) == 0;
}

// True when SearchFoldText(text) differs from FoldAsciiText(text): the text
// holds a letter beyond A-Z.
bool FoldsBeyondAscii(std::string_view text);

}  // namespace wexo
