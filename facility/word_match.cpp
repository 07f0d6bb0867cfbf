/*
 * Splits typed text into words and tests a name against them. Every typed word must equal, with
 * only 'A'-'Z' folded, the bytes at some word start in the name's shown part. Each typed word is
 * searched on its own, so one name word can serve several typed words.
 */
#include "facility/word_match.h"

#include <cstring>

#include "index/facility_index.h"

namespace wexo {
namespace {

bool IsSeparator(unsigned char c) { return c == ' ' || c == '\t' || std::strchr("-/(),.&", c) != nullptr; }

unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Whether `word` begins at `at`, `left` bytes of the shown name from there.
bool StartsAt(const unsigned char* at, size_t left, const std::string& word) {
  if (word.size() > left) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Fold(at[i]) != Fold(static_cast<unsigned char>(word[i]))) return false;
  return true;
}

}  // namespace

// Runs of spaces and tabs separate words, and leading or trailing blanks give no empty words: "
// int  san " gives "int" and "san".
std::vector<std::string> SplitTypedWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

bool NameMatchesWords(const char* name, const std::vector<std::string>& words) {
  // A null name matches only an empty word list.
  if (!name) return words.empty();
  // Only the shown part of a name is matched, as the prefix search does.
  const std::string_view shown = ShownName(name);
  const auto* text = reinterpret_cast<const unsigned char*>(shown.data());
  for (const std::string& word : words) {
    bool found = false;
    for (size_t i = 0; i < shown.size() && !found; ++i) {
      // In "San Francisco", byte 4 ('F') follows a space and starts a word, but byte 5 ('r') does
      // not.
      const bool wordStart = (i == 0 || IsSeparator(text[i - 1])) && !IsSeparator(text[i]);
      found = wordStart && StartsAt(text + i, shown.size() - i, word);
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace wexo
