#pragma once
// The one question every front end asks of an airport directory: name
// (a prefix, or words anywhere), identifier, place (chosen by entry in the
// window's lists, or by name at the command line) and what an airport offers
// and where it lies. `AirportMatcher::Matches` is the rule that decides
// whether an airport answers it; `Search` gives the rows, by whichever
// strategy is asked or fits: the linear reference (the rule over every
// airport), the ordered ranges of the index, or the query tool's cache. Each
// faster strategy is tested to give the reference's rows.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "facility/airport_facts.h"
#include "facility/facts_filter.h"
#include "index/airport_search.h"
#include "index/search_cache.h"

namespace wexo {

// The levels above an airport that a place name may be asked of, as the
// query tool's options name them: city, state, country, region (one to four
// steps up).
inline constexpr int kPlaceLevels = 4;

struct AirportQuestion {
  std::string name;  // name prefix (Windows-1252), or with `words` words to find anywhere
  bool words = false;
  std::string id;           // identifier prefix
  FilterSelection filters;  // places chosen by entry; kAnyEntry: any
  // Places asked by name, city first (Windows-1252); none: any. An airport
  // passes when the entry that many steps above it is one its level's table
  // lists under that name, matched as the name field matches (PlacesNamed).
  std::array<std::optional<std::string>, kPlaceLevels> placeNames;
  FactsFilter facts;

  bool asksPlaceNames() const;
  // Only what the cache holds: name and identifier prefixes and place names;
  // `withFacts`: and the facts filters, the cache's facts file at hand.
  bool answerableFromCache(bool withFacts = false) const;
};

// The rule, with what it needs worked out once per question (the words of
// the name, the entries each place name stands for).
class AirportMatcher {
 public:
  // `facts` may be null: a question about facts then matches nothing.
  AirportMatcher(const FacilityIndex& index, const AirportFactsTable* facts, const AirportQuestion& question);
  // True when the airport at this position of the airport table answers the question.
  bool Matches(int32_t position) const;
  // The same for an airport entry already at a known position.
  bool Matches(int32_t position, uint32_t airport) const;
  // The parts of the rule, for strategies that have answered the others.
  bool MatchesName(uint32_t airport) const;
  bool MatchesPlaceNames(uint32_t airport) const;
  bool MatchesFacts(int32_t position) const;

 private:
  const FacilityIndex& m_index;
  const AirportFactsTable* m_facts;
  const AirportQuestion& m_question;
  std::vector<std::string> m_words;   // with `words`
  std::string m_foldedName;           // without `words`: the name prefix folded by case and accent
  std::vector<std::string> m_idents;  // the identifier prefixes asked (any of them)
  std::array<std::optional<std::unordered_set<uint32_t>>, kPlaceLevels> m_places;
};

enum class SearchStrategy {
  kBest,     // the cache when given and able, else the ordered ranges
  kLinear,   // the rule over every airport of the table: the reference
  kOrdered,  // the index's name and identifier orders and city ranges, the facts' latitude order
  kCache,    // the query tool's cache (questions it can answer only)
};

struct SearchSources {
  const FacilityIndex* index = nullptr;  // may be null (or not open) for the cache
  const AirportFactsTable* facts = nullptr;
  SearchCache* cache = nullptr;
  // With the cache: the facts kept beside it; without them the cache
  // answers no question about facts.
  const CachedFacts* cachedFacts = nullptr;
};

struct QuestionAnswer {
  // INDEX_FILE offsets, ascending by name without regard to case; airports
  // of equal name in the index's name order.
  std::vector<uint32_t> rows;
  // With the cache: where each row lies in it, for its cells.
  std::vector<uint64_t> cacheRows;
  // With the cache's facts: those of the rows found (by entry), for their
  // distances and positions.
  AirportFactsTable rowFacts;
  int32_t tableCount = -1;
  std::string countText;
  bool fromCache = false;
  // False when the strategy asked cannot answer (the cache without a file,
  // damaged, or asked what it does not hold); the rows are then empty.
  bool answered = true;
};

// The rows that answer the question. A facts table read for another index is
// not used (a facts question then keeps nothing).
QuestionAnswer Search(const SearchSources& sources, const AirportQuestion& question,
                      SearchStrategy strategy = SearchStrategy::kBest);

}  // namespace wexo
