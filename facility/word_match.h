#pragma once
// "Match words anywhere": every word the user typed must be the start of
// some word of the airport's name, in any order ("int san" finds "San
// Francisco International"), letters folded by case and accent as every
// name search folds them (SearchFold).
#include <string>
#include <string_view>
#include <vector>

namespace wexo {

// The words of a typed Windows-1252 text, folded (SearchFoldText): the runs
// of letters and digits, split at every other byte (blanks, dashes of every
// kind, slashes, brackets, quotes, full stops...).
std::vector<std::string> SplitTypedWords(std::string_view text);

// True when each of `words` (as SplitTypedWords gives them) begins some word
// of `name`, a word of the name being a run of letters and digits as for
// the typed text. No words at all match every name. Only the name's shown
// part, its first kMaxNameBytes bytes, is matched.
bool NameMatchesWords(const char* name, const std::vector<std::string>& words);

}  // namespace wexo
