/*
 * Checks the search fold over Windows-1252 text. Letters lose case and accent, and some become two
 * letters, as ß becomes ss. Every case pair of the code page folds alike, and word bytes are
 * exactly letters and digits. A folded typed prefix is compared against unfolded stored text, and
 * a quick test tells whether a text holds anything the fold changes beyond ASCII. Test texts are
 * written in UTF-8 and pass through W first, so every byte under test is a code-page byte.
 */
#include "platform/case_fold.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/windows1252.h"

namespace wexo {
namespace {

// Expected texts go through the same conversion as inputs, so both sides of each comparison are
// code-page bytes rather than UTF-8 sequences.
std::string W(const char* utf8) { return Utf8ToWindows1252(utf8); }

struct FoldCase {
  const char* text;    // UTF-8, as written here
  const char* folded;  // what a search compares
};

TEST(SearchFold, LettersLoseCaseAndAccent) {
  const FoldCase kCases[] = {
      {"Zürich", "zurich"},
      {"ZÜRICH", "zurich"},
      {"São Paulo", "sao paulo"},
      {"ØRESUND", "oresund"},
      {"Øresund", "oresund"},
      {"Straße", "strasse"},
      {"Æreskøbing", "aereskobing"},
      {"ŒUVRE œuvre", "oeuvre oeuvre"},
      {"Þórshöfn", "thorshofn"},
      {"ÐÐð", "ddd"},
      {"Šibenik Žilina", "sibenik zilina"},
      {"ŸÿÝý", "yyyy"},
      {"ÀÁÂÃÄÅàáâãäå", "aaaaaaaaaaaa"},
      {"ÇçÑñ", "ccnn"},
      {"ÈÉÊËèéêë", "eeeeeeee"},
      {"ÌÍÎÏìíîï", "iiiiiiii"},
      {"ÒÓÔÕÖòóôõö", "oooooooooo"},
      {"ÙÚÛÜùúûü", "uuuuuuuu"},
      {"ƒ ª º", "f a o"},
      // Not letters: unchanged, whatever their look.
      {"× ÷ – — ’ ° 0-9 µ", "× ÷ – — ’ ° 0-9 µ"},
  };
  for (const FoldCase& c : kCases) EXPECT_EQ(SearchFoldText(W(c.text)), W(c.folded)) << c.text;
}

// Every upper-case letter of the code page folds as its lower-case letter
// does (the case pairs as Wine pairs them for file names).
TEST(SearchFold, EveryCasePairFoldsAlike) {
  // A byte counts as a pair only when FoldLetter changes its code point and the result has a
  // code-page byte of its own; the '?' fallback marks a lower-case letter outside the code page.
  int pairs = 0;
  for (int c = 0; c < 256; ++c) {
    const uint32_t lower = FoldLetter(Windows1252CodePoint(uint8_t(c)));
    const char lowerByte = CodePointToWindows1252(lower, '?');
    if (lower == Windows1252CodePoint(uint8_t(c)) || lowerByte == '?') continue;
    ++pairs;
    EXPECT_EQ(SearchFoldText(std::string(1, char(c))), SearchFoldText(std::string(1, lowerByte))) << c;
    EXPECT_TRUE(IsWordByte(uint8_t(c)) && IsWordByte(uint8_t(lowerByte))) << c;
  }
  // A-Z, À-Þ but ×, Š Œ Ž Ÿ.
  EXPECT_EQ(pairs, 26 + 30 + 4);
}

TEST(SearchFold, WordBytesAreLettersAndDigits) {
  for (const char* word : {"azAZ09", "ÀÖØöøÿ", "ŠŒŽšœžŸƒªºµß"})
    for (char c : W(word)) EXPECT_TRUE(IsWordByte(uint8_t(c))) << word;
  for (const char* separator : {" \t-/()[]{}.,;:'\"&+!?", "–—‘’“”«»·×÷°€…•¡¿§¶©®™"})
    for (char c : W(separator)) EXPECT_FALSE(IsWordByte(uint8_t(c))) << int(uint8_t(c));
}

TEST(SearchFold, PrefixComparison) {
  struct Case {
    const char* text;
    const char* typed;  // folded before the comparison
    int sign;
  };
  const Case kCases[] = {
      {"Zürich", "zurich", 0},
      {"Zürich", "ZÜR", 0},
      {"Zürich", "zv", -1},
      {"Zürich", "zt", 1},
      {"Straße", "strass", 0},
      {"Straße", "straß", 0},
      {"Straße", "strasse", 0},
      {"Straße", "strassex", -1},  // the text ends first
      {"Strasse", "straße", 0},
      {"Æro", "aer", 0},
      {"Æro", "a", 0},
      {"Æro", "af", -1},
      {"", "a", -1},
      {"abc", "", 0},
  };
  for (const Case& c : kCases) {
    // Only the typed side is folded here; the stored text goes in unfolded, so CompareSearchPrefix
    // folds it as it walks: "Straße" matches "strasse", while "strassex" gives -1 because the text
    // runs out first.
    const std::string text = W(c.text), typed = SearchFoldText(W(c.typed));
    const int r = CompareSearchPrefix(text.c_str(), typed);
    // (r > 0) - (r < 0) turns any magnitude into -1, 0 or 1, so only the sign of the comparison is
    // checked.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.text << " / " << c.typed;
  }
}

TEST(SearchFold, BeyondAscii) {
  // Non-ASCII bytes that are not letters, such as the en dash, × and °, leave the answer false; a
  // letter like ü or ß makes it true.
  EXPECT_FALSE(FoldsBeyondAscii("Seattle-Tacoma Intl (KSEA) 0-9 x"));
  EXPECT_FALSE(FoldsBeyondAscii(W("Seattle–Tacoma ×°").c_str()));
  EXPECT_TRUE(FoldsBeyondAscii(W("Zürich").c_str()));
  EXPECT_TRUE(FoldsBeyondAscii(W("Straße").c_str()));
}

}  // namespace
}  // namespace wexo
