// The query tool's search cache read as a crafted file would be: whatever
// the input holds is sealed so that it passes every check against damage
// (the identity of the pair, the places of the sections, the hashes), then
// asked each kind of question, and every row found is read. Whatever the
// sections hold, the reader must stay inside its own memory.
//
// Run it with resource limits:
//   nice -n 19 build-fuzz/fuzz/search_cache_fuzzer -rss_limit_mb=512 -timeout=5
//     CORPUS_DIR fuzz/corpus/search_cache_fuzzer
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "format_writer/index_writer.h"
#include "index/search_cache.h"

using namespace wexo;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// A small pair in a folder of its own, made once: the identity the sealed
// caches name.
const std::string& PairFolder() {
  static const std::string folder = [] {
    char name[] = "/tmp/wexo-cache-fuzz-XXXXXX";
    Check(mkdtemp(name) != nullptr);
    formats::IndexWriter w;
    const uint32_t region = w.AddRegion("Europe");
    const uint32_t country = w.AddCountry("Freedonia", region);
    const uint32_t state = w.AddState("Riverside", country);
    const uint32_t city = w.AddCity("Port", state);
    w.AddAirport("Alpha", "K1", city);
    w.AddAirport("Beta", "", w.AddLooseEntry("", state));
    w.WriteTo(name);
    return std::string(name);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = PairFolder();
  std::vector<uint8_t> file(data, data + size);
  SealSearchCache(file, WinePrefix(), folder);
  const std::string path = folder + "/cache";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  SearchCache cache;
  Check(cache.Open(path, WinePrefix(), folder));
  const std::string freedonia = "freedonia", riverside = "Riverside", port = "PORT", europe = "europe";
  std::vector<CachedQuery> questions(6);
  questions[1].name = "a";
  questions[2].id = "k";
  questions[3].above[2] = &freedonia;
  questions[3].name = "b";
  questions[4].above[0] = &port;
  questions[4].above[1] = &riverside;
  questions[4].id = "K";
  questions[5].above[3] = &europe;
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
  return 0;
}
