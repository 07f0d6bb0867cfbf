#pragma once
// The query tool's cache of a pair's search rows. In name order it keeps each
// airport's name, identifier, INDEX_FILE offset and the city, state, country
// and region above it, with the identifier order and the names the filters
// match. It lives in the user's cache folder, never beside the simulator's
// files, and is trusted only while both files of the pair are the very files
// it was written from (same file, size, modification and change times).
//
// A search from the cache reads only the blocks its answer needs, each
// checked against its hash as it is read, instead of reading, validating and
// ordering the whole pair: most of a search's time at the command line. A
// cache that is missing, stale, cut short or damaged anywhere a question
// reads is not used, and the pair is read as without one.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "index/facility_index.h"
#include "platform/mapped_file.h"
#include "platform/open_file.h"

namespace wexo {

// The cache file of a simulator folder:
// "$XDG_CACHE_HOME/quorvent/wexo_airports/search-<16 hex digits>.cache"
// ($XDG_CACHE_HOME: ~/.cache when unset or not absolute). Empty when there
// is no home folder to keep it in.
std::string SearchCachePath(const std::string& simFolder);

// Writes the cache of `index`, opened from `simFolder`, to `cachePath`,
// creating its folders private to the user and replacing any older file in
// one rename, so a reader sees the old file or the new one whole. Nothing is
// written when the file there is already this pair's, when either file of the
// pair changed since it was read, or when the index has no airport order.
// True when the file at `cachePath` is this pair's cache afterwards; a cache
// that cannot be written is no error of the caller's.
bool WriteSearchCache(const std::string& cachePath, const std::string& simFolder, const FacilityIndex& index);

// A question the cache answers: the query tool's search by name and
// identifier prefixes and by the names of the places above an airport.
struct CachedQuery {
  std::string name;  // prefix of the airport name, Windows-1252; empty: any
  std::string id;    // prefix of the identifier; empty: any
  // The city, state, country and region names asked for (Windows-1252);
  // null: any. An airport passes when the entry that many steps above it is
  // listed in that level's table under the name, without regard to case.
  const std::string* above[4] = {};
};

// A results row: airport name, identifier, city, state, country and region
// (Windows-1252, as the index holds them) and the airport's INDEX_FILE
// offset.
struct CachedRow {
  std::array<const char*, 6> cells;
  uint32_t entry;
};

class SearchCache {
 public:
  SearchCache() = default;
  ~SearchCache();
  SearchCache(const SearchCache&) = delete;
  SearchCache& operator=(const SearchCache&) = delete;

  // True when the file at `cachePath` is whole where it was read so far and
  // was written from the pair now in `simFolder`.
  bool Open(const std::string& cachePath, const std::string& simFolder);
  // The airports in the table, for the count line.
  int32_t tableCount() const { return int32_t(m_slotCount); }

  // The airports that pass, by their place in the name order, ascending: the
  // rows of the search, in its order. False when a block the question reads
  // is damaged: the cache is then of no use.
  bool Search(const CachedQuery& query, std::vector<uint32_t>* slots);
  // Reads and checks every block the rows of `slots` need, so that printing
  // them cannot meet a damaged block halfway; false on damage.
  bool Prepare(const std::vector<uint32_t>& slots);
  // The row at a place of the name order; after Prepare of that place it
  // cannot fail. False (empty cells) for a place outside the cache or a
  // damaged block.
  bool Row(uint32_t slot, CachedRow* row);

 private:
  bool Ensure(uint64_t offset, uint64_t length);
  const uint8_t* Bytes(uint64_t offset, uint64_t length);
  const char* Text(uint32_t at);
  const uint8_t* Slot(uint32_t slot);
  const char* SlotName(uint32_t slot);
  const char* SlotIdent(uint32_t slot);
  const char* DictText(int level, uint32_t index, bool* listed);
  bool MatchAbove(const CachedQuery& query, std::vector<std::vector<char>>* allowed);

  OpenedFile m_file;
  uint8_t* m_body = nullptr;  // the file past its header, read block by block
  uint64_t m_bodySize = 0;
  uint32_t m_blockSize = 0;
  std::vector<uint64_t> m_hashes;  // one per block
  std::vector<char> m_loaded;      // one per block
  uint32_t m_slotCount = 0, m_identCount = 0;
  uint32_t m_dictCount[4] = {};
  uint64_t m_slotsAt = 0, m_identAt = 0, m_dictAt[4] = {}, m_textAt = 0, m_textSize = 0;
  bool m_damaged = false;
};

}  // namespace wexo
