#include "facility/airport_query.h"

#include <algorithm>

#include "facility/word_match.h"
#include "index/place_names.h"
#include "platform/case_fold.h"

namespace wexo {
namespace {

constexpr IndexTable kPlaceTables[kPlaceLevels] = {IndexTable::City, IndexTable::State, IndexTable::Country,
                                                   IndexTable::Region};

// The entries of a level's table a typed name stands for, as the query
// tool's place options name them (PlacesNamed).
std::unordered_set<uint32_t> EntriesNamed(const FacilityIndex& index, IndexTable table, const std::string& name) {
  const std::vector<uint32_t> named = PlacesNamed(index, table, name);
  return std::unordered_set<uint32_t>(named.begin(), named.end());
}

bool IndexReady(const FacilityIndex* index) { return index && index->strIndex && index->indexFile; }

QuestionAnswer NoTable() {
  QuestionAnswer a;
  a.countText = AirportCountText(0, -1);
  return a;
}

void Finish(QuestionAnswer& a) { a.countText = AirportCountText(int32_t(a.rows.size()), a.tableCount); }

// The reference: the rule asked of every airport, rows put in name order.
QuestionAnswer SearchLinear(const FacilityIndex& index, const AirportMatcher& matcher) {
  QuestionAnswer a;
  a.tableCount = AirportCount(index.strIndex.get());
  if (a.tableCount < 0) return NoTable();
  const uint8_t* table = a.tableCount > 0 ? AirportTable(index.strIndex.get()) : nullptr;
  for (int32_t i = 0; table && i < a.tableCount; ++i) {
    const uint32_t airport = TableElement(table, i);
    if (matcher.Matches(i, airport)) a.rows.push_back(airport);
  }
  // Table order in, so equal names stay in table order.
  SortRowsByComparison(index.indexFile.get(), a.rows, 0, true);
  Finish(a);
  return a;
}

QuestionAnswer SearchOrdered(const FacilityIndex& index, const AirportFactsTable* facts,
                             const AirportQuestion& question, const AirportMatcher& matcher) {
  const bool byFacts = question.facts.filtersByFacts();
  const bool narrowsMore = question.words || byFacts || question.asksPlaceNames();
  AirportQuery base;
  base.name = question.words ? std::string() : question.name;
  base.id = question.id;
  base.filters = question.filters;
  const bool baseNarrows = !base.name.empty() || !base.id.empty() || !FiltersAllAny(base.filters);
  QuestionAnswer a;
  if (!narrowsMore || baseNarrows) {
    // The index's orders hand over what the name, identifier and place
    // lists keep; the rest of the rule is asked of those alone.
    AirportSearchResult r = SearchAirports(index, base);
    a.tableCount = r.tableCount;
    if (a.tableCount < 0) return NoTable();
    a.rows = std::move(r.rows);
    if (narrowsMore) {
      std::vector<uint32_t> kept;
      for (uint32_t airport : a.rows) {
        if (!matcher.MatchesName(airport) || !matcher.MatchesPlaceNames(airport)) continue;
        if (byFacts && !matcher.MatchesFacts(facts ? facts->PositionOfEntry(airport) : -1)) continue;
        kept.push_back(airport);
      }
      a.rows.swap(kept);
    }
    Finish(a);
    return a;
  }
  a.tableCount = AirportCount(index.strIndex.get());
  if (a.tableCount < 0) return NoTable();
  const uint8_t* table = a.tableCount > 0 ? AirportTable(index.strIndex.get()) : nullptr;
  // With a radius only the airports of its latitude band can pass: the
  // facts' latitude order hands them over without a walk of the world.
  std::vector<int32_t> positions;
  const bool banded = facts && question.facts.radiusNm && question.facts.near;
  if (banded) {
    const LatitudeBand b = LatitudeBandAround(*question.facts.near, *question.facts.radiusNm);
    const auto [first, last] = facts->PositionsInLatitudes(b.minLatDeg, b.maxLatDeg);
    positions.assign(first, last);
    std::sort(positions.begin(), positions.end());
  }
  const int32_t walk = banded ? int32_t(positions.size()) : a.tableCount;
  for (int32_t k = 0; table && k < walk; ++k) {
    const int32_t i = banded ? positions[size_t(k)] : k;
    const uint32_t airport = TableElement(table, i);
    if (matcher.Matches(i, airport)) a.rows.push_back(airport);
  }
  // Kept in table order, so a stable name order leaves equal names in table
  // order, as the airport search does.
  SortResultRows(index, a.rows, 0, true);
  Finish(a);
  return a;
}

// The rows of the cache that answer the question, by name, and with the
// cache's facts the facts of those rows. The facts part of the rule is
// asked of the facts kept beside the cache (of those in the latitude band
// of a radius alone), the rest of the rows' records.
QuestionAnswer SearchCached(SearchCache& cache, const CachedFacts* facts, const AirportQuestion& question) {
  QuestionAnswer a;
  a.fromCache = true;
  a.answered = false;
  if (!question.answerableFromCache(facts != nullptr)) return a;
  CachedQuery q;
  q.name = question.name;
  q.id = question.id;
  for (int k = 0; k < kPlaceLevels; ++k)
    if (question.placeNames[size_t(k)]) q.above[k] = &*question.placeNames[size_t(k)];
  const bool byFacts = question.facts.filtersByFacts();
  const bool byRecords = !q.name.empty() || !q.id.empty() || question.asksPlaceNames();
  auto fail = [&] {
    a.cacheRows.clear();
    a.rows.clear();
    return a;
  };
  // The rows' cells are read and checked once, their offsets taken on the way.
  if ((byRecords || !byFacts) && (!cache.Search(q, &a.cacheRows) || !cache.Prepare(a.cacheRows, &a.rows)))
    return fail();
  if (facts) {
    std::unordered_set<uint32_t> found;
    if (byRecords) found.insert(a.rows.begin(), a.rows.end());
    const bool banded = byFacts && question.facts.radiusNm && question.facts.near;
    std::pair<uint32_t, uint32_t> range{0, facts->size()};
    if (banded) {
      const LatitudeBand b = LatitudeBandAround(*question.facts.near, *question.facts.radiusNm);
      range = facts->InLatitudes(b.minLatDeg, b.maxLatDeg);
    }
    std::vector<AirportFacts> kept;
    std::vector<std::vector<RunwayFacts>> keptRunways;
    std::vector<uint32_t> slots;
    std::vector<RunwayFacts> runways;
    for (uint32_t i = range.first; i < range.second; ++i) {
      if (byRecords && !found.count(facts->EntryAt(i))) continue;
      AirportFacts f;
      RunwayList list;
      if (!facts->At(i, &f, &runways, &list)) return fail();
      if (byFacts && !FactsFilterAccepts(question.facts, &f, list)) continue;
      kept.push_back(f);
      keptRunways.emplace_back(runways);
      slots.push_back(facts->SlotAt(i));
    }
    if (byFacts) {
      if (byRecords) {
        // The rows found whose facts pass, in their order.
        std::unordered_set<uint32_t> passed;
        for (const AirportFacts& f : kept) passed.insert(f.entryOffset);
        size_t n = 0;
        for (size_t i = 0; i < a.rows.size(); ++i) {
          if (!passed.count(a.rows[i])) continue;
          a.rows[n] = a.rows[i];
          a.cacheRows[n++] = a.cacheRows[i];
        }
        a.rows.resize(n);
        a.cacheRows.resize(n);
      } else {
        // The places in the name order ascend as the names do.
        std::sort(slots.begin(), slots.end());
        a.rows.clear();
        if (!cache.RowsOfSlots(slots, &a.cacheRows) || !cache.Prepare(a.cacheRows, &a.rows)) return fail();
      }
    }
    a.rowFacts = AirportFactsTable(std::move(kept), keptRunways);
  }
  a.answered = true;
  a.tableCount = cache.tableCount();
  Finish(a);
  return a;
}

}  // namespace

bool AirportQuestion::asksPlaceNames() const {
  return std::any_of(placeNames.begin(), placeNames.end(), [](const auto& n) { return n.has_value(); });
}

bool AirportQuestion::answerableFromCache(bool withFacts) const {
  return !words && (withFacts || !facts.filtersByFacts()) && FiltersAllAny(filters);
}

AirportMatcher::AirportMatcher(const FacilityIndex& index, const AirportFactsTable* facts,
                               const AirportQuestion& question)
    : m_index(index), m_facts(facts), m_question(question) {
  if (question.words)
    m_words = SplitTypedWords(question.name);
  else
    m_foldedName = SearchFoldText(question.name);
  m_idents = SplitIdentList(question.id);
  for (int k = 0; k < kPlaceLevels; ++k)
    if (const std::optional<std::string>& name = question.placeNames[size_t(k)]; name && IndexReady(&index))
      m_places[size_t(k)] = EntriesNamed(index, kPlaceTables[k], *name);
  // A table read for another index would pair facts with the wrong airports.
  if (m_facts && IndexReady(&index) && m_facts->size() != size_t(std::max(0, AirportCount(index.strIndex.get()))))
    m_facts = nullptr;
}

bool AirportMatcher::MatchesName(uint32_t airport) const {
  const MappedFile* idx = m_index.indexFile.get();
  const char* name = EntryName(idx, airport);
  if (m_question.words ? !NameMatchesWords(name, m_words)
                       : !m_foldedName.empty() && !SearchStartsWith(name, m_foldedName, kMaxNameBytes))
    return false;
  return IdentMatchesAny(AirportIdentText(idx, airport), m_idents);
}

bool AirportMatcher::MatchesPlaceNames(uint32_t airport) const {
  const MappedFile* idx = m_index.indexFile.get();
  uint32_t at = airport;
  for (int k = 0; k < kPlaceLevels; ++k) {
    at = EntryParent(idx, at);
    if (m_places[size_t(k)] && !m_places[size_t(k)]->count(at)) return false;
  }
  return true;
}

bool AirportMatcher::MatchesFacts(int32_t position) const {
  if (!m_question.facts.filtersByFacts()) return true;
  return m_facts && FactsFilterAccepts(m_question.facts, *m_facts, position);
}

bool AirportMatcher::Matches(int32_t position, uint32_t airport) const {
  // Cheapest first: facts are a look-up, names a comparison, places a walk up.
  return MatchesFacts(position) && MatchesName(airport) &&
         AirportInFilters(m_index.indexFile.get(), m_question.filters, airport) && MatchesPlaceNames(airport);
}

bool AirportMatcher::Matches(int32_t position) const {
  const int32_t count = IndexReady(&m_index) ? AirportCount(m_index.strIndex.get()) : -1;
  if (position < 0 || position >= count) return false;
  return Matches(position, TableElement(AirportTable(m_index.strIndex.get()), position));
}

QuestionAnswer Search(const SearchSources& sources, const AirportQuestion& question, SearchStrategy strategy) {
  if (strategy == SearchStrategy::kCache || (strategy == SearchStrategy::kBest && sources.cache)) {
    if (sources.cache) {
      QuestionAnswer a = SearchCached(*sources.cache, sources.cachedFacts, question);
      if (a.answered || strategy == SearchStrategy::kCache) return a;
    } else {
      QuestionAnswer a;
      a.answered = false;
      return a;
    }
  }
  if (!IndexReady(sources.index)) return NoTable();
  const FacilityIndex& index = *sources.index;
  const AirportMatcher matcher(index, sources.facts, question);
  const AirportFactsTable* facts =
      sources.facts && sources.facts->size() == size_t(std::max(0, AirportCount(index.strIndex.get()))) ? sources.facts
                                                                                                        : nullptr;
  return strategy == SearchStrategy::kLinear ? SearchLinear(index, matcher)
                                             : SearchOrdered(index, facts, question, matcher);
}

AirportSearchResult SearchAirportsWithFacts(const FacilityIndex& index, const AirportFactsTable* facts,
                                            const FactsQuery& query) {
  AirportQuestion q;
  q.name = query.base.name;
  q.id = query.base.id;
  q.filters = query.base.filters;
  q.words = query.words;
  q.facts = query.facts;
  QuestionAnswer a = Search(SearchSources{&index, facts, nullptr}, q, SearchStrategy::kOrdered);
  AirportSearchResult r;
  r.rows = std::move(a.rows);
  r.tableCount = a.tableCount;
  r.countText = std::move(a.countText);
  return r;
}

}  // namespace wexo
