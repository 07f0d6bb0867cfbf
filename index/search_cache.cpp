#include "index/search_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "index/index_layout.h"
#include "index/prefix_range.h"

namespace wexo {
namespace {

// The file: a header of kHeaderBytes, the body (slot records, the
// identifier order, the four levels' names, the texts), then one hash per
// block of the body. Every number is little-endian.
//
// Header fields, by offset:
//   0 magic, 8 version, 12 block size, 16 slots, 20 identifiers,
//   24 the four levels' entries (4 x u32), 40 where the slots, the
//   identifier order, the four levels (4 x u64) and the texts begin, 96 the
//   texts' size, 104 where the hashes begin, 112 blocks, 120 the hash of the
//   hashes, 128 the pair's identity (2 x 5 x u64), 208 the folder's length
//   and then its bytes; the header's own hash in its last eight bytes.
constexpr char kMagic[8] = {'W', 'X', 'S', 'R', 'C', 'H', '\0', '\x01'};
constexpr uint32_t kVersion = 1;
constexpr uint64_t kHeaderBytes = 4096;
constexpr uint32_t kBlockBytes = 16 * 1024;
constexpr uint64_t kKeyAt = 128;
constexpr uint64_t kFolderAt = 208;
constexpr uint64_t kMaxFolderBytes = kHeaderBytes - 8 - kFolderAt - 4;
// A slot: the airport's offset, where its name and identifier lie among the
// texts, and its entry at each of the four levels above it.
constexpr uint64_t kSlotBytes = 24;
// A level's entry: where its name lies among the texts, and whether the
// level's table lists it.
constexpr uint64_t kDictBytes = 8;
// The largest cache read: 1,000,000 airports take about 60 MB.
constexpr uint64_t kMaxCacheBytes = 1ull << 30;
// The tables that list the entries one to four steps above an airport.
constexpr IndexTable kLevelTables[4] = {IndexTable::City, IndexTable::State, IndexTable::Country, IndexTable::Region};

uint64_t ReadU64(const uint8_t* p) { return uint64_t(ReadU32(p)) | uint64_t(ReadU32(p + 4)) << 32; }

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutU64(uint8_t* p, uint64_t v) {
  PutU32(p, uint32_t(v));
  PutU32(p + 4, uint32_t(v >> 32));
}

using PairKey = std::array<uint64_t, 10>;

PairKey KeyOf(const FileInformation& index, const FileInformation& str) {
  PairKey key{};
  size_t k = 0;
  for (const FileInformation* f : {&index, &str}) {
    key[k++] = uint64_t(f->fileSizeHigh) << 32 | f->fileSizeLow;
    key[k++] = uint64_t(f->lastWriteTime);
    key[k++] = uint64_t(f->creationTime);
    key[k++] = f->volumeSerialNumber;
    key[k++] = uint64_t(f->fileIndexHigh) << 32 | f->fileIndexLow;
  }
  return key;
}

struct Header {
  uint32_t blockSize, slotCount, identCount, dictCount[4];
  uint64_t slotsAt, identAt, dictAt[4], textAt, textSize, hashesAt, blockCount, hashesHash;
  PairKey key;
  std::string folder;
};

// The sections' places as the writer lays them out, one after another from
// the header on: a header naming any other places is not one of ours.
bool LaidOutInOrder(const Header& h) {
  uint64_t at = kHeaderBytes;
  if (h.slotsAt != at) return false;
  at += kSlotBytes * h.slotCount;
  if (h.identAt != at) return false;
  at += 4ull * h.identCount;
  for (int k = 0; k < 4; ++k) {
    if (h.dictAt[k] != at) return false;
    at += kDictBytes * h.dictCount[k];
  }
  if (h.textAt != at) return false;
  at += h.textSize;
  const uint64_t body = at - kHeaderBytes;
  return h.hashesAt == at && h.identCount <= h.slotCount && h.textSize < kMaxCacheBytes &&
         h.blockCount == (body + h.blockSize - 1) / h.blockSize;
}

// Reads and checks the header of an open cache file: ours, whole, and laid
// out as the writer lays it out within the file's size.
bool ReadHeader(const OpenedFile& file, Header* h) {
  uint8_t b[kHeaderBytes];
  if (file.size() < kHeaderBytes || !ReadFileBytes(file.fd.get(), 0, kHeaderBytes, b)) return false;
  if (std::memcmp(b, kMagic, sizeof kMagic) != 0 || ReadU32(b + 8) != kVersion) return false;
  if (XXH3_64bits(b, kHeaderBytes - 8) != ReadU64(b + kHeaderBytes - 8)) return false;
  h->blockSize = ReadU32(b + 12);
  h->slotCount = ReadU32(b + 16);
  h->identCount = ReadU32(b + 20);
  for (int k = 0; k < 4; ++k) h->dictCount[k] = ReadU32(b + 24 + 4 * k);
  h->slotsAt = ReadU64(b + 40);
  h->identAt = ReadU64(b + 48);
  for (int k = 0; k < 4; ++k) h->dictAt[k] = ReadU64(b + 56 + 8 * k);
  h->textAt = ReadU64(b + 88);
  h->textSize = ReadU64(b + 96);
  h->hashesAt = ReadU64(b + 104);
  h->blockCount = ReadU64(b + 112);
  h->hashesHash = ReadU64(b + 120);
  for (size_t k = 0; k < h->key.size(); ++k) h->key[k] = ReadU64(b + kKeyAt + 8 * k);
  const uint32_t folderLength = ReadU32(b + kFolderAt);
  if (folderLength > kMaxFolderBytes) return false;
  h->folder.assign(reinterpret_cast<const char*>(b + kFolderAt + 4), folderLength);
  if (h->blockSize != kBlockBytes || !LaidOutInOrder(*h)) return false;
  return h->hashesAt + 8 * h->blockCount == file.size();
}

// The identity the pair in `simFolder` has now; false when either file is
// not there to stat.
bool CurrentPairKey(const std::string& simFolder, PairKey* key) {
  FileInformation index, str;
  if (!FileInformationAt(IndexFilePath(simFolder), &index) || !FileInformationAt(StrIndexPath(simFolder), &str))
    return false;
  *key = KeyOf(index, str);
  return true;
}

// The cache file at `path` if it is whole in its header and was written
// from the pair `key` names in `simFolder`.
bool OpenCurrent(const std::string& path, const std::string& simFolder, const PairKey& key, OpenedFile* file,
                 Header* h) {
  if (path.empty() || !OpenRegularFile(path, kMaxCacheBytes, file)) return false;
  return ReadHeader(*file, h) && h->folder == simFolder && h->key == key;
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

// Writes `bytes` to a new file beside `path` and renames it over `path`.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (!MakeFolders(path)) return false;
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// The entries `steps` steps above each airport of the name order, and the
// level's own list of them: ascending, each once.
struct Level {
  std::vector<uint32_t> entries;  // ascending
  std::vector<uint32_t> bySlot;   // index into entries
};

}  // namespace

bool WriteSearchCache(const std::string& cachePath, const std::string& simFolder, const FacilityIndex& index) {
  if (cachePath.empty() || !index.isOpen() || simFolder.size() > kMaxFolderBytes) return false;
  const MappedFile* idx = index.indexFile.get();
  const MappedFile* str = index.strIndex.get();
  // Only a pair read from its files has an identity to key the cache by.
  for (const MappedFile* f : {idx, str})
    if (f->mappingHandle != kOwnedCopy && f->mappingHandle != kOwnedPages) return false;
  const AirportOrder& order = index.order();
  const int32_t tableCount = AirportCount(str);
  if (tableCount < 0 || order.size() != size_t(tableCount)) return false;
  const PairKey key = KeyOf(idx->info, str->info);
  {
    OpenedFile existing;
    Header h;
    if (OpenCurrent(cachePath, simFolder, key, &existing, &h)) return true;
  }
  // What was read must still be what the files hold, or the cache would
  // vouch for bytes nobody checked.
  if (MappedFileChangedOnDisk(idx) || MappedFileChangedOnDisk(str)) return false;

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
  // The place in the name order of each airport, by its bit in the order's
  // map of airport offsets.
  std::vector<uint32_t> slotOf;
  if (n > 0) {
    slotOf.resize((size_t(order.lastAirport() - order.firstAirport()) >> order.markShift()) + 1);
    for (uint32_t i = 0; i < n; ++i) slotOf[(byName[i] - order.firstAirport()) >> order.markShift()] = i;
  }

  Header h{};
  h.blockSize = kBlockBytes;
  h.slotCount = n;
  h.identCount = uint32_t(order.identCount());
  for (int k = 0; k < 4; ++k) h.dictCount[k] = uint32_t(levels[k].entries.size());
  h.slotsAt = kHeaderBytes;
  h.identAt = h.slotsAt + kSlotBytes * n;
  uint64_t at = h.identAt + 4ull * h.identCount;
  for (int k = 0; k < 4; ++k) {
    h.dictAt[k] = at;
    at += kDictBytes * h.dictCount[k];
  }
  h.textAt = at;

  std::vector<uint8_t> text;
  auto addText = [&](const char* s) {
    const uint32_t where = uint32_t(text.size());
    text.insert(text.end(), s, s + std::strlen(s) + 1);
    return where;
  };
  std::vector<uint8_t> file(h.textAt);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* slot = file.data() + h.slotsAt + kSlotBytes * i;
    PutU32(slot, byName[i]);
    PutU32(slot + 4, addText(EntryName(idx, byName[i])));
    addText(AirportIdentText(idx, byName[i]));
    for (int k = 0; k < 4; ++k) PutU32(slot + 8 + 4 * k, levels[k].bySlot[i]);
  }
  for (uint32_t i = 0; i < h.identCount; ++i)
    PutU32(file.data() + h.identAt + 4 * i,
           slotOf[(order.IdentOrderAirport(i) - order.firstAirport()) >> order.markShift()]);
  for (int k = 0; k < 4; ++k) {
    const int32_t count = TableCount(str, kLevelTables[k]);
    const uint8_t* table = count > 0 ? TableStart(str, kLevelTables[k]) : nullptr;
    std::vector<uint32_t> listed;
    for (int32_t i = 0; table && i < count; ++i) listed.push_back(TableElement(table, i));
    std::sort(listed.begin(), listed.end());
    for (size_t d = 0; d < levels[k].entries.size(); ++d) {
      const uint32_t entry = levels[k].entries[d];
      uint8_t* rec = file.data() + h.dictAt[k] + kDictBytes * d;
      PutU32(rec, addText(EntryName(idx, entry)));
      PutU32(rec + 4, std::binary_search(listed.begin(), listed.end(), entry) ? 1 : 0);
    }
  }
  h.textSize = text.size();
  file.insert(file.end(), text.begin(), text.end());
  h.hashesAt = file.size();
  const uint64_t body = h.hashesAt - kHeaderBytes;
  h.blockCount = (body + kBlockBytes - 1) / kBlockBytes;
  std::vector<uint8_t> hashes(8 * h.blockCount);
  for (uint64_t b = 0; b < h.blockCount; ++b) {
    const uint64_t begin = kHeaderBytes + b * kBlockBytes;
    PutU64(hashes.data() + 8 * b, XXH3_64bits(file.data() + begin, std::min<uint64_t>(kBlockBytes, h.hashesAt - begin)));
  }
  h.hashesHash = XXH3_64bits(hashes.data(), hashes.size());
  file.insert(file.end(), hashes.begin(), hashes.end());

