#include "index/search_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <span>

#include "index/index_layout.h"
#include "index/prefix_range.h"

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
// A row's record: its place in the name order, its INDEX_FILE offset, where
// its city, state, country and region lie in their level's section (4 x
// u32), then its name, identifier and city name, each ending in a zero. A
// level's entry: the first row and the number of rows of its group in
// kCountryIndex (countries only), whether the level's table lists it (one
// byte), its name ending in a zero.
constexpr char kMagic[8] = {'W', 'X', 'S', 'R', 'C', 'H', '\0', '\x03'};
constexpr uint32_t kVersion = 3;
constexpr uint64_t kHeaderBytes = 4096;
constexpr uint64_t kBlockBytes = 4096;
constexpr uint64_t kSizesAt = 24;
constexpr int kSections = SearchCache::kSectionCount;
constexpr uint64_t kPairAt = kSizesAt + 8 * kSections;
constexpr uint64_t kFileVersionBytes = 5 * 8;
constexpr uint64_t kFolderAt = kPairAt + 2 * kFileVersionBytes;
constexpr uint64_t kMaxFolderBytes = kHeaderBytes - 8 - kFolderAt - 4;
constexpr uint64_t kRecordHead = 24;
constexpr uint64_t kLevelHead = 9;
// The largest cache read: 1,000,000 airports take about 150 MB.
constexpr uint64_t kMaxCacheBytes = 1ull << 30;
// The tables that list the entries one to four steps above an airport.
constexpr IndexTable kLevelTables[4] = {IndexTable::City, IndexTable::State, IndexTable::Country, IndexTable::Region};
constexpr int kCountryLevel = 2;

