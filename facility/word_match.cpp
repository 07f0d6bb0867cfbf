#include "facility/word_match.h"

#include "index/facility_index.h"
#include "platform/case_fold.h"

namespace wexo {

std::vector<std::string> SplitTypedWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !IsWordByte(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    while (i < text.size() && IsWordByte(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.push_back(SearchFoldText(text.substr(start, i - start)));
  }
  return words;
}

bool NameMatchesWords(const char* name, const std::vector<std::string>& words) {
  if (!name) return words.empty();
  // Only the shown part of a name is matched, as the prefix search does.
  const std::string_view shown = ShownName(name);
  const auto* text = reinterpret_cast<const unsigned char*>(shown.data());
  for (const std::string& word : words) {
    bool found = false;
    for (size_t i = 0; i < shown.size() && !found; ++i) {
      const bool wordStart = IsWordByte(text[i]) && (i == 0 || !IsWordByte(text[i - 1]));
      found = wordStart && SearchStartsWith(name + i, word, shown.size() - i);
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace wexo
