/*
 * Matches a typed place name against the names of one table, lists a table's names, and ranks
 * names by nearness for a name that matched nothing. Matching folds case and accents and compares
 * by prefix, within kMaxNameBytes.
 */
#include "index/place_names.h"

#include <algorithm>
#include <set>

#include "index/index_layout.h"
#include "platform/case_fold.h"

namespace wexo {

PlaceMatch MatchPlaceName(const char* name, std::string_view folded) {
  // An empty typed name matches nothing, rather than matching every name.
  if (folded.empty() || CompareSearchPrefix(name, folded, kMaxNameBytes) != 0) return PlaceMatch::kNone;
  // The match is exact when the whole folded shown name is exactly as long as the folded prefix,
  // so the prefix covers the full name.
  return SearchFoldText(ShownName(name)).size() == folded.size() ? PlaceMatch::kExact : PlaceMatch::kPrefix;
}

std::vector<uint32_t> PlacesNamed(const FacilityIndex& index, IndexTable table, std::string_view typed) {
  std::vector<uint32_t> exact, prefix;
  if (!index.isOpen()) return exact;
  const std::string folded = SearchFoldText(typed);
  const int32_t count = TableCount(index.strIndex.get(), table);
  // A table with no elements yields a null start, so the loop is skipped and the result is empty.
  const uint8_t* start = count > 0 ? TableStart(index.strIndex.get(), table) : nullptr;
  for (int32_t i = 0; start && i < count; ++i) {
    const uint32_t entry = TableElement(start, i);
    switch (MatchPlaceName(EntryName(index.indexFile.get(), entry), folded)) {
      case PlaceMatch::kExact: exact.push_back(entry); break;
      case PlaceMatch::kPrefix: prefix.push_back(entry); break;
      case PlaceMatch::kNone: break;
    }
  }
  // Any exact match hides every prefix match; prefix matches are returned only when no name
  // matches exactly.
  std::vector<uint32_t>& found = exact.empty() ? prefix : exact;
  std::sort(found.begin(), found.end());
  // An entry listed twice comes back once, in ascending entry offset.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

std::vector<std::string> PlaceNamesOf(const FacilityIndex& index, IndexTable table) {
  std::vector<std::string> names;
  if (!index.isOpen()) return names;
  const int32_t count = TableCount(index.strIndex.get(), table);
  const uint8_t* start = count > 0 ? TableStart(index.strIndex.get(), table) : nullptr;
  for (int32_t i = 0; start && i < count; ++i)
    names.emplace_back(ShownName(EntryName(index.indexFile.get(), TableElement(start, i))));
  return names;
}

namespace {

// The letters and digits of a folded text, without what separates words.
std::string WordBytes(std::string_view folded) {
  std::string out;
  for (char c : folded)
    if (IsWordByte(static_cast<unsigned char>(c))) out += c;
  return out;
}

// The first letter of each word of a folded text.
std::string Initials(std::string_view folded) {
  std::string out;
  for (size_t i = 0; i < folded.size(); ++i)
    if (IsWordByte(static_cast<unsigned char>(folded[i])) &&
        (i == 0 || !IsWordByte(static_cast<unsigned char>(folded[i - 1]))))
      out += folded[i];
  return out;
}

// Levenshtein distance kept in one row: `diagonal` holds the previous row's value at j-1, so
// "kitten" and "sitting" give 3.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> NearestNames(const std::vector<std::string>& names, std::string_view typed, size_t most) {
  // Only letters and digits of the typed text are compared, so spaces and punctuation never count
  // as edits.
  const std::string folded = WordBytes(SearchFoldText(typed));
  std::set<std::pair<size_t, std::string>> ranked;
  std::set<std::string> seen;
  for (const std::string& name : names) {
    // Empty names and repeated names are skipped, so each name is ranked once.
    if (name.empty() || !seen.insert(name).second) continue;
    const std::string full = SearchFoldText(name), bare = WordBytes(full), initials = Initials(full);
    size_t score;
    // Typing "usa" gives the initials "us" of "united states" as a prefix, so that name scores 0.
    if (initials.size() >= 2 && folded.compare(0, initials.size(), initials) == 0)
      score = 0;  // "USA": United States
    else
      score = 1 + std::min(EditDistance(folded, bare), EditDistance(folded, bare.substr(0, folded.size())) + 1);
    ranked.emplace(score, name);
  }
  std::vector<std::string> out;
  // Only the nearest: those as near as the best.
  for (const auto& [score, name] : ranked) {
    // The set orders by score and then by name, so ties come back alphabetically, at most `most`
    // of them.
    if (out.size() >= most || score != ranked.begin()->first) break;
    out.push_back(name);
  }
  return out;
}

}  // namespace wexo
