#pragma once
// The query tool's cache of a pair's search rows. In name order it keeps each
// airport's name, identifier, INDEX_FILE offset and the city, state, country
// and region above it, with the identifier order and the names the filters
// match. It lives in the user's cache folder, never beside the simulator's
// files, and is trusted only while both files of the pair are the very files
// it was written from (same file, size, modification and change times), the
// pair had not changed within 2 seconds of the cache's own time, and the
// folder and the file are the user's alone (owned by the user, writable by
// nobody else, not reached through a symbolic link).
//
// A search from the cache reads only the blocks its answer needs, each
// checked against its hash as it is read, instead of reading, validating and
// ordering the whole pair: most of a search's time at the command line. A
// cache that is missing, stale, cut short or damaged anywhere a question
// reads is not used, and the pair is read as without one; a damaged one
// removes its file, for the next search that reads the pair to write it
// anew.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "index/facility_index.h"
#include "platform/mapped_file.h"
#include "platform/open_file.h"
#include "platform/own_folder.h"

namespace wexo {

// Writes the cache of `index`, opened from `simFolder` in `prefix`, to `cachePath`,
// creating its folders private to the user and replacing any older file in
// one rename, so a reader sees the old file or the new one whole. Nothing is
// written when the file there is already this pair's, when either file of the
// pair changed since it was read, or when the index has no airport order.
// True when the file at `cachePath` is this pair's cache afterwards; a cache
// that cannot be written (no room, no memory) is no error of the caller's.
// The cache is written only into a folder the user alone owns and can write,
// and never for a pair changed within 2 seconds of the cache's own time (it
// could change again unseen within its files' clock tick). When the folder or
// the file there is not the user's alone, nothing is written and
// *distrust (if given) says why; it is left empty otherwise. The write
// removes the new files of cut-off writes and caches unused for 30 days.
bool WriteSearchCache(const std::string& cachePath, const WinePrefix& prefix, const std::string& simFolder,
                      const FacilityIndex& index, std::string* distrust = nullptr);

// Removes the new file of the write in progress, if any: for a handler of
// SIGINT or SIGTERM (async-signal-safe), so that a search stopped while it
// writes its cache leaves nothing behind.
void AbandonSearchCacheWrite();

// The clock file times are kept by, now: taken before facts are read, for
// WriteFactsCache to tell files changed while they were read.
int64_t CacheClockNow();

// What facts were read from: every file read or tried (Windows paths in the
// prefix, or host paths), and the clock when the first read began. The
// facts file keeps them as the host paths they were found at, with the
// folders on their way, to be checked by one stat each.
struct FactsSource {
  std::vector<std::string> files;
  int64_t readStart = 0;
};

// Writes the facts the query tool read besides the pair of `index` (bytes
// of its own making) to `cachePath`, a file beside the search cache in the
// same private folder, with the same checks and the same safe write: trusted
// by a reader only while the pair is the one it was written from and every
// file of `source` is the very file it was (a file missing then must still
// be missing). Nothing is written when a file of `source` changed within 2
// seconds of its read's start (a change could go unseen). True when written.
bool WriteFactsCache(const std::string& cachePath, const WinePrefix& prefix, const std::string& simFolder,
                     const FacilityIndex& index, const FactsSource& source, const std::vector<uint8_t>& facts,
                     std::string* distrust = nullptr);

// Writes the airport order of `index` (AirportOrderBytes) to `cachePath`, a
// file beside the search cache in the same private folder, with the same
// checks and the same safe write, for the next open of the very same pair
// to take (KeptOrderAt) instead of sorting every airport again. Nothing is
// written when the file there already holds this pair's order, or for a
// pair that changed since it was read or within 2 seconds. True when the
// file there is this pair's afterwards.
bool WriteOrderCache(const std::string& cachePath, const WinePrefix& prefix, const std::string& simFolder,
                     const FacilityIndex& index, std::string* distrust = nullptr);

// The order kept at `cachePath` by WriteOrderCache, for OpenIndexPair: taken
// only when the file is the user's alone, whole, and was written from the
// very files the open read (the same identity as the search cache's), and
// when its numbers agree with the pair (AirportOrderFromBytes); a file that
// does not is removed, for the next write to make anew.
KeptOrder KeptOrderAt(const std::string& cachePath, const WinePrefix& prefix, const std::string& simFolder);

// For fuzzing the reader with crafted caches: rewrites `file`, a cache
// file's bytes however damaged, so that it passes every check against damage
// (its header names the pair now in `simFolder`, its sections lie where the
// header says, every hash is right), leaving what its sections hold as it is.
void SealSearchCache(std::vector<uint8_t>& file, const WinePrefix& prefix, const std::string& simFolder);

// A question the cache answers: the query tool's search by name and
// identifier prefixes and by the names of the places above an airport.
struct CachedQuery {
  // Prefix of the airport name, Windows-1252, matched by case and accent as
  // the airport search matches it; empty: any.
  std::string name;
  // Prefixes of the identifier as the airport search takes them ("KSEA
  // KBFI, KPAE"); empty: any.
  std::string id;
  // The city, state, country and region names asked for (Windows-1252);
  // null: any. An airport passes when the entry that many steps above it is
  // listed in that level's table and named so (PlacesNamed: by case and
  // accent, the names that begin with it when none equals it).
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