uint64_t ReadU64(const uint8_t* p) { return uint64_t(ReadU32(p)) | uint64_t(ReadU32(p + 4)) << 32; }

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutU64(uint8_t* p, uint64_t v) {
  PutU32(p, uint32_t(v));
  PutU32(p + 4, uint32_t(v >> 32));
}
void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  PutU32(out.data() + out.size() - 4, v);
}
// A name as the program shows it: its first kMaxNameBytes bytes at most.
void AppendText(std::vector<uint8_t>& out, const char* text) {
  const std::string_view shown = ShownName(text);
  out.insert(out.end(), shown.begin(), shown.end());
  out.push_back(0);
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

// Sizes a writer gives: whole numbers where a section holds numbers, as many
// rows country by country as by name, no more identifiers than airports.
bool SizesAgree(const Header& h) {
  for (uint64_t size : h.size)
    if (size > kMaxCacheBytes) return false;
  const uint64_t slots = h.size[SearchCache::kSlotIndex], idents = h.size[SearchCache::kIdentOrder];
  return slots % 4 == 0 && idents % 4 == 0 && idents <= slots && h.size[SearchCache::kCountryIndex] == slots &&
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

// The cache file at `path` if it is whole in its header and was written
// from the pair `pair` in `simFolder`.
bool OpenCurrent(const std::string& path, const std::string& simFolder, const PairVersion& pair, OpenedFile* file,
                 Header* h) {
  if (path.empty() || !OpenRegularFile(path, kMaxCacheBytes, file)) return false;
  return ReadHeader(*file, h) && h->folder == simFolder && SamePair(h->pair, pair);
}

// Creates each missing folder on the way to `path`'s folder, private to
// the user.
bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Removes the new files of writes of `path` that were cut off before their
// rename (a search killed while writing): those an hour old or more, so as
// never to take one another search is writing now.
void RemoveAbandonedWrites(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const std::string prefix = target.filename().string() + ".";
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // mkstemp's six letters after the name and a dot.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code statError;
    if (!it->is_regular_file(statError)) continue;
    const auto written = it->last_write_time(statError);
    if (!statError && now - written >= std::chrono::hours(1)) fs::remove(it->path(), statError);
  }
}

// Writes the pieces, one after another, to a new file beside `path` and
// renames it over `path`.
bool ReplaceFile(const std::string& path, const std::vector<const std::vector<uint8_t>*>& pieces) {
  if (!MakeFolders(path)) return false;
  RemoveAbandonedWrites(path);
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  for (const std::vector<uint8_t>* bytes : pieces) {
    for (size_t done = 0; ok && done < bytes->size();) {
      const ssize_t n = ::write(fd, bytes->data() + done, bytes->size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += size_t(n);
    }
  }
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// The entries one level above the airports of the name order: each once,
// ascending, and which of them each airport lies under.
struct Level {
  std::vector<uint32_t> entries;
  std::vector<uint32_t> bySlot;  // index into entries
  std::vector<uint32_t> at;      // where each entry lies in the level's section
};

}  // namespace

bool WriteSearchCache(const std::string& cachePath, const WinePrefix& prefix, const std::string& simFolder,
                      const FacilityIndex& index) {
  if (cachePath.empty() || !index.isOpen() || simFolder.size() > kMaxFolderBytes) return false;
  const MappedFile* idx = index.indexFile.get();
  const MappedFile* str = index.strIndex.get();
  // Only a pair read from its files has an identity to key the cache by.
  if (!MappedFileReadFromDisk(idx) || !MappedFileReadFromDisk(str)) return false;
  const AirportOrder& order = index.order();
  const int32_t tableCount = AirportCount(str);
  if (tableCount < 0 || order.size() != size_t(tableCount)) return false;
  Header h;
  h.pair = {idx->info, str->info};
  h.folder = simFolder;
  {
    OpenedFile existing;
    Header old;
    if (OpenCurrent(cachePath, simFolder, h.pair, &existing, &old)) return true;
  }
  // What was read must still be what the files hold, or the cache would
  // vouch for bytes nobody checked.
  if (MappedFileChangedOnDisk(prefix, idx) || MappedFileChangedOnDisk(prefix, str)) return false;

  const std::vector<uint32_t>& byName = order.byName();
  const uint32_t n = uint32_t(byName.size());
  Level levels[4];
  for (int k = 0; k < 4; ++k) {
    Level& level = levels[k];
    level.bySlot.resize(n);
    for (uint32_t i = 0; i < n; ++i)
      level.bySlot[i] = EntryParent(idx, k == 0 ? byName[i] : levels[k - 1].entries[levels[k - 1].bySlot[i]]);
    level.entries = level.bySlot;
    std::sort(level.entries.begin(), level.entries.end());
    level.entries.erase(std::unique(level.entries.begin(), level.entries.end()), level.entries.end());
    for (uint32_t& e : level.bySlot)
      e = uint32_t(std::lower_bound(level.entries.begin(), level.entries.end(), e) - level.entries.begin());
  }
  // The rows country by country, by name in each (a stable counting sort
  // of the name order).
  const Level& countries = levels[kCountryLevel];
  std::vector<uint32_t> groupFirst(countries.entries.size() + 1, 0);
  for (uint32_t i = 0; i < n; ++i) ++groupFirst[countries.bySlot[i] + 1];
  for (size_t d = 1; d < groupFirst.size(); ++d) groupFirst[d] += groupFirst[d - 1];
  std::vector<uint32_t> byCountry(n);
  {
    std::vector<uint32_t> next(groupFirst.begin(), groupFirst.end() - 1);
    for (uint32_t i = 0; i < n; ++i) byCountry[next[countries.bySlot[i]]++] = i;
  }

  std::vector<uint8_t> sections[kSections];
  for (int k = 0; k < 4; ++k) {
    const int32_t count = TableCount(str, kLevelTables[k]);
    const uint8_t* table = count > 0 ? TableStart(str, kLevelTables[k]) : nullptr;
    std::vector<uint32_t> listed;
    for (int32_t i = 0; table && i < count; ++i) listed.push_back(TableElement(table, i));
    std::sort(listed.begin(), listed.end());
    std::vector<uint8_t>& out = sections[SearchCache::kCities + k];
    Level& level = levels[k];
    for (size_t d = 0; d < level.entries.size(); ++d) {
      level.at.push_back(uint32_t(out.size()));
      AppendU32(out, k == kCountryLevel ? groupFirst[d] : 0);
      AppendU32(out, k == kCountryLevel ? groupFirst[d + 1] - groupFirst[d] : 0);
      out.push_back(std::binary_search(listed.begin(), listed.end(), level.entries[d]) ? 1 : 0);
      AppendText(out, EntryName(idx, level.entries[d]));
    }
  }
  auto appendRecord = [&](std::vector<uint8_t>& out, uint32_t slot) {
    const uint32_t airport = byName[slot];
    AppendU32(out, slot);
    AppendU32(out, airport);
    for (int k = 0; k < 4; ++k) AppendU32(out, levels[k].at[levels[k].bySlot[slot]]);
    AppendText(out, EntryName(idx, airport));
    AppendText(out, AirportIdentText(idx, airport));
    AppendText(out, EntryName(idx, levels[0].entries[levels[0].bySlot[slot]]));
  };
  std::vector<uint8_t>& records = sections[SearchCache::kRecords];
  std::vector<uint8_t>& slotIndex = sections[SearchCache::kSlotIndex];
  slotIndex.reserve(4ull * n);
  for (uint32_t i = 0; i < n; ++i) {
    AppendU32(slotIndex, uint32_t(records.size()));
    appendRecord(records, i);
  }
  // The same records again, country by country.
  std::vector<uint8_t>& countryRecords = sections[SearchCache::kCountryRecords];
  std::vector<uint8_t>& countryIndex = sections[SearchCache::kCountryIndex];
  countryRecords.reserve(records.size());
  countryIndex.reserve(4ull * n);
  for (uint32_t slot : byCountry) {
    AppendU32(countryIndex, uint32_t(countryRecords.size()));
    const uint32_t begin = ReadU32(slotIndex.data() + 4ull * slot);
    const size_t end = slot + 1 < n ? ReadU32(slotIndex.data() + 4ull * (slot + 1)) : records.size();
    countryRecords.insert(countryRecords.end(), records.begin() + begin, records.begin() + ptrdiff_t(end));
  }
  // The place in the name order of each airport, by its bit in the order's
  // map of airport offsets.
  if (n > 0) {
    std::vector<uint32_t> slotOf((size_t(order.lastAirport() - order.firstAirport()) >> order.markShift()) + 1);
    for (uint32_t i = 0; i < n; ++i) slotOf[(byName[i] - order.firstAirport()) >> order.markShift()] = i;
    for (size_t i = 0; i < order.identCount(); ++i)
      AppendU32(sections[SearchCache::kIdentOrder],
                slotOf[(order.IdentOrderAirport(i) - order.firstAirport()) >> order.markShift()]);
  }
  for (const std::vector<uint8_t>& section : sections)
    if (section.size() > UINT32_MAX) return false;  // the places in it are 32-bit

  std::vector<std::span<const uint8_t>> body;
  for (int s = 0; s < kSections; ++s) {
    h.size[s] = sections[s].size();
    body.emplace_back(sections[s]);
  }
  const std::vector<uint8_t> hashes = BlockHashes(body);
  h.hashesHash = XXH3_64bits(hashes.data(), hashes.size());
  std::vector<uint8_t> head(kHeaderBytes);
  PutHeader(head.data(), h);
  std::vector<const std::vector<uint8_t>*> pieces = {&head};
  for (const std::vector<uint8_t>& section : sections) pieces.push_back(&section);
  pieces.push_back(&hashes);
  return ReplaceFile(cachePath, pieces);
}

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
  const uint64_t slots =
      std::min<uint64_t>(h.size[SearchCache::kSlotIndex], h.size[SearchCache::kCountryIndex]) & ~3ull;
  h.size[SearchCache::kSlotIndex] = h.size[SearchCache::kCountryIndex] = slots;
  h.size[SearchCache::kIdentOrder] = std::min<uint64_t>(h.size[SearchCache::kIdentOrder] & ~3ull, slots);
  file.resize(h.hashesAt());
  const std::vector<uint8_t> hashes = BlockHashes({std::span<const uint8_t>(file).subspan(kHeaderBytes)});
  h.hashesHash = XXH3_64bits(hashes.data(), hashes.size());
  file.insert(file.end(), hashes.begin(), hashes.end());
  PutHeader(file.data(), h);
}

// A row's record as read: its place in the name order, its INDEX_FILE
// offset, where its four levels' entries lie, and its name, identifier and
// city.
struct SearchCache::Record {
  uint32_t slot, entry, level[4];
  const char *name, *ident, *city;
};

SearchCache::~SearchCache() {
  if (m_body) ::munmap(m_body, size_t(m_bodySize));
}

bool SearchCache::Open(const std::string& cachePath, const WinePrefix& prefix, const std::string& simFolder) {
  PairVersion pair;
  Header h;
  if (m_body || !CurrentPair(prefix, simFolder, &pair) || !OpenCurrent(cachePath, simFolder, pair, &m_file, &h))
    return false;
  m_path = cachePath;
  std::vector<uint8_t> hashes(8 * h.blockCount());
  if (!ReadFileBytes(m_file.fd.get(), h.hashesAt(), hashes.size(), hashes.data()) ||
      XXH3_64bits(hashes.data(), hashes.size()) != h.hashesHash) {
    Damaged();
    return false;
  }
  m_hashes.resize(h.blockCount());
  for (size_t b = 0; b < m_hashes.size(); ++b) m_hashes[b] = ReadU64(hashes.data() + 8 * b);
  m_loaded.assign(m_hashes.size(), 0);
  m_bodySize = h.hashesAt() - kHeaderBytes;
  if (m_bodySize > 0) {
    // Pages the system gives only as the blocks on them are read.
    void* body = ::mmap(nullptr, size_t(m_bodySize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (body == MAP_FAILED) return false;
    m_body = static_cast<uint8_t*>(body);
  }
  m_slotCount = h.slotCount();
  m_identCount = h.identCount();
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
  struct stat mine, there;
  if (::fstat(m_file.fd.get(), &mine) == 0 && ::stat(m_path.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
      mine.st_ino == there.st_ino)
    ::unlink(m_path.c_str());
}

bool SearchCache::Ensure(uint64_t offset, uint64_t length) {
  if (m_damaged || !m_body || offset < kHeaderBytes || !RangeInside(m_bodySize, offset - kHeaderBytes, length)) {
    Damaged();
    return false;
  }
  if (length == 0) return true;
  const uint64_t first = (offset - kHeaderBytes) / kBlockBytes;
  const uint64_t last = (offset - kHeaderBytes + length - 1) / kBlockBytes;
  for (uint64_t b = first; b <= last;) {
    if (m_loaded[b]) {
      ++b;
      continue;
    }
    // A run of blocks not read yet comes in one read, then each is checked.
    uint64_t e = b + 1;
    while (e <= last && !m_loaded[e]) ++e;
    const uint64_t begin = b * kBlockBytes;
    const uint64_t size = std::min<uint64_t>(e * kBlockBytes, m_bodySize) - begin;
    // A file cut short or changed since its header was read fails here.
    if (!ReadFileBytes(m_file.fd.get(), kHeaderBytes + begin, size, m_body + begin)) {
      Damaged();
      return false;
    }
    for (uint64_t c = b; c < e; ++c) {
      const uint64_t at = c * kBlockBytes;
      if (XXH3_64bits(m_body + at, std::min<uint64_t>(kBlockBytes, m_bodySize - at)) != m_hashes[c]) {
        Damaged();
        return false;
      }
      m_loaded[c] = 1;
    }
    b = e;
  }
  return true;
}

const uint8_t* SearchCache::Bytes(uint64_t offset, uint64_t length) {
  return Ensure(offset, length) ? m_body + (offset - kHeaderBytes) : nullptr;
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

const uint8_t* SearchCache::RecordHead(uint64_t at, Section section) {
  if (at < m_at[section] || !RangeInside(m_size[section], at - m_at[section], kRecordHead)) {
    Damaged();
    return nullptr;
  }
  return Bytes(at, kRecordHead);
}

const char* SearchCache::RecordName(uint64_t at, Section section) {
  return RecordHead(at, section) ? TextIn(at + kRecordHead, section) : "";
}

bool SearchCache::ReadRecord(uint64_t at, Section section, Record* r) {
  const uint8_t* p = RecordHead(at, section);
  if (!p) return false;
  r->slot = ReadU32(p);
  r->entry = ReadU32(p + 4);
  for (int k = 0; k < 4; ++k) r->level[k] = ReadU32(p + 8 + 4 * k);
  r->name = TextIn(at + kRecordHead, section);
  r->ident = m_damaged ? "" : TextIn(at + kRecordHead + std::strlen(r->name) + 1, section);
  r->city = m_damaged ? "" : TextIn(at + kRecordHead + std::strlen(r->name) + std::strlen(r->ident) + 2, section);
  return !m_damaged;
}

const char* SearchCache::LevelName(int level, uint32_t at, uint32_t* groupFirst, uint32_t* groupCount, bool* listed) {
  const Section section = Section(kCities + level);
  if (!RangeInside(m_size[section], at, kLevelHead + 1)) {
    Damaged();
    return "";
  }
  const uint8_t* p = Bytes(m_at[section] + at, kLevelHead);
  if (!p) return "";
  if (groupFirst) *groupFirst = ReadU32(p);
  if (groupCount) *groupCount = ReadU32(p + 4);
  if (listed) *listed = p[8] != 0;
  return TextIn(m_at[section] + at + kLevelHead, section);
}

bool SearchCache::MatchLevel(int level, const std::string& name, std::vector<uint32_t>* matches) {
  const Section section = Section(kCities + level);
  for (uint64_t at = 0; at < m_size[section] && !m_damaged;) {
    bool listed = false;
    const char* entryName = LevelName(level, uint32_t(at), nullptr, nullptr, &listed);
    if (listed && CompareNoCase(entryName, name.c_str()) == 0) matches->push_back(uint32_t(at));
    at += kLevelHead + std::strlen(entryName) + 1;
  }
  return !m_damaged;
}

bool SearchCache::Search(const CachedQuery& query, std::vector<uint64_t>* rows) {
  rows->clear();
  if (!m_body && m_slotCount > 0) return false;
  std::vector<uint32_t> matches[4];
  bool filtered = false;
  for (int k = 0; k < 4; ++k) {
    if (!query.above[k]) continue;
    filtered = true;
    if (!MatchLevel(k, *query.above[k], &matches[k])) return false;
    // No entry of that name: no airport passes.
    if (matches[k].empty()) return true;
  }
  auto passes = [&](const Record& r) {
    for (int k = 0; k < 4; ++k)
      if (query.above[k] && !std::binary_search(matches[k].begin(), matches[k].end(), r.level[k])) return false;
    return query.id.empty() || StartsWithNoCase(r.ident, query.id);
  };
  auto recordAt = [&](Section index, Section records, uint64_t i) { return m_at[records] + U32(index, i); };
  auto nameAt = [&](Section index, Section records, uint64_t i) {
    return RecordName(recordAt(index, records, i), records);
  };

  if (query.above[kCountryLevel]) {
    // The rows of each country so named stand together, by name.
    std::vector<std::pair<uint32_t, uint64_t>> found;
    for (uint32_t country : matches[kCountryLevel]) {
      uint32_t first = 0, count = 0;
      LevelName(kCountryLevel, country, &first, &count, nullptr);
      if (m_damaged || !RangeInside(m_slotCount, first, count)) {
        Damaged();
        return false;
      }
      auto groupName = [&](size_t j) { return nameAt(kCountryIndex, kCountryRecords, first + j); };
      const auto [lo, hi] =
          query.name.empty() ? std::pair<size_t, size_t>{0, count} : PrefixRange(count, query.name, groupName);
      for (size_t j = lo; j < hi && !m_damaged; ++j) {
        const uint64_t at = recordAt(kCountryIndex, kCountryRecords, first + j);
        Record r;
        if (ReadRecord(at, kCountryRecords, &r) && passes(r)) found.emplace_back(r.slot, at);
      }
    }
    if (matches[kCountryLevel].size() > 1) std::sort(found.begin(), found.end());
    for (const auto& f : found) rows->push_back(f.second);
    return !m_damaged;
  }

  std::pair<size_t, size_t> names{0, m_slotCount};
  if (!query.name.empty())
    names = PrefixRange(m_slotCount, query.name, [&](size_t i) { return nameAt(kSlotIndex, kRecords, i); });
  std::vector<uint32_t> slots;
  if (query.id.empty()) {
    for (size_t i = names.first; i < names.second; ++i) slots.push_back(uint32_t(i));
  } else {
    const auto [lo, hi] = PrefixRange(m_identCount, query.id, [&](size_t i) {
      Record r;
      return ReadRecord(recordAt(kSlotIndex, kRecords, U32(kIdentOrder, i)), kRecords, &r) ? r.ident : "";
    });
    for (size_t i = lo; i < hi && !m_damaged; ++i) {
      const uint32_t slot = U32(kIdentOrder, i);
      if (slot >= names.first && slot < names.second) slots.push_back(slot);
    }
    // Places in the name order ascend as the names do.
    std::sort(slots.begin(), slots.end());
  }
  for (uint32_t slot : slots) {
    if (m_damaged) break;
    const uint64_t at = recordAt(kSlotIndex, kRecords, slot);
    Record r;
    if (!filtered || (ReadRecord(at, kRecords, &r) && passes(r))) rows->push_back(at);
  }
  return !m_damaged;
}

bool SearchCache::Row(uint64_t row, CachedRow* cells) {
  cells->cells.fill("");
  cells->entry = 0;
  // A row lies in one of the two sections of records.
  const Section section = row >= m_at[kCountryRecords] ? kCountryRecords : kRecords;
  Record r;
  if (!ReadRecord(row, section, &r)) return false;
  CachedRow out;
  out.entry = r.entry;
  out.cells[0] = r.name;
  out.cells[1] = r.ident;
  out.cells[2] = r.city;
  for (int k = 1; k < 4; ++k) out.cells[2 + k] = LevelName(k, r.level[k], nullptr, nullptr, nullptr);
  if (m_damaged) return false;
  *cells = out;
  return true;
}

bool SearchCache::Prepare(const std::vector<uint64_t>& rows) {
  CachedRow cells;
  for (uint64_t row : rows)
    if (!Row(row, &cells)) return false;
  return true;
}

}  // namespace wexo
