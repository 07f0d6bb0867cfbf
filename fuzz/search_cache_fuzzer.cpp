// The query tool's search cache read as a crafted file would be: whatever
// the input holds is sealed so that it passes every check against damage
// (the identity of the pair, the places of the sections, the hashes), put
// in a memory file and opened as a cache file is, then asked each kind of
// question, and every row found is read; the facts sections are read as the
// query tool reads a facts file, and the order section as an open of the
// pair takes it, then searched. Whatever the sections hold, the reader must
// stay inside its own memory.
//
// The seeds (fuzz/corpus/search_cache_fuzzer) are written by
// build/fuzz/search_cache_seeds: a whole cache of the fuzzer's pair and one
// with each section damaged.
//
// Run it with resource limits:
//   nice -n 19 build-fuzz/fuzz/search_cache_fuzzer -rss_limit_mb=512 -timeout=5
//     CORPUS_DIR fuzz/corpus/search_cache_fuzzer
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "facility/airport_facts.h"
#include "index/airport_search.h"
#include "index/facility_index.h"
#include "index/search_cache.h"
#include "memory_file.h"
#include "search_cache_pair.h"

using namespace wexo;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The pair in a folder of its own, made once and left to settle: a cache is
// never used for a pair changed within 2 seconds of the cache's time.
const std::string& PairFolder() {
  static const std::string folder = [] {
    char name[] = "/tmp/wexo-cache-fuzz-XXXXXX";
    Check(mkdtemp(name) != nullptr);
    fuzz::WriteSearchCachePair(name);
    ::sleep(3);
    return std::string(name);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = PairFolder();
  std::vector<uint8_t> bytes(data, data + size);
  SealSearchCache(bytes, WinePrefix(), folder);
  static fuzz::MemoryFile file("search.cache");
  file.Rewrite(bytes.data(), bytes.size());
  OpenedFile opened;
  Check(OpenRegularFile(file.path(), 0, &opened));
  SearchCache cache;
  Check(cache.Open(std::move(opened), WinePrefix(), folder));
  const std::string freedonia = "freedonia", riverside = "Riverside", port = "PORT", europe = "europe", town = "town";
  const std::string hi = "hi", america = "North America", p = "P";
  std::vector<CachedQuery> questions(12);
  questions[1].name = "a";
  questions[2].id = "k";
  questions[3].above[2] = &freedonia;
  questions[3].name = "b";
  questions[4].above[0] = &port;
  questions[4].above[1] = &riverside;
  questions[4].id = "K";
  questions[5].above[3] = &europe;
  questions[6].above[2] = &freedonia;
  questions[6].id = "K";
  questions[7].above[0] = &town;
  questions[7].name = "G";
  // Each level's groups: a state by the start of its name, a region with an
  // identifier, cities by a letter with a name, two levels at once.
  questions[8].above[1] = &hi;
  questions[8].name = "g";
  questions[9].above[3] = &america;
  questions[9].id = "KG";
  questions[10].above[0] = &p;
  questions[10].name = "Z";
  questions[11].above[2] = &freedonia;
  questions[11].above[3] = &europe;
  for (const CachedQuery& q : questions) {
    std::vector<uint64_t> rows;
    if (!cache.Search(q, &rows)) break;  // damage found: the cache is done with
    if (!cache.Prepare(rows)) break;
    for (uint64_t row : rows) {
      CachedRow r;
      Check(cache.Row(row, &r));
      for (const char* cell : r.cells) Check(std::strlen(cell) <= 259);
    }
  }
  // The facts kept beside a cache, as the query tool reads them: the files
  // they were read from checked (paths that name nothing here), then every
  // airport's facts, a latitude band, and the rows of their places.
  // A file of its own: a question above may have found the cache damaged.
  OpenedFile again;
  Check(OpenRegularFile(file.path(), 0, &again));
  SearchCache factsFile;
  Check(factsFile.Open(std::move(again), WinePrefix(), folder));
  uint64_t factsSize = 0;
  CachedFacts facts;
  if (const uint8_t* bytes = factsFile.Facts(&factsSize); bytes && facts.Open(bytes, size_t(factsSize))) {
    std::vector<uint32_t> slots;
    std::vector<RunwayFacts> runways;
    for (uint32_t i = 0; i < facts.size(); ++i) {
      AirportFacts f;
      RunwayList list;
      if (facts.At(i, &f, &runways, &list)) Check(list.size() == runways.size());
      slots.push_back(facts.SlotAt(i));
    }
    const auto [first, last] = facts.InLatitudes(40, 50);
    Check(first <= last && last <= facts.size());
    std::sort(slots.begin(), slots.end());
    std::vector<uint64_t> rows;
    if (factsFile.RowsOfSlots(slots, &rows) && factsFile.Prepare(rows))
      for (uint64_t row : rows) {
        CachedRow r;
        Check(factsFile.Row(row, &r));
      }
  }
  // The order kept beside a cache, as an open of the pair takes it: when
  // taken, every search and ordering over it stays inside the pair.
  FacilityIndex index;
  const KeptOrder kept = [&](const MappedFile* indexFile, const MappedFile* strIndex,
                             const std::vector<uint64_t>& airportsByOffset, AirportOrder* order) {
    OpenedFile orderFile;
    Check(OpenRegularFile(file.path(), 0, &orderFile));
    SearchCache cacheFile;
    return cacheFile.Open(std::move(orderFile), WinePrefix(), folder) &&
           cacheFile.Order(indexFile, strIndex, airportsByOffset, order);
  };
  Check(bool(OpenIndexPair(WinePrefix(), folder, index, kept)));
  if (index.orderWasKept()) {
    for (const char* name : {"", "a", "G", "\xC9"}) {
      AirportQuery query;
      query.name = name;
      std::vector<uint32_t> rows = SearchAirports(index, query).rows;
      SortResultRows(index, rows, 1, true);
      SortResultRows(index, rows, 1, false);
      SortResultRows(index, rows, 0, false);
    }
    AirportQuery byIdent;
    byIdent.id = "K";
    SearchAirports(index, byIdent);
    for (int level = 0; level < 4; ++level) FillFilterList(index, FilterLevel(level), FilterSelection());
  }
  return 0;
}