  // True when the file at `cachePath` is whole where it was read so far, was
  // written from the pair now in `simFolder`, and the pair had not changed
  // within 2 seconds of the cache's time. A folder or file that is not the
  // user's alone (another owner, writable by others, a symbolic link) is
  // not used, and distrust() says why.
  bool Open(const std::string& cachePath, const WinePrefix& prefix, const std::string& simFolder);
  // The same checks of a cache file already open (a memory file when
  // fuzzing); a damaged one is then not removed.
  bool Open(OpenedFile file, const WinePrefix& prefix, const std::string& simFolder);
  // Why the cache folder or file was not trusted by Open; empty when it was,
  // or when there was none.
  const std::string& distrust() const { return m_distrust; }
  // The airports in the table, for the count line.
  int32_t tableCount() const { return int32_t(m_slotCount); }

  // The rows of the search, in its order (by name, equal names in the
  // index's name order), as the places of their records in the cache. False
  // when a block the question reads is damaged: the cache is then of no use.
  bool Search(const CachedQuery& query, std::vector<uint64_t>* rows);
  // Reads and checks every block the rows need, so that printing them cannot
  // meet a damaged block halfway; false on damage. With `entries`, the
  // rows' INDEX_FILE offsets are appended to it on the way.
  bool Prepare(const std::vector<uint64_t>& rows, std::vector<uint32_t>* entries = nullptr);
  // The rows of a search (in its order, by name) ordered as a click on the
  // name heading turns them round, or as a click on the ID heading orders
  // them (equal identifiers by name). False, the rows left as they are, when
  // the pair must tell: a row without an identifier, a tie between names or
  // identifiers cut to the length the file keeps, or a damaged block.
  bool ReverseNameOrder(std::vector<uint64_t>* rows);
  bool OrderByIdent(std::vector<uint64_t>* rows, bool ascending);
  // The rows at these places of the name order (slots, ascending: the rows
  // in name order), as Search gives them. False for a place outside the
  // order or a damaged block.
  bool RowsOfSlots(const std::vector<uint32_t>& slots, std::vector<uint64_t>* rows);
  // A hint that `row` is asked for soon: its city's entry, the one of its
  // places most likely far from the rows asked before, is brought into the
  // processor's cache when its block has been read already. Rows printed
  // one after another wait on memory much less.
  void Prefetch(uint64_t row);
  static constexpr size_t kPrefetchRows = 8;
  // A row found by Search; after Prepare of it, it cannot fail. False
  // (empty cells) for a damaged block.
  bool Row(uint64_t row, CachedRow* cells);
  // The facts of a facts file (WriteFactsCache) opened here, as its writer
  // gave them: null when it holds none, when a file they were read from is
  // not the very file it was (gone, replaced, another size or time; or there
  // now where it was missing), or when a block is damaged.
  const uint8_t* Facts(uint64_t* size);
  // The airport order of an order file (WriteOrderCache) opened here, for
  // the pair of these files as they were read: false when the file was
  // written from other files or its numbers do not agree with the pair.
  bool Order(const MappedFile* indexFile, const MappedFile* strIndex, const std::vector<uint64_t>& airportsByOffset,
             AirportOrder* order);
  // The blocks of the file read and checked so far, and all of them: what
  // a question costs in reads.
  uint64_t blocksRead() const { return m_blocksRead; }
  uint64_t blockCount() const { return m_blockCount; }

