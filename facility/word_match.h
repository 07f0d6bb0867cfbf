#pragma once
// "Match words anywhere": every word the user typed must be the start of
// some word of the airport's name, in any order ("int san" finds "San
// Francisco International"), letters folded 'A'-'Z' onto 'a'-'z' only, as
// the prefix search folds them.
#include <string>
#include <string_view>
#include <vector>

namespace wexo {

// The blank-separated words of a typed text (blanks: space and tab).
std::vector<std::string> SplitTypedWords(std::string_view text);

// True when each of `words` begins some word of `name`. A word of the name
// starts at its first byte and after each blank or punctuation mark
// (" -/(),.&"). No words at all match every name. Only the name's shown
// part, its first kMaxNameBytes bytes, is matched.
bool NameMatchesWords(const char* name, const std::vector<std::string>& words);

}  // namespace wexo
