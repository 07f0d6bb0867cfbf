#include "facility/word_match.h"

#include <cstring>

namespace wexo {
namespace {

bool IsSeparator(unsigned char c) { return c == ' ' || c == '\t' || std::strchr("-/(),.&", c) != nullptr; }

unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

bool StartsAt(const unsigned char* at, const std::string& word) {
  for (size_t i = 0; i < word.size(); ++i) {
    if (at[i] == 0 || Fold(at[i]) != Fold(static_cast<unsigned char>(word[i]))) return false;
  }
  return true;
}

}  // namespace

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
  if (!name) return words.empty();
  const auto* text = reinterpret_cast<const unsigned char*>(name);
  for (const std::string& word : words) {
    bool found = false;
    for (size_t i = 0; text[i] && !found; ++i) {
      const bool wordStart = (i == 0 || IsSeparator(text[i - 1])) && !IsSeparator(text[i]);
      found = wordStart && StartsAt(text + i, word);
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace wexo
