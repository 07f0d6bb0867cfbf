#pragma once
// The simulators' files and registry values hold single-byte Windows-1252
// text. The program compares those bytes as they are and converts them only
// to show them, and generators convert their Unicode text down to them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wexo {

// The code point a Windows-1252 byte stands for. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control of
// the same value, as the system's own conversion table maps them, so every
// byte converts and converts back unchanged.
uint32_t Windows1252CodePoint(uint8_t byte);

// The Windows-1252 byte of a code point, or `replacement` when the code page
// cannot hold it.
char CodePointToWindows1252(uint32_t cp, char replacement);

// Windows-1252 bytes as UTF-8, for display: each of the 256 byte values gives
// exactly one character (a zero byte gives U+0000).
std::string Windows1252ToUtf8(std::string_view bytes);
// The same, appended to `out`: runs of ASCII go over whole.
void AppendWindows1252AsUtf8(std::string& out, std::string_view bytes);

// Windows-1252 bytes as UTF-16 code units, one unit per byte.
std::u16string Windows1252ToUtf16(std::string_view bytes);

// UTF-8 text as Windows-1252, for generators: a character the code page cannot
// hold, and each ill-formed UTF-8 sequence, becomes one `replacement`.
std::string Utf8ToWindows1252(std::string_view utf8, char replacement = '?');

// UTF-16 code units as Windows-1252, as the ANSI registry call converts a
// stored string: a surrogate pair (or a lone surrogate) becomes one
// `replacement`, as does any character the code page cannot hold.
std::string Utf16ToWindows1252(const std::u16string& units, char replacement = '?');

// The code point of the UTF-8 sequence at *pos, moving *pos past it. An
// ill-formed sequence gives U+FFFD and moves past its longest well-formed
// beginning (at least one byte). *pos must be below utf8.size().
uint32_t NextUtf8CodePoint(std::string_view utf8, size_t* pos);

// Appends a code point to UTF-8 text; one outside Unicode appends U+FFFD.
void AppendUtf8(std::string& out, uint32_t cp);

}  // namespace wexo
