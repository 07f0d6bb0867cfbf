#include "index/search_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <span>

#include "index/airport_order.h"
#include "index/airport_search.h"
#include "index/folded_names.h"
#include "index/index_layout.h"
#include "index/place_names.h"
#include "index/prefix_range.h"
#include "platform/bulk_memory.h"
#include "platform/replace_file.h"

namespace wexo {
namespace {

// The file: a header of kHeaderBytes, the body (the sections of
// SearchCache::Section, one after another), then one hash per block of the
// body. Every number is little-endian.
//
// Header fields, by offset: 0 magic, 8 version, 16 the hash of the blocks'
// hashes, 24 each section's size (u64), then the pair's two files as they
// were read (size, modification and change times, device and file number:
// 5 x u64 each), the folder's length (u32) and its bytes; the header's own
// hash in its last eight bytes. Where each section lies and how many
// airports and blocks there are follow from the sizes.
//
// A row's record: its INDEX_FILE offset, where its city lies in kCities
// (2 x u32), then its name and identifier, each ending in a zero. The rows
// are kept once, in name order; a question about a place reads its group of
// the level's groups section (where the records of its airports lie, by
// name) and those records alone.
//
// A level's section: the number of its entries (u32), where each lies in
// the section in the order of their names folded by case and accent (u32
// each), so that a typed name is found by halving; then the entries: the
// first place and the size of its group in the level's groups section (2 x
// u32), whether the level's table lists it (one byte), where the entry
// above it lies in the next level's section (u32; 0 for a region), its name
// ending in a zero. The entries lie under the entries above them in turn
// (a state's cities together), so that the rows of one place find the
// names of the places above them in few blocks.
//
// An order file (WriteOrderCache) has the same header and only the last
// section, the order's numbers.
//
// A facts file (WriteFactsCache) has the same header and only the two
// sections before that: the files its facts were read from and the folders on their
// way (FactsDependencies), their number (u32) then each one as it was (the five u64 of a pair's file; all 0 for a file
// that was missing), whether it was there (one byte), the length of its path (u32) and its bytes, a host path; then the
// facts, as their writer made them.
constexpr char kMagic[8] = {'W', 'X', 'S', 'R', 'C', 'H', '\0', '\x07'};
constexpr uint32_t kVersion = 7;
constexpr uint64_t kHeaderBytes = 4096;
constexpr uint64_t kBlockBytes = 4096;
constexpr uint64_t kSizesAt = 24;
constexpr int kSections = SearchCache::kSectionCount;
constexpr uint64_t kPairAt = kSizesAt + 8 * kSections;
constexpr uint64_t kFileVersionBytes = 5 * 8;
constexpr uint64_t kFolderAt = kPairAt + 2 * kFileVersionBytes;
constexpr uint64_t kMaxFolderBytes = kHeaderBytes - 8 - kFolderAt - 4;
constexpr uint64_t kRecordHead = 8;
constexpr uint64_t kLevelHead = 13;
// The largest cache read: 1,000,000 airports take about 100 MB.
constexpr uint64_t kMaxCacheBytes = 1ull << 30;
// The tables that list the entries one to four steps above an airport.
constexpr IndexTable kLevelTables[4] = {IndexTable::City, IndexTable::State, IndexTable::Country, IndexTable::Region};

SearchCache::Section GroupsOf(int level) { return SearchCache::Section(SearchCache::kCityGroups + level); }
SearchCache::Section LevelSection(int level) { return SearchCache::Section(SearchCache::kCities + level); }

uint64_t ReadU64(const uint8_t* p) { return uint64_t(ReadU32(p)) | uint64_t(ReadU32(p + 4)) << 32; }

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutU64(uint8_t* p, uint64_t v) {
  PutU32(p, uint32_t(v));
  PutU32(p + 4, uint32_t(v >> 32));
}
// A section as it is made: bulk memory, its bytes unset until written.
using Bytes = BulkVector<uint8_t>;

void AppendU32(Bytes& out, uint32_t v) {
  out.resize(out.size() + 4);
  PutU32(out.data() + out.size() - 4, v);
}

// The fields of a file's record SameFileVersion compares.
void PutFileVersion(uint8_t* p, const FileInformation& f) {
  PutU64(p, uint64_t(f.fileSizeHigh) << 32 | f.fileSizeLow);
  PutU64(p + 8, uint64_t(f.lastWriteTime));
  PutU64(p + 16, uint64_t(f.creationTime));
  PutU64(p + 24, f.volumeSerialNumber);
  PutU64(p + 32, uint64_t(f.fileIndexHigh) << 32 | f.fileIndexLow);
}
FileInformation ReadFileVersion(const uint8_t* p) {
  FileInformation f{};
  const uint64_t size = ReadU64(p), index = ReadU64(p + 32);
  f.fileSizeHigh = uint32_t(size >> 32);
  f.fileSizeLow = uint32_t(size);
  f.lastWriteTime = int64_t(ReadU64(p + 8));
  f.creationTime = int64_t(ReadU64(p + 16));
  f.volumeSerialNumber = uint32_t(ReadU64(p + 24));
  f.fileIndexHigh = uint32_t(index >> 32);
  f.fileIndexLow = uint32_t(index);
  return f;
}

// The two files of a pair: INDEX_FILE, STR_INDEX.
using PairVersion = std::array<FileInformation, 2>;

bool SamePair(const PairVersion& a, const PairVersion& b) {
  return SameFileVersion(a[0], b[0]) && SameFileVersion(a[1], b[1]);
}

struct Header {
  uint64_t size[kSections] = {};
  uint64_t hashesHash = 0;
  PairVersion pair{};
  std::string folder;