  // The sections of the file, in the order they lie.
  enum Section : int {
    kSlotIndex,      // per place in the name order: where its record lies
    kIdentOrder,     // the places of the airports with an identifier, by it
    kCities,         // the entries above the airports, one level each: how
    kStates,         //   many, where each lies by folded name, then each
    kCountries,      //   entry: where its group starts in the level's
    kRegions,        //   groups, its size, whether the level's table lists
                     //   it, its name
    kRecords,        // per place in the name order: the row, once
    kCityGroups,     // per level, the airports place by place, by name in
    kStateGroups,    //   each place: where each one's record lies
    kCountryGroups,  //
    kRegionGroups,   //
    kFoldedNames,    // places in the name order of the names that fold
                     //   beyond A-Z, by folded name (FoldedNameSlotsAmong)
    kFactsFiles,     // a facts file's: the files its facts were read from,
    kFacts,          //   as they were, and the facts (empty in a search cache)
    kOrder,          // an order file's: the airport order (AirportOrderBytes)
    kSectionCount
  };

 private:
  struct Record;
  // Marks the cache as of no more use and removes its file.
  void Damaged();
  // The bytes at `offset` in the file, `length` of them one after another,
  // read and checked block by block as first asked for; null on damage.
  const uint8_t* Bytes(uint64_t offset, uint64_t length);
  // Room for `bytes`, never given back before the cache is closed.
  uint8_t* Room(uint64_t bytes);
  // Reads and checks the blocks not read yet of those listed, runs of them
  // one after another in one read each; false on damage or no memory.
  bool ReadBlocks(std::vector<uint64_t> blocks);
  // The block's checked copy, read and checked when first asked for; null
  // on damage.
  uint8_t* Block(uint64_t block);
  uint32_t U32(Section section, uint64_t index);
  const char* TextIn(uint64_t at, Section section);
  // A section's bytes whole, its blocks read in runs, one read each; null
  // on damage.
  const uint8_t* WholeSection(Section s);
  const uint8_t* RecordHead(uint64_t at);
  const char* RecordName(uint64_t at);
  bool ReadRecord(uint64_t at, Record* record);
  bool PlacesOf(Record* record);
  const char* LevelName(int level, uint32_t at, uint32_t* groupFirst, uint32_t* groupCount, bool* listed,
                        uint32_t* up = nullptr);
  uint64_t GroupRecord(int level, uint64_t index);
  bool MatchLevel(int level, const std::string& name, std::vector<uint32_t>* matches);
  uint64_t SectionEnd(Section s) const { return m_at[s] + m_size[s]; }

  OpenedFile m_file;
  OwnFolder m_folder;
  std::string m_name;  // the file's name in m_folder; empty for a file opened elsewhere
  std::string m_distrust;
  // Memory the blocks are read into, in turn.
  struct Chunk {
    void* mapped;
    size_t mappedSize;
    uint8_t* at;  // aligned to a huge page
    uint64_t size;
  };
  static constexpr uint64_t kChunkBytes = uint64_t(16) << 20;
  // Each block's slot holds the block and, once a read runs on past its
  // end, this much of the next block: texts across two blocks are read in
  // place. The longest text the file holds is shorter.
  static constexpr uint64_t kSpillBytes = 512;
  std::vector<Chunk> m_chunks;
  uint64_t m_used = 0;  // of the last chunk
  bool m_open = false;
  uint64_t m_bodySize = 0;  // the file past its header
  // One of each per block, in the room the blocks are read into.
  uint64_t m_blockCount = 0;
  uint64_t* m_hashes = nullptr;
  uint8_t** m_blocks = nullptr;  // its slot, null until read
  char* m_spilled = nullptr;     // whether its slot holds the next block's start
  uint32_t m_slotCount = 0, m_identCount = 0, m_foldedCount = 0;
  uint64_t m_at[kSectionCount] = {}, m_size[kSectionCount] = {};
  std::array<FileInformation, 2> m_pair{};  // the pair's files as the file was written from them
  uint64_t m_blocksRead = 0;
  bool m_damaged = false;
};

}  // namespace wexo
