// Writes the seed corpus of search_cache_fuzzer: the cache of the fuzzer's
// pair as the query tool writes it, and for each of its sections a copy
// with that section's bytes damaged, so that every section's reader starts
// from a cache that reaches it. Built as <build>/fuzz/search_cache_seeds;
// after a change of the cache's layout, run it as
//   build/fuzz/search_cache_seeds fuzz/corpus/search_cache_fuzzer
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format_writer/byte_buffer.h"
#include "index/facility_index.h"
#include "index/search_cache.h"
#include "search_cache_pair.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  char scratch[] = "/tmp/wexo-cache-seeds-XXXXXX";
  if (!::mkdtemp(scratch)) return 1;
  const std::string folder = scratch;
  wexo::fuzz::WriteSearchCachePair(folder);
  // No cache is written for a pair changed within 2 seconds.
  ::sleep(3);
  wexo::FacilityIndex index;
  const std::string cachePath = folder + "/cache/search.cache";
  if (!wexo::OpenIndexPair(wexo::WinePrefix(), folder, index) ||
      !wexo::WriteSearchCache(cachePath, wexo::WinePrefix(), folder, index)) {
    std::fprintf(stderr, "the cache of the pair cannot be written\n");
    return 1;
  }
  std::ifstream in(cachePath, std::ios::binary);
  const std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove_all(folder);

  const std::string dir = argv[1];
  wexo::formats::WriteFileBytes(dir + "/whole", whole);
  // The sections' sizes stand in the header from byte 24 on, one u64 each.
  static const char* const kNames[wexo::SearchCache::kSectionCount] = {
      "slot_index", "ident_order", "cities",       "states",         "countries",     "regions",
      "records",    "city_groups", "state_groups", "country_groups", "region_groups", "folded_names"};
  uint64_t at = 4096;
  for (int s = 0; s < wexo::SearchCache::kSectionCount; ++s) {
    uint64_t size = 0;
    for (int b = 0; b < 8; ++b) size |= uint64_t(whole[24 + 8 * s + b]) << (8 * b);
    std::vector<uint8_t> damaged = whole;
    // Every fourth byte of the section set high: offsets, counts and texts
    // that point anywhere.
    for (uint64_t i = at; i < at + size; i += 4) damaged[i] = uint8_t(damaged[i] ^ 0xA5);
    wexo::formats::WriteFileBytes(dir + "/" + kNames[s], damaged);
    at += size;
  }
  return 0;
}