  uint64_t at(int section) const {
    uint64_t at = kHeaderBytes;
    for (int s = 0; s < section; ++s) at += size[s];
    return at;
  }
  uint64_t hashesAt() const { return at(kSections); }
  uint64_t blockCount() const { return (hashesAt() - kHeaderBytes + kBlockBytes - 1) / kBlockBytes; }
  uint32_t slotCount() const { return uint32_t(size[SearchCache::kSlotIndex] / 4); }
  uint32_t identCount() const { return uint32_t(size[SearchCache::kIdentOrder] / 4); }
};

// Sizes a writer gives: whole numbers where a section holds numbers, every
// airport once in each level's groups, no more identifiers than airports.
bool SizesAgree(const Header& h) {
  for (uint64_t size : h.size)
    if (size > kMaxCacheBytes) return false;
  const uint64_t slots = h.size[SearchCache::kSlotIndex], idents = h.size[SearchCache::kIdentOrder];
  const uint64_t folded = h.size[SearchCache::kFoldedNames];
  for (int k = 0; k < 4; ++k)
    if (h.size[GroupsOf(k)] != slots) return false;
  return slots % 4 == 0 && idents % 4 == 0 && idents <= slots && folded % 4 == 0 && folded <= slots &&
         slots / 4 <= UINT32_MAX;
}

void PutHeader(uint8_t* b, const Header& h) {
  std::memset(b, 0, kHeaderBytes);
  std::memcpy(b, kMagic, sizeof kMagic);
  PutU32(b + 8, kVersion);
  PutU64(b + 16, h.hashesHash);
  for (int s = 0; s < kSections; ++s) PutU64(b + kSizesAt + 8 * s, h.size[s]);
  for (size_t f = 0; f < 2; ++f) PutFileVersion(b + kPairAt + kFileVersionBytes * f, h.pair[f]);
  PutU32(b + kFolderAt, uint32_t(h.folder.size()));
  std::memcpy(b + kFolderAt + 4, h.folder.data(), h.folder.size());
  PutU64(b + kHeaderBytes - 8, XXH3_64bits(b, kHeaderBytes - 8));
}

// Reads and checks the header of an open cache file: ours, whole, and with
// sections and hashes that fill the file exactly.
bool ReadHeader(const OpenedFile& file, Header* h) {
  uint8_t b[kHeaderBytes];
  if (file.size() < kHeaderBytes || !ReadFileBytes(file.fd.get(), 0, kHeaderBytes, b)) return false;
  if (std::memcmp(b, kMagic, sizeof kMagic) != 0 || ReadU32(b + 8) != kVersion) return false;
  if (XXH3_64bits(b, kHeaderBytes - 8) != ReadU64(b + kHeaderBytes - 8)) return false;
  h->hashesHash = ReadU64(b + 16);
  for (int s = 0; s < kSections; ++s) h->size[s] = ReadU64(b + kSizesAt + 8 * s);
  for (size_t f = 0; f < 2; ++f) h->pair[f] = ReadFileVersion(b + kPairAt + kFileVersionBytes * f);
  const uint32_t folderLength = ReadU32(b + kFolderAt);
  if (folderLength > kMaxFolderBytes) return false;
  h->folder.assign(reinterpret_cast<const char*>(b + kFolderAt + 4), folderLength);
  return SizesAgree(*h) && h->hashesAt() + 8 * h->blockCount() == file.size();
}

// The hash of each kBlockBytes of the pieces taken one after another (the
// last block may be shorter), eight bytes each.
std::vector<uint8_t> BlockHashes(const std::vector<std::span<const uint8_t>>& pieces) {
  uint64_t total = 0;
  for (const auto& piece : pieces) total += piece.size();
  std::vector<uint8_t> hashes(8 * ((total + kBlockBytes - 1) / kBlockBytes));
  XXH3_state_t* state = XXH3_createState();
  if (!state) return {};
  XXH3_64bits_reset(state);
  uint64_t inBlock = 0, block = 0;
  for (const auto& piece : pieces) {
    for (size_t at = 0; at < piece.size();) {
      const size_t take = size_t(std::min<uint64_t>(kBlockBytes - inBlock, piece.size() - at));
      XXH3_64bits_update(state, piece.data() + at, take);
      at += take;
      inBlock += take;
      if (inBlock == kBlockBytes) {
        PutU64(hashes.data() + 8 * block++, XXH3_64bits_digest(state));
        XXH3_64bits_reset(state);
        inBlock = 0;
      }
    }
  }
  if (inBlock > 0) PutU64(hashes.data() + 8 * block, XXH3_64bits_digest(state));
  XXH3_freeState(state);
  return hashes;
}

// The two files of the pair in `simFolder` as they are now; false when
// either is not there to stat.
bool CurrentPair(const WinePrefix& prefix, const std::string& simFolder, PairVersion* pair) {
  return FileInformationAt(prefix, IndexFilePath(simFolder), &(*pair)[0]) &&
         FileInformationAt(prefix, StrIndexPath(simFolder), &(*pair)[1]);
}

// 100-nanosecond units since 1601, as FileInformation counts file times.
int64_t Ticks(const struct timespec& ts) {
  constexpr int64_t kEpochDiff = 11644473600LL;
  return (int64_t(ts.tv_sec) + kEpochDiff) * 10000000LL + ts.tv_nsec / 100;
}

// Git's rule for racy files: a file whose times lie within this much of the
// cache's own time may still change within the same tick of its clock (a
// second on some filesystems) and keep its size, times and file number, so
// that nothing tells the change. Such a pair gets no cache, and a cache of
// one is not used.
constexpr int64_t kRacyTicks = 2 * 10000000LL;

bool ChangedNear(const PairVersion& pair, int64_t cacheTime) {
  for (const FileInformation& f : pair)
    if (std::max(f.lastWriteTime, f.creationTime) >= cacheTime - kRacyTicks) return true;
  return false;
}

// The cache's own time: when its file was last written.
int64_t CacheTime(const struct stat& st) { return Ticks(st.st_mtim); }

// The cache file's folder and name within it.
std::pair<std::string, std::string> SplitCachePath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// An opened cache file, whole in its header and written from the pair
// `pair` in `simFolder`, not changed near the cache's own time.
bool IsCurrent(const OpenedFile& file, const std::string& simFolder, const PairVersion& pair, Header* h) {
  return ReadHeader(file, h) && h->folder == simFolder && SamePair(h->pair, pair) &&
         !ChangedNear(h->pair, CacheTime(file.st));
}

constexpr int64_t kUnusedTicks = 30ll * 24 * 3600 * 10000000LL;
constexpr int64_t kDayTicks = 24ll * 3600 * 10000000LL;

int64_t NowTicks() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Ticks(now);
}

bool EndsWith(const std::string& text, const char* end) {
  const size_t n = std::strlen(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Removes from the cache folder the new files of writes that were cut off
// (no writer holds their lock any more, however young they are) and, with
// `unused`, the caches no search has used for 30 days: those of simulators
// and prefixes that are gone.
void Sweep(const OwnFolder& folder, bool unused) {
  SweepAbandonedReplacements(folder.fd(), ".cache");
  if (!unused) return;
  const int fd = ::dup(folder.fd());
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  ::rewinddir(dir);
  const int64_t now = NowTicks();
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
  ::closedir(dir);
  for (const std::string& name : names) {
    if (!EndsWith(name, ".cache")) continue;
    struct stat st;
    if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (std::max(Ticks(st.st_atim), Ticks(st.st_mtim)) < now - kUnusedTicks) folder.RemoveIfSame(name, st);
  }
}

// Writes all of `bytes` at `at` in the file open as `fd`.
bool WriteAllAt(int fd, const uint8_t* bytes, size_t size, uint64_t at) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd, bytes + done, size - done, off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Makes a new file in `folder` by `fill` (given its descriptor) and renames
// it over `name`. Nothing is left when `fill` fails (or throws) or when the
// pair turns out to have changed near the new file's time.
template <class Fill>
bool ReplaceFileBy(const OwnFolder& folder, const std::string& name, const PairVersion& pair, Fill fill) {
  // A stop of the query tool removes the new file (AbandonSearchCacheWrite).
  Replacement file;
  if (!file.Begin(folder.fd(), name, Replacement::kFile, true)) return false;
  struct stat st;
  const bool ok = fill(file.fd()) && ::fstat(file.fd(), &st) == 0 && !ChangedNear(pair, CacheTime(st));
  return ok && file.Commit();
}

// Writes the pieces, one after another, to a new file in `folder` and
// renames it over `name`, as ReplaceFileBy.
bool ReplaceFile(const OwnFolder& folder, const std::string& name, const PairVersion& pair,
                 const std::vector<std::span<const uint8_t>>& pieces) {
  return ReplaceFileBy(folder, name, pair, [&](int fd) {
    uint64_t at = 0;
    for (const std::span<const uint8_t>& bytes : pieces) {
      if (!WriteAllAt(fd, bytes.data(), bytes.size(), at)) return false;
      at += bytes.size();
    }
    return true;
  });
}

// Writes a file of the header `h` and these sections alone (in the order
// the sections lie), then their blocks' hashes, as ReplaceFile.
bool ReplaceWithSections(const OwnFolder& folder, const std::string& name, Header h,
                         const std::vector<std::pair<SearchCache::Section, std::span<const uint8_t>>>& sections) {
  std::vector<std::span<const uint8_t>> body;
  for (const auto& [section, bytes] : sections) {
    h.size[section] = bytes.size();
    body.push_back(bytes);
  }
  const std::vector<uint8_t> hashes = BlockHashes(body);
  h.hashesHash = XXH3_64bits(hashes.data(), hashes.size());
  std::vector<uint8_t> head(kHeaderBytes);
  PutHeader(head.data(), h);
  body.insert(body.begin(), head);
  body.push_back(hashes);
  return ReplaceFile(folder, name, h.pair, body);
}

// The body of a cache file, written piece by piece at each piece's place as
// soon as the piece is made, in whatever order, each byte once: the memory
// of a section is used again for the next one instead of the whole file
// being held at once (at a million airports, fresh memory costs more than
// the work that fills it). Each block's hash is taken as the block's last
// byte is written, from the piece in hand; a block split between pieces is
// gathered from copies of its parts.
class BodyWriter {
 public:
  explicit BodyWriter(int fd) : m_fd(fd) {}

  bool Write(uint64_t at, const uint8_t* bytes, size_t size) {
    if (!WriteAllAt(m_fd, bytes, size, kHeaderBytes + at)) return false;
    for (uint64_t pos = at; pos < at + size;) {
      const uint64_t block = pos / kBlockBytes, start = block * kBlockBytes;
      const uint64_t end = std::min<uint64_t>(at + size, start + kBlockBytes);
      if (block >= m_hashes.size()) m_hashes.resize(block + 1);
      if (pos == start && end == start + kBlockBytes) {
        Hash(block, bytes + (pos - at), kBlockBytes);
      } else {
        Split& split = m_split[block];
        std::memcpy(split.bytes.data() + (pos - start), bytes + (pos - at), size_t(end - pos));
        split.filled += end - pos;
        if (split.filled == kBlockBytes) {
          Hash(block, split.bytes.data(), kBlockBytes);
          m_split.erase(block);
        }
      }
      pos = end;
    }
    return true;
  }

  // The hashes of the blocks of a body `size` bytes long, eight bytes each,
  // as BlockHashes gives them; false when a byte of it was not written.
  bool Hashes(uint64_t size, std::vector<uint8_t>* out) {
    const uint64_t blocks = (size + kBlockBytes - 1) / kBlockBytes;
    if (size % kBlockBytes != 0) {
      // The last block is shorter: hashed as far as it goes.
      const uint64_t last = blocks - 1;
      const auto split = m_split.find(last);
      if (split == m_split.end() || split->second.filled != size - last * kBlockBytes) return false;
      m_hashes.resize(std::max<uint64_t>(m_hashes.size(), blocks));
      Hash(last, split->second.bytes.data(), size_t(split->second.filled));
      m_split.erase(split);
    }
    if (m_hashed != blocks || m_hashes.size() != blocks || !m_split.empty()) return false;
    out->resize(8 * blocks);
    for (uint64_t b = 0; b < blocks; ++b) PutU64(out->data() + 8 * b, m_hashes[b]);
    return true;
  }

 private:
  struct Split {
    std::array<uint8_t, kBlockBytes> bytes;
    uint64_t filled = 0;
  };
  void Hash(uint64_t block, const uint8_t* bytes, size_t size) {
    m_hashes[block] = XXH3_64bits(bytes, size);
    ++m_hashed;
  }
  int m_fd;
  std::vector<uint64_t> m_hashes;
  uint64_t m_hashed = 0;
  std::map<uint64_t, Split> m_split;
};

// The entries one level above the airports of the name order: each once,
// ascending, which of them each city lies under, and where each one's
// group of airports starts in the level's groups section.
struct Level {
  std::vector<uint32_t> entries;
  std::vector<uint32_t> ofCity;  // index into entries, by the order's city number
  std::vector<uint32_t> up;      // index into the next level's entries
  std::vector<uint32_t> at;      // where each entry lies in the level's section
  std::vector<uint32_t> rank;    // each entry's place in the section
  std::vector<uint32_t> first;   // where each entry's group starts; the end last
};

// Replaces each value of `of` by its place among the distinct values, which
// go ascending into `entries`: one sort of the values with their places,
// then one pass.
void NumberDistinct(std::vector<uint32_t>& of, std::vector<uint32_t>* entries) {
  BulkVector<uint64_t> keyed(of.size());
  for (size_t i = 0; i < of.size(); ++i) keyed[i] = uint64_t(of[i]) << 32 | i;
  std::sort(keyed.begin(), keyed.end());
  entries->clear();
  for (const uint64_t k : keyed) {
    const uint32_t value = uint32_t(k >> 32);
    if (entries->empty() || entries->back() != value) entries->push_back(value);
    of[uint32_t(k)] = uint32_t(entries->size() - 1);
  }
}

// Builds the cache of `index`, whose pair `h` names, and writes it as
// `name` in `folder`.
bool WriteCache(const OwnFolder& folder, const std::string& name, const FacilityIndex& index, Header h) {
  constexpr uint32_t kAhead = 64;
  const MappedFile* idx = index.indexFile.get();
  const MappedFile* str = index.strIndex.get();
  const AirportOrder& order = index.order();
  const std::vector<uint32_t>& byName = order.byName();
  const uint32_t n = uint32_t(byName.size());
  const size_t cityCount = order.cities().size();
  // Each level's entries, and the entry of each city at each level: the
  // airports' own entries follow from their cities, with no table the size
  // of the airports per level.
  std::vector<uint32_t> airportsInCity(cityCount, 0);
  for (uint32_t i = 0; i < n; ++i) ++airportsInCity[order.CityNumberAt(i)];
  Level levels[4];
  for (int k = 0; k < 4; ++k) {
    Level& level = levels[k];
    if (k == 0) {
      // The cities as the order numbers them.
      level.entries = order.cities();
      level.ofCity.resize(cityCount);
      for (size_t c = 0; c < cityCount; ++c) level.ofCity[c] = uint32_t(c);
    } else {
      // The entry above each entry of the level below, then each city's
      // through its own.
      Level& below = levels[k - 1];
      std::vector<uint32_t> parent(below.entries.size());
      for (size_t d = 0; d < parent.size(); ++d) parent[d] = EntryParent(idx, below.entries[d]);
      NumberDistinct(parent, &level.entries);
      level.ofCity.resize(cityCount);
      for (size_t c = 0; c < cityCount; ++c) level.ofCity[c] = parent[below.ofCity[c]];
      below.up = std::move(parent);
    }
    level.first.assign(level.entries.size() + 1, 0);
    for (size_t c = 0; c < cityCount; ++c) level.first[level.ofCity[c] + 1] += airportsInCity[c];
    for (size_t d = 1; d < level.first.size(); ++d) level.first[d] += level.first[d - 1];
  }

  // The levels' sections are small: made first, for the records to name
  // where their cities lie.
  Bytes levelSections[4];
  // From the regions down, for each entry to know where the one above it lies.
  for (int k = 3; k >= 0; --k) {
    const int32_t count = TableCount(str, kLevelTables[k]);
    const uint8_t* table = count > 0 ? TableStart(str, kLevelTables[k]) : nullptr;
    std::vector<uint32_t> listed;
    for (int32_t i = 0; table && i < count; ++i) listed.push_back(TableElement(table, i));
    std::sort(listed.begin(), listed.end());
    Level& level = levels[k];
    const size_t m = level.entries.size();
    // The entries by folded name (equal ones by offset), for a typed name
    // to be found by halving.
    std::vector<std::string_view> shown(m);
    std::vector<std::string> folded(m);
    uint64_t textBytes = 0;
    for (size_t d = 0; d < m; ++d) {
      shown[d] = ShownName(EntryName(idx, level.entries[d]));
      folded[d] = SearchFoldText(shown[d]);
      textBytes += shown[d].size() + 1;
    }
    std::vector<uint32_t> byFolded(m);
    for (size_t d = 0; d < m; ++d) byFolded[d] = uint32_t(d);
    std::sort(byFolded.begin(), byFolded.end(), [&](uint32_t a, uint32_t b) {
      const int c = folded[a].compare(folded[b]);
      return c != 0 ? c < 0 : a < b;
    });
    // Laid out under the entries above, by name under each.
    const Level* above = k < 3 ? &levels[k + 1] : nullptr;
    std::vector<uint32_t> layout = byFolded;
    if (above) {
      std::vector<uint32_t> aboveRank(m);
      for (size_t d = 0; d < m; ++d) aboveRank[d] = above->rank[level.up[d]];
      std::stable_sort(layout.begin(), layout.end(),
                       [&](uint32_t a, uint32_t b) { return aboveRank[a] < aboveRank[b]; });
    }
    Bytes& out = levelSections[k];
    out.resize(4 + 4 * m + kLevelHead * m + textBytes);
    PutU32(out.data(), uint32_t(m));
    level.at.resize(m);
    level.rank.resize(m);
    uint8_t* entry = out.data() + 4 + 4 * m;
    for (size_t r = 0; r < m; ++r) {
      const uint32_t d = layout[r];
      level.rank[d] = uint32_t(r);
      level.at[d] = uint32_t(entry - out.data());
      PutU32(entry, level.first[d]);
      PutU32(entry + 4, level.first[d + 1] - level.first[d]);
      entry[8] = std::binary_search(listed.begin(), listed.end(), level.entries[d]) ? 1 : 0;
      PutU32(entry + 9, above ? above->at[level.up[d]] : 0);
      std::memcpy(entry + kLevelHead, shown[d].data(), shown[d].size());
      entry[kLevelHead + shown[d].size()] = 0;
      entry += kLevelHead + shown[d].size() + 1;
    }
    for (size_t r = 0; r < m; ++r) PutU32(out.data() + 4 * r + 4, level.at[byFolded[r]]);
    // The places in it are 32-bit.
    if (out.size() > UINT32_MAX) return false;
  }

  // Where each section lies in the body. The records' size is known once
  // they are made; the sections after them are placed then.
  uint64_t at[kSections] = {};
  h.size[SearchCache::kSlotIndex] = 4ull * n;
  h.size[SearchCache::kIdentOrder] = 4ull * order.identCount();
  for (int k = 0; k < 4; ++k) h.size[LevelSection(k)] = levelSections[k].size();
  for (int s = 1; s <= SearchCache::kRecords; ++s) at[s] = at[s - 1] + h.size[s - 1];

  return ReplaceFileBy(folder, name, h.pair, [&](int fd) {
    BodyWriter body(fd);
    for (int k = 0; k < 4; ++k) {
      if (!body.Write(at[LevelSection(k)], levelSections[k].data(), levelSections[k].size())) return false;
      levelSections[k] = Bytes();
    }
    // The rows once, in name order, made and written a piece at a time
    // through one buffer; the slot index keeps where each one lies.
    Bytes slotIndex(4ull * n);
    constexpr size_t kPieceBytes = size_t(1) << 20;
    constexpr size_t kLongestRecord = kRecordHead + 2 * (kMaxNameBytes + 1);
    Bytes piece(kPieceBytes + kLongestRecord);
    uint64_t recordsSize = 0;
    size_t used = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t airport = byName[i];
      // The airport's entry from its head, where its identifier's place
      // lies, through the first bytes of its name: the head and the name
      // are on different cache lines for half the entries.
      if (i + kAhead < n) {
        const uint8_t* ahead = EntryAt(idx, byName[i + kAhead]);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + 64);
      }
      // The identifier is an entry of its own, found once the airport is in:
      // its text, not its head.
      if (i + kAhead / 2 < n) {
        const uint32_t identEntry = EntryIdent(idx, byName[i + kAhead / 2]);
        if (identEntry != 0) __builtin_prefetch(EntryName(idx, identEntry));
      }
      PutU32(slotIndex.data() + 4ull * i, uint32_t(recordsSize + used));
      const std::string_view name = ShownName(EntryName(idx, airport));
      const std::string_view ident = ShownName(AirportIdentText(idx, airport));
      uint8_t* record = piece.data() + used;
      PutU32(record, airport);
      PutU32(record + 4, levels[0].at[order.CityNumberAt(i)]);
      uint8_t* text = record + kRecordHead;
      std::memcpy(text, name.data(), name.size());
      text[name.size()] = 0;
      text += name.size() + 1;
      std::memcpy(text, ident.data(), ident.size());
      text[ident.size()] = 0;
      used = size_t(text + ident.size() + 1 - piece.data());
      // The places in the file are 32-bit.
      if (recordsSize + used > UINT32_MAX) return false;
      if (used >= kPieceBytes || i + 1 == n) {
        if (!body.Write(at[SearchCache::kRecords] + recordsSize, piece.data(), used)) return false;
        recordsSize += used;
        used = 0;
      }
    }
    piece = Bytes();
    h.size[SearchCache::kRecords] = recordsSize;
    for (int k = 0; k < 4; ++k) h.size[GroupsOf(k)] = 4ull * n;
    h.size[SearchCache::kFoldedNames] = 4ull * order.foldedNames().size();
    for (int s = SearchCache::kRecords + 1; s < kSections; ++s) at[s] = at[s - 1] + h.size[s - 1];
    if (!body.Write(at[SearchCache::kSlotIndex], slotIndex.data(), slotIndex.size())) return false;

    // Each level's airports place by place, by name in each (a stable
    // counting sort of the name order), made in turn in one buffer.
    Bytes scratch(4ull * n);
    for (int k = 0; k < 4; ++k) {
      const Level& level = levels[k];
      std::vector<uint32_t> next(level.first.begin(), level.first.end() - 1);
      for (uint32_t i = 0; i < n; ++i)
        std::memcpy(scratch.data() + 4ull * next[level.ofCity[order.CityNumberAt(i)]]++, slotIndex.data() + 4ull * i,
                    4);
      if (!body.Write(at[GroupsOf(k)], scratch.data(), scratch.size())) return false;
    }
    // The place in the name order of each airport in the identifier order,
    // through each airport's rank among the airports by offset; the slot
    // index, written, holds the places by rank.
    if (n > 0) {
      const AirportRanks rankOf(order);
      for (uint32_t i = 0; i < n; ++i) PutU32(slotIndex.data() + 4ull * rankOf(byName[i]), i);
      for (size_t i = 0; i < order.identCount(); ++i)
        std::memcpy(scratch.data() + 4 * i, slotIndex.data() + 4ull * rankOf(order.IdentOrderAirport(i)), 4);
      if (!body.Write(at[SearchCache::kIdentOrder], scratch.data(), 4 * order.identCount())) return false;
    }
    slotIndex = Bytes();
    scratch = Bytes();
    Bytes foldedNames;
    for (uint32_t slot : order.foldedNames()) AppendU32(foldedNames, slot);
    if (!body.Write(at[SearchCache::kFoldedNames], foldedNames.data(), foldedNames.size())) return false;

    const uint64_t bodySize = at[kSections - 1] + h.size[kSections - 1];
    std::vector<uint8_t> hashes;
    if (!body.Hashes(bodySize, &hashes) || !WriteAllAt(fd, hashes.data(), hashes.size(), kHeaderBytes + bodySize))
      return false;
    h.hashesHash = XXH3_64bits(hashes.data(), hashes.size());
    std::vector<uint8_t> head(kHeaderBytes);
    PutHeader(head.data(), h);
    return WriteAllAt(fd, head.data(), head.size(), 0);
  });
}

}  // namespace

