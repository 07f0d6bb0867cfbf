// Writes the seed corpus of search_cache_fuzzer: the cache of the fuzzer's
// pair as the query tool writes it, and for each of its sections a copy
// with that section's bytes damaged, so that every section's reader starts
// from a cache that reaches it; and a facts file of the pair (made-up facts
// of its airports), whole and with each of its two sections damaged; and the
// pair's order file, whole and damaged. Built as <build>/fuzz/search_cache_seeds;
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

#include "facility/airport_facts.h"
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
  // Facts of every airport of the pair, spread over the globe, every third
  // one with three runways, read from files missing then (and when the
  // fuzzer reads them: so that it reaches the facts).
  const std::vector<uint32_t>& byName = index.order().byName();
  std::vector<wexo::AirportFacts> facts(byName.size());
  std::vector<std::vector<wexo::RunwayFacts>> runways(byName.size());
  for (size_t i = 0; i < byName.size(); ++i) {
    wexo::AirportFacts& f = facts[i];
    f.entryOffset = byName[i];
    f.classes = wexo::AirportFacts::kKnown | wexo::AirportFacts::kHasPosition | wexo::kSurfaceHard;
    f.latDeg = float(int(i * 37 % 180) - 90);
    f.lonDeg = float(int(i * 71 % 360) - 180);
    f.longestRunway = int32_t(1000 + 500 * (i % 20));
    f.ilsCount = uint8_t(i % 3);
    f.services = uint16_t(i * 13);
    if (i % 3 == 0)
      runways[i] = {{f.longestRunway, wexo::kSurfaceHard, true}, {3000, wexo::kSurfaceSoft, false}, {2000, 0, false}};
  }
  // Nor facts for files whose folder changed within 2 seconds (the cache's
  // own folder was just made in the pair's).
  ::sleep(3);
  const std::string factsPath = folder + "/cache/search-facts.cache";
  const wexo::FactsSource source{{"/nonexistent-wexo-fuzz/Scenery.cfg", "/nonexistent-wexo-fuzz/scenery/a.bgl"},
                                 wexo::CacheClockNow()};
  if (!wexo::WriteFactsCache(factsPath, wexo::WinePrefix(), folder, index, source,
                             wexo::CachedFactsBytes(wexo::AirportFactsTable(std::move(facts), runways), byName))) {
    std::fprintf(stderr, "the facts file of the pair cannot be written\n");
    return 1;
  }
  const std::string orderPath = folder + "/cache/search-order.cache";
  if (!wexo::WriteOrderCache(orderPath, wexo::WinePrefix(), folder, index)) {
    std::fprintf(stderr, "the order file of the pair cannot be written\n");
    return 1;
  }
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
  };
  const std::vector<uint8_t> whole = read(cachePath), factsWhole = read(factsPath), orderWhole = read(orderPath);
  std::filesystem::remove_all(folder);
  const std::string dir = argv[1];
  wexo::formats::WriteFileBytes(dir + "/whole", whole);
  wexo::formats::WriteFileBytes(dir + "/facts_whole", factsWhole);
  wexo::formats::WriteFileBytes(dir + "/order_whole", orderWhole);
  // The sections' sizes stand in the header from byte 24 on, one u64 each.
  static const char* const kNames[wexo::SearchCache::kSectionCount] = {
      "slot_index",    "ident_order",  "cities",      "states",       "countries",
      "regions",       "records",      "city_groups", "state_groups", "country_groups",
      "region_groups", "folded_names", "facts_files", "facts",        "order"};
  for (const std::vector<uint8_t>* file : {&whole, &factsWhole, &orderWhole}) {
    uint64_t at = 4096;
    for (int s = 0; s < wexo::SearchCache::kSectionCount; ++s) {
      uint64_t size = 0;
      for (int b = 0; b < 8; ++b) size |= uint64_t((*file)[24 + 8 * s + b]) << (8 * b);
      if (size > 0) {
        std::vector<uint8_t> damaged = *file;
        // Every fourth byte of the section set high: offsets, counts and
        // texts that point anywhere.
        for (uint64_t i = at; i < at + size; i += 4) damaged[i] = uint8_t(damaged[i] ^ 0xA5);
        wexo::formats::WriteFileBytes(dir + "/" + kNames[s], damaged);
      }
      at += size;
    }
  }
  return 0;
}
