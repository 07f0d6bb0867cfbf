#pragma once
// Letter case, folded the two ways the program needs: ASCII only, as every
// name comparison of the simulator's data does whatever the user's language;
// and every letter of Windows-1252, as Wine matches file and registry names.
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

}  // namespace wexo