  uint8_t* head = file.data();
  std::memcpy(head, kMagic, sizeof kMagic);
  PutU32(head + 8, kVersion);
  PutU32(head + 12, h.blockSize);
  PutU32(head + 16, h.slotCount);
  PutU32(head + 20, h.identCount);
  for (int k = 0; k < 4; ++k) PutU32(head + 24 + 4 * k, h.dictCount[k]);
  PutU64(head + 40, h.slotsAt);
  PutU64(head + 48, h.identAt);
  for (int k = 0; k < 4; ++k) PutU64(head + 56 + 8 * k, h.dictAt[k]);
  PutU64(head + 88, h.textAt);
  PutU64(head + 96, h.textSize);
  PutU64(head + 104, h.hashesAt);
  PutU64(head + 112, h.blockCount);
  PutU64(head + 120, h.hashesHash);
  for (size_t k = 0; k < key.size(); ++k) PutU64(head + kKeyAt + 8 * k, key[k]);
  PutU32(head + kFolderAt, uint32_t(simFolder.size()));
  std::memcpy(head + kFolderAt + 4, simFolder.data(), simFolder.size());
  PutU64(head + kHeaderBytes - 8, XXH3_64bits(head, kHeaderBytes - 8));
  return ReplaceFile(cachePath, file);
}

SearchCache::~SearchCache() {
  if (m_body) ::munmap(m_body, size_t(m_bodySize));
}

bool SearchCache::Open(const std::string& cachePath, const std::string& simFolder) {
  PairKey key;
  Header h;
  if (m_body || !CurrentPairKey(simFolder, &key) || !OpenCurrent(cachePath, simFolder, key, &m_file, &h)) return false;
  std::vector<uint8_t> hashes(8 * h.blockCount);
  if (!ReadFileBytes(m_file.fd.get(), h.hashesAt, hashes.size(), hashes.data()) ||
      XXH3_64bits(hashes.data(), hashes.size()) != h.hashesHash)
    return false;
  m_hashes.resize(h.blockCount);
  for (uint64_t b = 0; b < h.blockCount; ++b) m_hashes[b] = ReadU64(hashes.data() + 8 * b);
  m_loaded.assign(h.blockCount, 0);
  m_bodySize = h.hashesAt - kHeaderBytes;
  if (m_bodySize > 0) {
    // Pages the system gives only as blocks are read into them.
    void* body = ::mmap(nullptr, size_t(m_bodySize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (body == MAP_FAILED) return false;
    m_body = static_cast<uint8_t*>(body);
  }
  m_blockSize = h.blockSize;
  m_slotCount = h.slotCount;
  m_identCount = h.identCount;
  for (int k = 0; k < 4; ++k) {
    m_dictCount[k] = h.dictCount[k];
    m_dictAt[k] = h.dictAt[k];
  }
  m_slotsAt = h.slotsAt;
  m_identAt = h.identAt;
  m_textAt = h.textAt;
  m_textSize = h.textSize;
  return true;
}

bool SearchCache::Ensure(uint64_t offset, uint64_t length) {
  if (m_damaged || !m_body || offset < kHeaderBytes || !RangeInside(m_bodySize, offset - kHeaderBytes, length)) {
    m_damaged = true;
    return false;
  }
  if (length == 0) return true;
  const uint64_t first = (offset - kHeaderBytes) / m_blockSize;
  const uint64_t last = (offset - kHeaderBytes + length - 1) / m_blockSize;
  for (uint64_t b = first; b <= last; ++b) {
    if (m_loaded[b]) continue;
    const uint64_t begin = b * m_blockSize;
    const uint64_t size = std::min<uint64_t>(m_blockSize, m_bodySize - begin);
    // A file cut short or changed since its header was read fails here.
    if (!ReadFileBytes(m_file.fd.get(), kHeaderBytes + begin, size, m_body + begin) ||
        XXH3_64bits(m_body + begin, size) != m_hashes[b]) {
      m_damaged = true;
      return false;
    }
    m_loaded[b] = 1;
  }
  return true;
}

const uint8_t* SearchCache::Bytes(uint64_t offset, uint64_t length) {
  return Ensure(offset, length) ? m_body + (offset - kHeaderBytes) : nullptr;
}

const char* SearchCache::Text(uint32_t at) {
  if (at >= m_textSize) {
    m_damaged = true;
    return "";
  }
  // A text is at most kMaxNameBytes long, as the index it came from holds.
  const uint64_t window = std::min<uint64_t>(kMaxNameBytes + 1, m_textSize - at);
  const uint8_t* p = Bytes(m_textAt + at, window);
  if (!p || !std::memchr(p, 0, size_t(window))) {
    m_damaged = true;
    return "";
  }
  return reinterpret_cast<const char*>(p);
}

const uint8_t* SearchCache::Slot(uint32_t slot) {
  if (slot >= m_slotCount) {
    m_damaged = true;
    return nullptr;
  }
  return Bytes(m_slotsAt + kSlotBytes * slot, kSlotBytes);
}

const char* SearchCache::SlotName(uint32_t slot) {
  const uint8_t* p = Slot(slot);
  return p ? Text(ReadU32(p + 4)) : "";
}

const char* SearchCache::SlotIdent(uint32_t slot) {
  const uint8_t* p = Slot(slot);
  if (!p) return "";
  const uint32_t name = ReadU32(p + 4);
  const char* nameText = Text(name);
  // The identifier follows the name's terminator.
  return m_damaged ? "" : Text(name + uint32_t(std::strlen(nameText)) + 1);
}

const char* SearchCache::DictText(int level, uint32_t index, bool* listed) {
  if (index >= m_dictCount[level]) {
    m_damaged = true;
    return "";
  }
  const uint8_t* p = Bytes(m_dictAt[level] + kDictBytes * index, kDictBytes);
  if (!p) return "";
  if (listed) *listed = ReadU32(p + 4) != 0;
  return Text(ReadU32(p));
}

bool SearchCache::MatchAbove(const CachedQuery& query, std::vector<std::vector<char>>* allowed) {
  allowed->assign(4, {});
  for (int k = 0; k < 4; ++k) {
    if (!query.above[k]) continue;
    std::vector<char>& ok = (*allowed)[k];
    ok.assign(m_dictCount[k], 0);
    for (uint32_t d = 0; d < m_dictCount[k]; ++d) {
      bool listed = false;
      const char* name = DictText(k, d, &listed);
      ok[d] = listed && CompareNoCase(name, query.above[k]->c_str()) == 0;
    }
  }
  return !m_damaged;
}

bool SearchCache::Search(const CachedQuery& query, std::vector<uint32_t>* slots) {
  slots->clear();
  if (!m_body && m_slotCount > 0) return false;
  std::vector<std::vector<char>> allowed;
  if (!MatchAbove(query, &allowed)) return false;
  auto passes = [&](uint32_t slot) {
    const uint8_t* p = Slot(slot);
    if (!p) return false;
    for (int k = 0; k < 4; ++k) {
      if (!query.above[k]) continue;
      const uint32_t d = ReadU32(p + 8 + 4 * k);
      if (d >= m_dictCount[k]) {
        m_damaged = true;
        return false;
      }
      if (!allowed[k][d]) return false;
    }
    return true;
  };

  std::pair<size_t, size_t> names{0, m_slotCount};
  if (!query.name.empty())
    names = PrefixRange(m_slotCount, query.name, [&](size_t i) { return SlotName(uint32_t(i)); });
  if (query.id.empty()) {
    for (size_t i = names.first; i < names.second && !m_damaged; ++i)
      if (passes(uint32_t(i))) slots->push_back(uint32_t(i));
    return !m_damaged;
  }
  auto identSlot = [&](size_t i) -> uint32_t {
    const uint8_t* p = Bytes(m_identAt + 4 * i, 4);
    return p ? ReadU32(p) : 0;
  };
  const auto [lo, hi] = PrefixRange(m_identCount, query.id, [&](size_t i) { return SlotIdent(identSlot(i)); });
  // Places in the name order ascend as the names do: the found places,
  // sorted, are the rows in the search's order.
  for (size_t i = lo; i < hi && !m_damaged; ++i) {
    const uint32_t slot = identSlot(i);
    if (slot >= names.first && slot < names.second && passes(slot)) slots->push_back(slot);
  }
  std::sort(slots->begin(), slots->end());
  return !m_damaged;
}

bool SearchCache::Row(uint32_t slot, CachedRow* row) {
  for (const char*& cell : row->cells) cell = "";
  row->entry = 0;
  const uint8_t* p = Slot(slot);
  if (!p) return false;
  CachedRow r;
  r.entry = ReadU32(p);
  r.cells[0] = SlotName(slot);
  r.cells[1] = SlotIdent(slot);
  for (int k = 0; k < 4; ++k) r.cells[2 + k] = DictText(k, ReadU32(p + 8 + 4 * k), nullptr);
  if (m_damaged) return false;
  *row = r;
  return true;
}

bool SearchCache::Prepare(const std::vector<uint32_t>& slots) {
  CachedRow row;
  for (uint32_t slot : slots)
    if (!Row(slot, &row)) return false;
  return true;
}

}  // namespace wexo