namespace {

// The header of a file kept for the pair of `index`, opened from
// `simFolder`; none for a pair not read from its files: only those have an
// identity to key the file by.
std::optional<Header> PairHeader(const FacilityIndex& index, const std::string& simFolder) {
  if (!index.isOpen() || simFolder.size() > kMaxFolderBytes) return std::nullopt;
  const MappedFile* idx = index.indexFile.get();
  const MappedFile* str = index.strIndex.get();
  if (!MappedFileReadFromDisk(idx) || !MappedFileReadFromDisk(str)) return std::nullopt;
  Header h;
  h.pair = {idx->info, str->info};
  h.folder = simFolder;
  return h;
}

// True when a file written now may vouch for the pair `h` names: a pair
// changed this recently would get a file no search may use, and what was
// read must still be what the files hold, or the file would vouch for bytes
// nobody checked.
bool PairSettledAsRead(const WinePrefix& prefix, const FacilityIndex& index, const Header& h) {
  return !ChangedNear(h.pair, NowTicks()) && !MappedFileChangedOnDisk(prefix, index.indexFile.get()) &&
         !MappedFileChangedOnDisk(prefix, index.strIndex.get());
}

// A cache is an aid: memory running out while one is made is no error, and
// nothing is written.
template <class Write>
bool WriteAsAnAid(Write write) {
  try {
    return write();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// Writes the file of the pair of `index` at `cachePath` by `write(folder,
// name, header)`, unless the file there is already this pair's: in the
// user's private folder (made when missing), only while the folder and file
// are the user's alone (else *distrust says why), and only for a pair
// settled and still as read. With `sweep`, the folder's abandoned and
// unused files are removed first.
template <class Write>
bool WritePairFile(const std::string& cachePath, const WinePrefix& prefix, const std::string& simFolder,
                   const FacilityIndex& index, bool sweep, std::string* distrust, Write write) {
  if (distrust) distrust->clear();
  if (cachePath.empty()) return false;
  std::optional<Header> pair = PairHeader(index, simFolder);
  if (!pair) return false;
  const auto split = SplitCachePath(cachePath);
  const std::string& folderPath = split.first;
  const std::string& name = split.second;
  if (name.empty()) return false;
  OwnFolder folder;
  std::string why;
  if (!folder.Open(folderPath, true, &why)) {
    if (distrust) *distrust = why;
    return false;
  }
  if (sweep) Sweep(folder, true);
  {
    OpenedFile existing;
    Header old;
    if (folder.OpenFile(name, kMaxCacheBytes, &existing, &why) && IsCurrent(existing, simFolder, pair->pair, &old))
      return true;
    if (!why.empty()) {
      if (distrust) *distrust = why;
      return false;
    }
  }
  if (!PairSettledAsRead(prefix, index, *pair)) return false;
  return WriteAsAnAid([&] { return write(folder, name, *pair); });
}

}  // namespace

bool WriteSearchCache(const std::string& cachePath, const WinePrefix& prefix, const std::string& simFolder,
                      const FacilityIndex& index, std::string* distrust) {
  const int32_t tableCount = AirportCount(index.strIndex.get());
  if (tableCount < 0 || index.order().size() != size_t(tableCount)) {
    if (distrust) distrust->clear();
    return false;
  }
  return WritePairFile(cachePath, prefix, simFolder, index, true, distrust,
                       [&](const OwnFolder& folder, const std::string& name, const Header& h) {
                         return WriteCache(folder, name, index, h);
                       });
}

int64_t CacheClockNow() { return NowTicks(); }

namespace {

// The host paths a facts file keeps for the files its facts were read
// from: each file's, and each folder on its way down from the simulator's
// folder (that folder included; only the file's own folder for one
// elsewhere). A file's Windows path is looked up by letter case, so a name
// added beside one of them could make it name another file: such a change
// moves that folder's times. A missing file or folder is kept as missing.
std::vector<std::string> FactsDependencies(const WinePrefix& prefix, const std::string& simFolder,
                                           const std::vector<std::string>& files) {
  std::string sim = HostPath(prefix, simFolder);
  while (sim.size() > 1 && sim.back() == '/') sim.pop_back();
  std::vector<std::string> out;
  for (const std::string& path : files) {
    const std::string host = HostPath(prefix, path);
    if (host.empty()) continue;  // a name no file has: never opened
    out.push_back(host);
    const bool under =
        !sim.empty() && host.size() > sim.size() && host.compare(0, sim.size(), sim) == 0 && host[sim.size()] == '/';
    for (size_t slash = host.rfind('/'); slash != std::string::npos && slash > 0; slash = host.rfind('/', slash - 1)) {
      out.push_back(host.substr(0, slash));
      if (!under || slash <= sim.size()) break;
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

bool WriteFactsCache(const std::string& cachePath, const WinePrefix& prefix, const std::string& simFolder,
                     const FacilityIndex& index, const FactsSource& source, const std::vector<uint8_t>& facts,
                     std::string* distrust) {
  if (distrust) distrust->clear();
  if (cachePath.empty()) return false;
  std::optional<Header> pair = PairHeader(index, simFolder);
  if (!pair) return false;
  Header& h = *pair;
  const auto split = SplitCachePath(cachePath);
  const std::string& folderPath = split.first;
  const std::string& name = split.second;
  if (name.empty() || !PairSettledAsRead(prefix, index, h)) return false;
  return WriteAsAnAid([&] {
    // Each file as it is now; one changed since its read began (or so close
    // before it that its clock could not tell) may hold other bytes than
    // were read.
    const std::vector<std::string> paths = FactsDependencies(prefix, simFolder, source.files);
    Bytes files;
    AppendU32(files, uint32_t(paths.size()));
    for (const std::string& path : paths) {
      FileInformation f{};
      const bool there = HostFileInformation(path, &f);
      if (!there) f = FileInformation{};
      if (there && std::max(f.lastWriteTime, f.creationTime) >= source.readStart - kRacyTicks) return false;
      files.resize(files.size() + kFileVersionBytes);
      PutFileVersion(files.data() + files.size() - kFileVersionBytes, f);
      files.push_back(there ? 1 : 0);
      AppendU32(files, uint32_t(path.size()));
      files.insert(files.end(), path.begin(), path.end());
    }
    if (files.size() > kMaxCacheBytes || facts.size() > kMaxCacheBytes) return false;
    OwnFolder folder;
    std::string why;
    if (!folder.Open(folderPath, true, &why)) {
      if (distrust) *distrust = why;
      return false;
    }
    {
      // A file there that is not the user's alone is left alone.
      OpenedFile existing;
      if (!folder.OpenFile(name, kMaxCacheBytes, &existing, &why) && !why.empty()) {
        if (distrust) *distrust = why;
        return false;
      }
    }
    return ReplaceWithSections(folder, name, h, {{SearchCache::kFactsFiles, files}, {SearchCache::kFacts, facts}});
  });
}

bool WriteOrderCache(const std::string& cachePath, const WinePrefix& prefix, const std::string& simFolder,
                     const FacilityIndex& index, std::string* distrust) {
  if (index.order().size() == 0) {
    if (distrust) distrust->clear();
    return false;
  }
  return WritePairFile(
      cachePath, prefix, simFolder, index, false, distrust,
      [&](const OwnFolder& folder, const std::string& name, const Header& h) {
        const BulkVector<uint8_t> order = AirportOrderBytes(index.order());
        return order.size() <= kMaxCacheBytes && ReplaceWithSections(folder, name, h, {{SearchCache::kOrder, order}});
      });
}

KeptOrder KeptOrderAt(const std::string& cachePath, const WinePrefix& prefix, const std::string& simFolder) {
  if (cachePath.empty()) return {};
  return [cachePath, prefix, simFolder](const MappedFile* indexFile, const MappedFile* strIndex,
                                        const std::vector<uint64_t>& airportsByOffset, AirportOrder* order) {
    SearchCache file;
    return file.Open(cachePath, prefix, simFolder) && file.Order(indexFile, strIndex, airportsByOffset, order);
  };
}

void AbandonSearchCacheWrite() { RemoveReplacementOnStop(); }

void SealSearchCache(std::vector<uint8_t>& file, const WinePrefix& prefix, const std::string& simFolder) {
  if (file.size() < kHeaderBytes) file.resize(kHeaderBytes, 0);
  Header h;
  if (!CurrentPair(prefix, simFolder, &h.pair)) h.pair = {};
  h.folder = simFolder.substr(0, kMaxFolderBytes);
  // The sections' sizes as the bytes give them, cut to what the file holds
  // and made to agree as a writer's do.
  uint64_t room = file.size() - kHeaderBytes;
  for (int s = 0; s < kSections; ++s) {
    h.size[s] = std::min(ReadU64(file.data() + kSizesAt + 8 * s), room);
    room -= h.size[s];
  }
  uint64_t slots = h.size[SearchCache::kSlotIndex];
  for (int k = 0; k < 4; ++k) slots = std::min(slots, h.size[GroupsOf(k)]);
  slots &= ~3ull;
  h.size[SearchCache::kSlotIndex] = slots;
  for (int k = 0; k < 4; ++k) h.size[GroupsOf(k)] = slots;
  h.size[SearchCache::kIdentOrder] = std::min<uint64_t>(h.size[SearchCache::kIdentOrder] & ~3ull, slots);
  h.size[SearchCache::kFoldedNames] = std::min<uint64_t>(h.size[SearchCache::kFoldedNames] & ~3ull, slots);
  file.resize(h.hashesAt());
  const std::vector<uint8_t> hashes = BlockHashes({std::span<const uint8_t>(file).subspan(kHeaderBytes)});
  h.hashesHash = XXH3_64bits(hashes.data(), hashes.size());
  file.insert(file.end(), hashes.begin(), hashes.end());
  PutHeader(file.data(), h);
}

// A row's record as read: its INDEX_FILE offset, its name and identifier,
// where its four levels' entries lie and their names (PlacesOf).
struct SearchCache::Record {
  uint32_t entry = 0, level[4] = {};
  const char *name = "", *ident = "";
  const char* place[4] = {"", "", "", ""};
};

SearchCache::~SearchCache() {
  for (const Chunk& chunk : m_chunks) ::munmap(chunk.mapped, chunk.mappedSize);
}

bool SearchCache::Open(const std::string& cachePath, const WinePrefix& prefix, const std::string& simFolder) {
  m_distrust.clear();
  if (m_open) return false;
  const auto [folderPath, name] = SplitCachePath(cachePath);
  if (name.empty() || !m_folder.Open(folderPath, false, &m_distrust)) return false;
  Sweep(m_folder, false);
  OpenedFile file;
  if (!m_folder.OpenFile(name, kMaxCacheBytes, &file, &m_distrust)) return false;
  m_name = name;
  if (!Open(std::move(file), prefix, simFolder)) return false;
  // Marked as used, for the write that removes caches unused for 30 days;
  // at most once a day, as the file's access time is kept by the system.
  if (Ticks(m_file.st.st_atim) < NowTicks() - kDayTicks) {
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ::futimens(m_file.fd.get(), times);
  }
  return true;
}

bool SearchCache::Open(OpenedFile file, const WinePrefix& prefix, const std::string& simFolder) {
  PairVersion pair;
  Header h;
  if (m_open || !CurrentPair(prefix, simFolder, &pair)) return false;
  m_file = std::move(file);
  if (!IsCurrent(m_file, simFolder, pair, &h)) return false;
  // The hashes and the lists of the blocks read lie in the room the blocks
  // are read into (zeroed by the system, on the huge page the first blocks
  // share): no page faults of their own. The hashes are read in place, then
  // taken as numbers where they stand.
  m_blockCount = h.blockCount();
  const uint64_t hashBytes = 8 * m_blockCount;
  uint8_t* hashes = Room(hashBytes);
  m_blocks = reinterpret_cast<uint8_t**>(Room(8 * m_blockCount));
  m_spilled = reinterpret_cast<char*>(Room(m_blockCount));
  if (!hashes || !m_blocks || !m_spilled) return false;
  if (!ReadFileBytes(m_file.fd.get(), h.hashesAt(), hashBytes, hashes) ||
      XXH3_64bits(hashes, size_t(hashBytes)) != h.hashesHash) {
    Damaged();
    return false;
  }
  m_hashes = reinterpret_cast<uint64_t*>(hashes);
  for (size_t b = 0; b < m_blockCount; ++b) m_hashes[b] = ReadU64(hashes + 8 * b);
  m_bodySize = h.hashesAt() - kHeaderBytes;
  m_open = true;
  m_slotCount = h.slotCount();
  m_identCount = h.identCount();
  m_foldedCount = uint32_t(h.size[kFoldedNames] / 4);
  m_pair = h.pair;
  for (int s = 0; s < kSections; ++s) {
    m_at[s] = h.at(s);
    m_size[s] = h.size[s];
  }
  return true;
}

void SearchCache::Damaged() {
  if (m_damaged) return;
  m_damaged = true;
  // Removed, for the next search that reads the pair to write it anew; but
  // only while the name is still this file, not one another search has put
  // there since.
  if (m_folder.isOpen() && !m_name.empty()) m_folder.RemoveIfSame(m_name, m_file.st);
}

uint8_t* SearchCache::Room(uint64_t bytes) {
  bytes = (bytes + 63) & ~uint64_t(63);
  if (m_chunks.empty() || m_chunks.back().size - m_used < bytes) {
    // Room comes in chunks aligned to huge pages and marked for them, so that
    // the blocks read fill a few huge pages in turn rather than fault in 4 KB
    // page by 4 KB page: a page fault costs as much as reading several blocks.
    constexpr uint64_t kHuge = uint64_t(1) << 21;
    const uint64_t size = std::max(kChunkBytes, (bytes + kHuge - 1) & ~(kHuge - 1));
    if (size > kMaxCacheBytes) return nullptr;
    const size_t mappedSize = size_t(size + kHuge);
    void* mapped = ::mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(mapped) + kHuge - 1) & ~uintptr_t(kHuge - 1);
    uint8_t* at = reinterpret_cast<uint8_t*>(aligned);
    // Only a hint: without huge pages the room works as well.
    ::madvise(at, size_t(size), MADV_HUGEPAGE);
    m_chunks.push_back(Chunk{mapped, mappedSize, at, size});
    m_used = 0;
  }
  uint8_t* at = m_chunks.back().at + m_used;
  m_used += bytes;
  return at;
}

uint8_t* SearchCache::Block(uint64_t block) {
  if (m_blocks[block]) return m_blocks[block];
  uint8_t* const slot = Room(kBlockBytes + kSpillBytes);
  if (!slot) {
    // No memory to read into: the cache cannot answer, but is not damaged.
    m_damaged = true;
    return nullptr;
  }
  const uint64_t at = block * kBlockBytes;
  const size_t size = size_t(std::min<uint64_t>(kBlockBytes, m_bodySize - at));
  // A file cut short or changed since its header was read fails here.
  if (!ReadFileBytes(m_file.fd.get(), kHeaderBytes + at, size, slot) || XXH3_64bits(slot, size) != m_hashes[block]) {
    Damaged();
    return nullptr;
  }
  ++m_blocksRead;
  m_blocks[block] = slot;
  return slot;
}

bool SearchCache::ReadBlocks(std::vector<uint64_t> blocks) {
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  constexpr size_t kRun = 64;
  for (size_t i = 0; i < blocks.size() && !m_damaged;) {
    if (blocks[i] >= m_blockCount || m_blocks[blocks[i]]) {
      ++i;
      continue;
    }
    // A run of blocks one after another in the file, none read yet: one
    // read into their slots.
    size_t e = i + 1;
    while (e < blocks.size() && e - i < kRun && blocks[e] == blocks[e - 1] + 1 && !m_blocks[blocks[e]]) ++e;
    uint8_t* slots[kRun];
    iovec parts[kRun];
    uint64_t total = 0;
    for (size_t k = i; k < e; ++k) {
      slots[k - i] = Room(kBlockBytes + kSpillBytes);
      if (!slots[k - i]) return false;
      const uint64_t size = std::min<uint64_t>(kBlockBytes, m_bodySize - blocks[k] * kBlockBytes);
      parts[k - i] = {slots[k - i], size_t(size)};
      total += size;
    }
    ssize_t got;
    do {
      got = ::preadv(m_file.fd.get(), parts, int(e - i), off_t(kHeaderBytes + blocks[i] * kBlockBytes));
    } while (got < 0 && errno == EINTR);
    // A short or failed read is left to the reads one block at a time,
    // which tell a file cut short; the room taken stays unused.
    if (got == ssize_t(total)) {
      for (size_t k = i; k < e; ++k) {
        if (XXH3_64bits(slots[k - i], parts[k - i].iov_len) != m_hashes[blocks[k]]) {
          Damaged();
          return false;
        }
        m_blocks[blocks[k]] = slots[k - i];
        ++m_blocksRead;
      }
    }
    i = e;
  }
  return !m_damaged;
}

const uint8_t* SearchCache::Bytes(uint64_t offset, uint64_t length) {
  if (m_damaged || !m_open || offset < kHeaderBytes || !RangeInside(m_bodySize, offset - kHeaderBytes, length)) {
    Damaged();
    return nullptr;
  }
  static const uint8_t kNothing = 0;
  if (length == 0) return &kNothing;
  const uint64_t at = offset - kHeaderBytes;
  const uint64_t first = at / kBlockBytes;
  const uint64_t last = (at + length - 1) / kBlockBytes;
  const uint64_t within = at - first * kBlockBytes;
  uint8_t* const slot = Block(first);
  if (!slot || last == first) return slot ? slot + within : nullptr;
  if (last == first + 1 && within + length - kBlockBytes <= kSpillBytes) {
    // A text that runs on into the next block: that block's first bytes
    // follow this one's in its slot.
    const uint8_t* next = Block(last);
    if (!next) return nullptr;
    if (!m_spilled[first]) {
      std::memcpy(slot + kBlockBytes, next, size_t(std::min<uint64_t>(kSpillBytes, m_bodySize - last * kBlockBytes)));
      m_spilled[first] = 1;
    }
    return slot + within;
  }
  // Longer reads get room of their own, the blocks copied into it in turn.
  uint8_t* const run = Room(std::min<uint64_t>((last + 1) * kBlockBytes, m_bodySize) - first * kBlockBytes);
  if (!run) {
    m_damaged = true;
    return nullptr;
  }
  for (uint64_t b = first; b <= last; ++b) {
    const uint8_t* block = Block(b);
    if (!block) return nullptr;
    std::memcpy(run + (b - first) * kBlockBytes, block,
                size_t(std::min<uint64_t>(kBlockBytes, m_bodySize - b * kBlockBytes)));
  }
  return run + within;
}

bool SearchCache::Order(const MappedFile* indexFile, const MappedFile* strIndex,
                        const std::vector<uint64_t>& airportsByOffset, AirportOrder* order) {
  // Bytes read from memory or from files since changed are not the files
  // the order was kept for.
  if (!m_open || m_damaged || m_size[kOrder] == 0 || m_size[kOrder] > AirportOrderMostBytes(airportsByOffset.size()) ||
      !MappedFileReadFromDisk(indexFile) || !MappedFileReadFromDisk(strIndex) ||
      !SamePair(m_pair, {indexFile->info, strIndex->info}))
    return false;
  const uint8_t* bytes = WholeSection(kOrder);
  if (!bytes) return false;
  if (!AirportOrderFromBytes(bytes, size_t(m_size[kOrder]), indexFile, airportsByOffset, order)) {
    Damaged();
    return false;
  }
  return true;
}

const uint8_t* SearchCache::Facts(uint64_t* size) {
  *size = 0;
  if (!m_open || m_damaged || m_size[kFactsFiles] < 4) return nullptr;
  const uint8_t* files = Bytes(m_at[kFactsFiles], m_size[kFactsFiles]);
  if (!files) return nullptr;
  const uint64_t end = m_size[kFactsFiles];
  const uint32_t count = ReadU32(files);
  uint64_t at = 4;
  // The paths stand sorted, a folder's files one after another: each is
  // looked up by its name in its folder, opened once for them all, rather
  // than down its whole path.
  std::string folder;
  UniqueFd folderFd;
  auto versionOf = [&](std::string_view path, FileInformation* info) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return HostFileInformation(std::string(path), info);
    if (path.substr(0, slash) != folder || !folderFd) {
      folder.assign(path.substr(0, slash));
      folderFd.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return HostFileInformationAt(folderFd.get(), std::string(path.substr(slash + 1)).c_str(), info);
  };
  for (uint32_t i = 0; i < count; ++i) {
    if (!RangeInside(end, at, kFileVersionBytes + 5)) return nullptr;
    const FileInformation then = ReadFileVersion(files + at);
    const bool wasThere = files[at + kFileVersionBytes] != 0;
    const uint32_t length = ReadU32(files + at + kFileVersionBytes + 1);
    at += kFileVersionBytes + 5;
    if (!RangeInside(end, at, length)) return nullptr;
    const std::string_view path(reinterpret_cast<const char*>(files + at), length);
    at += length;
    FileInformation now{};
    const bool there = versionOf(path, &now);
    if (there != wasThere) return nullptr;
    if (there && (!SameFileVersion(then, now) || ChangedNear({then, then}, CacheTime(m_file.st)))) return nullptr;
  }
  const uint8_t* facts = WholeSection(kFacts);
  if (facts) *size = m_size[kFacts];
  return facts;
}

const uint8_t* SearchCache::WholeSection(Section s) {
  std::vector<uint64_t> blocks;
  if (m_size[s] > 0)
    for (uint64_t b = (m_at[s] - kHeaderBytes) / kBlockBytes;
         b <= (SectionEnd(s) - 1 - kHeaderBytes) / kBlockBytes && b < m_blockCount; ++b)
      blocks.push_back(b);
  if (!ReadBlocks(std::move(blocks))) return nullptr;
  return Bytes(m_at[s], m_size[s]);
}

uint32_t SearchCache::U32(Section section, uint64_t index) {
  if (index >= m_size[section] / 4) {
    Damaged();
    return 0;
  }
  const uint8_t* p = Bytes(m_at[section] + 4 * index, 4);
  return p ? ReadU32(p) : 0;
}

const char* SearchCache::TextIn(uint64_t at, Section section) {
  if (at < m_at[section] || at >= SectionEnd(section)) {
    Damaged();
    return "";
  }
  // A text is at most kMaxNameBytes long, as the index it came from holds.
  const uint64_t window = std::min<uint64_t>(kMaxNameBytes + 1, SectionEnd(section) - at);
  const uint8_t* p = Bytes(at, window);
  if (!p || !std::memchr(p, 0, size_t(window))) {
    Damaged();
    return "";
  }
  return reinterpret_cast<const char*>(p);
}

const uint8_t* SearchCache::RecordHead(uint64_t at) {
  if (at < m_at[kRecords] || !RangeInside(m_size[kRecords], at - m_at[kRecords], kRecordHead)) {
    Damaged();
    return nullptr;
  }
  return Bytes(at, kRecordHead);
}

const char* SearchCache::RecordName(uint64_t at) { return RecordHead(at) ? TextIn(at + kRecordHead, kRecords) : ""; }

bool SearchCache::ReadRecord(uint64_t at, Record* r) {
  const uint8_t* p = RecordHead(at);
  if (!p) return false;
  r->entry = ReadU32(p);
  r->level[0] = ReadU32(p + 4);
  r->name = TextIn(at + kRecordHead, kRecords);
  r->ident = m_damaged ? "" : TextIn(at + kRecordHead + std::strlen(r->name) + 1, kRecords);
  return !m_damaged;
}

bool SearchCache::PlacesOf(Record* r) {
  for (int k = 0; k < 4 && !m_damaged; ++k) {
    uint32_t up = 0;
    r->place[k] = LevelName(k, r->level[k], nullptr, nullptr, nullptr, &up);
    if (k < 3) r->level[k + 1] = up;
  }
  return !m_damaged;
}

const char* SearchCache::LevelName(int level, uint32_t at, uint32_t* groupFirst, uint32_t* groupCount, bool* listed,
                                   uint32_t* up) {
  const Section section = LevelSection(level);
  if (!RangeInside(m_size[section], at, kLevelHead + 1)) {
    Damaged();
    return "";
  }
  const uint8_t* p = Bytes(m_at[section] + at, kLevelHead);
  if (!p) return "";
  if (groupFirst) *groupFirst = ReadU32(p);
  if (groupCount) *groupCount = ReadU32(p + 4);
  if (listed) *listed = p[8] != 0;
  if (up) *up = ReadU32(p + 9);
  return TextIn(m_at[section] + at + kLevelHead, section);
}

uint64_t SearchCache::GroupRecord(int level, uint64_t index) { return m_at[kRecords] + U32(GroupsOf(level), index); }

bool SearchCache::MatchLevel(int level, const std::string& name, std::vector<uint32_t>* matches) {
  // As PlacesNamed: the names equal to it once folded, else those that begin
  // with it. The entries stand by folded name, so those that begin with it
  // stand together, the equal ones first.
  const Section section = LevelSection(level);
  const std::string folded = SearchFoldText(name);
  if (folded.empty()) return true;
  const uint32_t count = U32(section, 0);
  if (m_damaged || count > m_size[section] / 4 - 1) {
    Damaged();
    return false;
  }
  auto entryAt = [&](size_t i) { return U32(section, 1 + i); };
  auto foldedAt = [&](size_t i) { return SearchFoldText(LevelName(level, entryAt(i), nullptr, nullptr, nullptr)); };
  std::vector<uint32_t> prefix;
  for (size_t i = PartitionPoint(0, count, [&](size_t i) { return foldedAt(i) < folded; }); i < count && !m_damaged;
       ++i) {
    const uint32_t at = entryAt(i);
    bool listed = false;
    const char* entryName = LevelName(level, at, nullptr, nullptr, &listed);
    const std::string key = SearchFoldText(entryName);
    if (key.compare(0, folded.size(), folded) != 0) break;
    // Past the names equal to it: those that begin with it matter only
    // when none equals it.
    if (key.size() > folded.size() && !matches->empty()) break;
    const PlaceMatch match = listed ? MatchPlaceName(entryName, folded) : PlaceMatch::kNone;
    if (match == PlaceMatch::kExact) matches->push_back(at);
    if (match == PlaceMatch::kPrefix) prefix.push_back(at);
  }
  if (matches->empty()) matches->swap(prefix);
  std::sort(matches->begin(), matches->end());
  return !m_damaged;
}

bool SearchCache::Search(const CachedQuery& query, std::vector<uint64_t>* rows) {
  rows->clear();
  if (!m_open && m_slotCount > 0) return false;
  std::vector<uint32_t> matches[4];
  bool filtered = false;
  for (int k = 0; k < 4; ++k) {
    if (!query.above[k]) continue;
    filtered = true;
    if (!MatchLevel(k, *query.above[k], &matches[k])) return false;
    // No entry of that name: no airport passes.
    if (matches[k].empty()) return true;
  }
  const std::vector<std::string> idents = SplitIdentList(query.id);
  auto passes = [&](Record& r) {
    if (!PlacesOf(&r)) return false;
    for (int k = 0; k < 4; ++k)
      if (query.above[k] && !std::binary_search(matches[k].begin(), matches[k].end(), r.level[k])) return false;
    return IdentMatchesAny(r.ident, idents);
  };
  auto recordAt = [&](uint64_t slot) { return m_at[kRecords] + U32(kSlotIndex, slot); };
  const std::string folded = SearchFoldText(query.name);
  // The slices of the identifier order the identifiers leave.
  std::vector<std::pair<size_t, size_t>> identRanges;
  uint64_t identRows = 0;
  auto findIdents = [&] {
    for (const std::string& id : idents) {
      identRanges.push_back(PrefixRange(m_identCount, id, [&](size_t i) {
        Record r;
        return ReadRecord(recordAt(U32(kIdentOrder, i)), &r) ? r.ident : "";
      }));
      identRows += identRanges.back().second - identRanges.back().first;
    }
    return !m_damaged;
  };

  // The places of the name order the name leaves: a slice of it and the
  // few names only the folding finds.
  FoldedSlots names;
  names.end = m_slotCount;
  if (!folded.empty())
    names = FoldedPrefixSlots(
        m_slotCount, folded, [&](size_t i) { return RecordName(recordAt(i)); }, m_foldedCount,
        [&](size_t k) { return U32(kFoldedNames, k); });
  if (m_damaged) return false;

  // A place asked: the airports of the level whose places so named hold
  // the fewest, by their groups, unless the identifiers leave fewer.
  int driving = -1;
  uint64_t placeRows = 0;
  for (int k = 0; k < 4; ++k) {
    if (!query.above[k]) continue;
    uint64_t rowsHere = 0;
    for (uint32_t place : matches[k]) {
      uint32_t first = 0, count = 0;
      LevelName(k, place, &first, &count, nullptr);
      rowsHere += count;
    }
    if (m_damaged) return false;
    if (driving < 0 || rowsHere < placeRows) {
      driving = k;
      placeRows = rowsHere;
    }
  }
  // Finding the identifiers' slices costs some hundred blocks: worth it
  // only against places of many airports.
  constexpr uint64_t kFewRows = 2048;
  const bool identsFirst = driving < 0 || placeRows > kFewRows;
  if (identsFirst && !findIdents()) return false;
  if (driving >= 0 && (idents.empty() || !identsFirst || placeRows <= identRows)) {
    // Each group stands by name: the name's slice of it.
    std::vector<uint64_t> found;
    for (uint32_t place : matches[driving]) {
      uint32_t first = 0, count = 0;
      LevelName(driving, place, &first, &count, nullptr);
      if (m_damaged || !RangeInside(m_slotCount, first, count)) {
        Damaged();
        return false;
      }
      auto groupName = [&](size_t j) { return RecordName(GroupRecord(driving, first + j)); };
      const auto [lo, hi] =
          folded.empty() ? std::pair<size_t, size_t>{0, count} : PrefixRange(count, folded, groupName);
      for (size_t j = lo; j < hi && !m_damaged; ++j) {
        const uint64_t at = GroupRecord(driving, first + j);
        Record r;
        if (ReadRecord(at, &r) && passes(r)) found.push_back(at);
      }
    }
    // The names only the folding finds lie outside every slice above.
    const bool extra = !names.extra.empty();
    for (uint32_t slot : names.extra) {
      if (m_damaged) break;
      const uint64_t at = recordAt(slot);
      Record r;
      if (ReadRecord(at, &r) && passes(r)) found.push_back(at);
    }
    // The records lie in name order.
    if (matches[driving].size() > 1 || extra) {
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
    }
    if (m_damaged) return false;
    rows->swap(found);
    return true;
  }

  if (!identsFirst && !findIdents()) return false;
  std::vector<uint32_t> slots;
  if (idents.empty()) {
    slots.reserve(names.size());
    names.ForEach([&](size_t i) { slots.push_back(uint32_t(i)); });
  } else {
    auto inNames = [&](uint32_t slot) {
      return (slot >= names.begin && slot < names.end) ||
             std::binary_search(names.extra.begin(), names.extra.end(), slot);
    };
    for (const auto& [lo, hi] : identRanges) {
      for (size_t i = lo; i < hi && !m_damaged; ++i) {
        const uint32_t slot = U32(kIdentOrder, i);
        if (inNames(slot)) slots.push_back(slot);
      }
    }
    // Places in the name order ascend as the names do; overlapping
    // prefixes ("K KSEA") find an airport once.
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  }
  rows->reserve(slots.size());
  for (uint32_t slot : slots) {
    if (m_damaged) break;
    const uint64_t at = recordAt(slot);
    Record r;
    if (!filtered || (ReadRecord(at, &r) && passes(r))) rows->push_back(at);
  }
  return !m_damaged;
}

bool SearchCache::RowsOfSlots(const std::vector<uint32_t>& slots, std::vector<uint64_t>* rows) {
  rows->clear();
  if (!m_open) return false;
  rows->reserve(slots.size());
  for (uint32_t slot : slots) {
    if (slot >= m_slotCount) return false;
    rows->push_back(m_at[kRecords] + U32(kSlotIndex, slot));
  }
  return !m_damaged;
}

bool SearchCache::Row(uint64_t row, CachedRow* cells) {
  cells->cells.fill("");
  cells->entry = 0;
  Record r;
  if (!ReadRecord(row, &r)) return false;
  CachedRow out;
  out.entry = r.entry;
  out.cells[0] = r.name;
  out.cells[1] = r.ident;
  if (!PlacesOf(&r)) return false;
  for (int k = 0; k < 4; ++k) out.cells[2 + k] = r.place[k];
  *cells = out;
  return true;
}

void SearchCache::Prefetch(uint64_t row) {
  // Only blocks read before: a hint never reads the file.
  auto loaded = [&](uint64_t offset) -> const uint8_t* {
    if (offset < kHeaderBytes || offset - kHeaderBytes >= m_bodySize) return nullptr;
    const uint64_t at = offset - kHeaderBytes;
    const uint8_t* slot = m_blocks[at / kBlockBytes];
    return slot ? slot + at % kBlockBytes : nullptr;
  };
  if (m_damaged || !m_open || row < m_at[kRecords] || !RangeInside(m_size[kRecords], row - m_at[kRecords], kRecordHead))
    return;
  // Within a block: the head does not run on into the next.
  if ((row - kHeaderBytes) % kBlockBytes > kBlockBytes - kRecordHead) return;
  const uint8_t* head = loaded(row);
  if (!head) return;
  const uint32_t city = ReadU32(head + 4);
  if (city < m_size[kCities]) {
    if (const uint8_t* entry = loaded(m_at[kCities] + city)) __builtin_prefetch(entry);
  }
}

bool SearchCache::ReverseNameOrder(std::vector<uint64_t>* rows) {
  // Runs of equal names keep their order, as a click on the name heading
  // leaves them. A name cut to the length the file keeps could differ
  // further on: such a tie is left to the pair.
  std::vector<uint64_t> flipped;
  flipped.reserve(rows->size());
  size_t end = rows->size();
  for (size_t i = rows->size(); i-- > 0;) {
    if (i > 0) {
      const char* before = RecordName((*rows)[i - 1]);
      const char* name = RecordName((*rows)[i]);
      if (m_damaged) return false;
      const int c = CompareNoCase(before, name);
      if (c > 0 || (c == 0 && std::strlen(name) >= kMaxNameBytes)) return false;
      if (c == 0) continue;
    }
    flipped.insert(flipped.end(), rows->begin() + ptrdiff_t(i), rows->begin() + ptrdiff_t(end));
    end = i;
  }
  rows->swap(flipped);
  return true;
}

bool SearchCache::OrderByIdent(std::vector<uint64_t>* rows, bool ascending) {
  struct Keyed {
    const char* ident;
    uint64_t at;  // the record's place: name order
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows->size());
  auto identOf = [&](uint64_t at) {
    Record r;
    return ReadRecord(at, &r) ? r.ident : "";
  };
  if (rows->size() * 32 < m_identCount) {
    // Few rows: sorted by their identifiers.
    for (uint64_t at : *rows) keyed.push_back({identOf(at), at});
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
      const int c = CompareNoCase(a.ident, b.ident);
      return ascending ? c < 0 : c > 0;
    });
  } else {
    // Many: picked up along the identifier order.
    const bool all = rows->size() == m_slotCount;
    if (!all && !std::is_sorted(rows->begin(), rows->end())) return false;
    for (uint32_t i = 0; i < m_identCount && !m_damaged; ++i) {
      const uint64_t at = m_at[kRecords] + U32(kSlotIndex, U32(kIdentOrder, ascending ? i : m_identCount - 1 - i));
      // Upwards, the order itself is the answer: equal identifiers stand
      // by name in it.
      if (all || std::binary_search(rows->begin(), rows->end(), at))
        keyed.push_back({ascending ? nullptr : identOf(at), at});
    }
    // A row without an identifier stays where it stands, which the pair
    // tells: such rows are left to it.
    if (m_damaged || keyed.size() != rows->size()) return false;
    if (ascending) {
      for (size_t i = 0; i < keyed.size(); ++i) (*rows)[i] = keyed[i].at;
      return true;
    }
  }
  if (m_damaged || keyed.size() != rows->size()) return false;
  for (size_t i = 0; i < keyed.size();) {
    if (!*keyed[i].ident) return false;
    size_t e = i + 1;
    for (; e < keyed.size(); ++e) {
      const int c = CompareNoCase(keyed[e - 1].ident, keyed[e].ident);
      if (ascending ? c > 0 : c < 0) return false;
      if (c != 0) break;
      if (std::strlen(keyed[e].ident) >= kMaxNameBytes) return false;
    }
    // Equal identifiers keep their present order: by name.
    std::sort(keyed.begin() + ptrdiff_t(i), keyed.begin() + ptrdiff_t(e),
              [](const Keyed& a, const Keyed& b) { return a.at < b.at; });
    i = e;
  }
  for (size_t i = 0; i < keyed.size(); ++i) (*rows)[i] = keyed[i].at;
  return true;
}

bool SearchCache::Prepare(const std::vector<uint64_t>& rows, std::vector<uint32_t>* entries) {
  if (entries) entries->reserve(entries->size() + rows.size());
  // The blocks the records start in, read in runs rather than one by one.
  std::vector<uint64_t> blocks;
  blocks.reserve(rows.size());
  for (uint64_t row : rows)
    if (row >= kHeaderBytes && row - kHeaderBytes < m_bodySize) blocks.push_back((row - kHeaderBytes) / kBlockBytes);
  if (!ReadBlocks(std::move(blocks)) && m_damaged) return false;
  CachedRow cells;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i + kPrefetchRows < rows.size()) Prefetch(rows[i + kPrefetchRows]);
    const uint64_t row = rows[i];
    if (!Row(row, &cells)) return false;
    if (entries) entries->push_back(cells.entry);
  }
  return true;
}

}  // namespace wexo
