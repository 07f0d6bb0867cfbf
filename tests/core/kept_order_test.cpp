// The airport order kept beside the search cache: an open of the very same
// pair takes it and gets the order it would have worked out, whatever the
// identifiers; an open of other files does not; and no bytes of the file,
// however crafted, make an open take numbers that disagree with the pair.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "format_writer/index_writer.h"
#include "index/airport_order.h"
#include "index/facility_index.h"
#include "index/search_cache.h"
#include "platform/mapped_file.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using formats::IndexWriter;
using testing::TempDir;

const std::string kSampleFs2002 = std::string(WEXO_SAMPLE_PREFIX) + "/drive_c/Program Files/Microsoft Games/FS2002";

// Every number an order gives, for comparing two orders whole.
struct OrderNumbers {
  std::vector<uint32_t> byName, byIdent, identless, runEnds, folded, cities, cityOf;
  std::vector<bool> shares;
  std::vector<size_t> stretch;
  bool shared = false, stretches = false;
  uint32_t first = 0, last = 0;
  int shift = 0;
  bool operator==(const OrderNumbers&) const = default;
};

OrderNumbers NumbersOf(const AirportOrder& o) {
  OrderNumbers n;
  n.byName = o.byName();
  for (size_t i = 0; i < o.identCount(); ++i) {
    n.byIdent.push_back(o.IdentOrderAirport(i));
    n.shares.push_back(o.SharesIdentWithPrevious(i));
    if (o.HasIdentStretches()) n.stretch.push_back(o.IdentStretch(i));
  }
  n.identless = o.identlessSlots();
  n.runEnds = o.identStretchRunEnds();
  n.folded = o.foldedNames();
  n.cities = o.cities();
  for (size_t i = 0; i < o.size(); ++i) n.cityOf.push_back(o.CityNumberAt(i));
  n.shared = o.HasSharedIdents();
  n.stretches = o.HasIdentStretches();
  n.first = o.firstAirport();
  n.last = o.lastAirport();
  n.shift = o.markShift();
  return n;
}

// Opens the pair in `folder`, with the order kept at `orderPath`.
void OpenKept(const std::string& folder, const std::string& orderPath, FacilityIndex& index) {
  ASSERT_TRUE(OpenIndexPair(WinePrefix(), folder, index, KeptOrderAt(orderPath, WinePrefix(), folder)));
}

// Tables of airports whose identifiers are each their own, shared, missing
// now and then or every other time, and copies of names side by side (the
// identifier order's stretches in long runs); names beyond A-Z; cities in
// several states and countries.
enum Kind { kUnique, kShared, kFewMissing, kManyMissing, kCopies };
void WriteKind(Kind kind, const std::string& folder) {
  IndexWriter w;
  std::vector<uint32_t> cities;
  for (const char* r : {"Europe", "Asia"}) {
    const uint32_t region = w.AddRegion(r);
    for (const char* c : {"Freedonia", "Sylvania"}) {
      const uint32_t state = w.AddState("Riverside", w.AddCountry(c, region));
      cities.push_back(w.AddCity("Port", state));
      cities.push_back(w.AddCity("Hill", state));
    }
  }
  std::mt19937 random(5);
  for (int i = 0; i < 1500; ++i) {
    std::string name = (i % 9 == 0 ? "\xC9"
                                     "cole "
                                   : "Airport ") +
                       std::to_string(random() % 900);
    std::string ident = "ID" + std::to_string(kind == kShared ? random() % 200 : random() % 100000);
    if (kind == kCopies) {
      name = "Airport " + std::to_string((i / 20) * 7919 % 75);
      ident = "ID" + std::to_string(i / 20) + "-" + std::to_string(i % 20);
    }
    if ((kind == kFewMissing || kind == kCopies) && i % 300 == 5) ident.clear();
    if (kind == kManyMissing && i % 2 == 0) ident.clear();
    w.AddAirport(name, ident, cities[random() % cities.size()]);
  }
  w.WriteTo(folder);
}

TEST(KeptOrder, IsTheOrderTheOpenWorksOutWhateverTheIdentifiers) {
  struct World {
    const char* what;
    std::string folder;
  };
  std::vector<TempDir> dirs(5);
  std::vector<World> worlds = {{"the sample", kSampleFs2002}};
  const char* kinds[] = {"unique identifiers", "shared identifiers", "a few missing", "every other missing",
                         "copies of names"};
  for (int k = 0; k < 5; ++k) {
    WriteKind(Kind(k), dirs[k].path());
    worlds.push_back({kinds[k], dirs[k].path()});
  }
  for (const World& world : worlds) testing::WaitUntilPairSettled(world.folder);
  for (const World& world : worlds) {
    SCOPED_TRACE(world.what);
    TempDir cache;
    const std::string orderPath = cache / "quorvent/search-1-order.cache";
    FacilityIndex built;
    ASSERT_EQ(testing::OpenPairMessage(WinePrefix(), world.folder, built), "");
    ASSERT_TRUE(WriteOrderCache(orderPath, WinePrefix(), world.folder, built));
    FacilityIndex kept;
    OpenKept(world.folder, orderPath, kept);
    EXPECT_TRUE(kept.orderWasKept());
    EXPECT_TRUE(NumbersOf(kept.order()) == NumbersOf(built.order()));
    if (std::string(world.what) == "copies of names") {
      EXPECT_FALSE(kept.order().identStretchRunEnds().empty());
    }
    if (std::string(world.what) == "every other missing") {
      EXPECT_TRUE(kept.order().HasIdentStretches());
    }
  }
}

// A pair of files in a folder of its own, with its order kept.
class KeptPair : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteKind(kFewMissing, m_sim.path());
    testing::WaitUntilPairSettled(m_sim.path());
    ASSERT_EQ(testing::OpenPairMessage(WinePrefix(), m_sim.path(), m_built), "");
    ASSERT_TRUE(WriteOrderCache(m_orderPath, WinePrefix(), m_sim.path(), m_built));
  }
  std::string Bytes() const {
    std::ifstream in(m_orderPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void Put(const std::string& bytes) const {
    std::ofstream(m_orderPath, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(m_orderPath.c_str(), 0600);
  }
  TempDir m_sim, m_cacheHome;
  const std::string m_orderPath = m_cacheHome / "cache/quorvent/search-1-order.cache";
  FacilityIndex m_built;
};

TEST_F(KeptPair, IsNotTakenForOtherFilesOrAnotherFolder) {
  FacilityIndex index;
  OpenKept(m_sim.path(), m_orderPath, index);
  ASSERT_TRUE(index.orderWasKept());
  // Another folder's order, even of the same files, is not this one's.
  OpenKept(m_sim.path() + "/", m_orderPath, index);
  EXPECT_FALSE(index.orderWasKept());
  // INDEX_FILE's time moved: the files are other files now.
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (m_sim / "INDEX_FILE").c_str(), times, 0), 0);
  OpenKept(m_sim.path(), m_orderPath, index);
  EXPECT_FALSE(index.orderWasKept());
  EXPECT_TRUE(NumbersOf(index.order()) == NumbersOf(m_built.order()));
  // Nor are bytes read from memory any files' at all.
  FacilityIndex fromMemory;
  IndexProblem problem;
  std::ifstream inIndex(m_sim / "INDEX_FILE", std::ios::binary), inStr(m_sim / "STR_INDEX", std::ios::binary);
  const std::string idx((std::istreambuf_iterator<char>(inIndex)), std::istreambuf_iterator<char>());
  const std::string str((std::istreambuf_iterator<char>(inStr)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(OpenIndexPairFromMemory(reinterpret_cast<const uint8_t*>(idx.data()), idx.size(),
                                      reinterpret_cast<const uint8_t*>(str.data()), str.size(), fromMemory, &problem));
  EXPECT_FALSE(fromMemory.orderWasKept());
}

// The order's numbers changed where they lie in the file, the file then made
// whole again (every hash right): numbers that disagree with the pair are
// refused, the order is worked out as without a file, and the file removed.
TEST_F(KeptPair, NumbersThatDisagreeWithThePairAreNeverTaken) {
  const std::string good = Bytes();
  const size_t n = m_built.order().size(), idents = m_built.order().identCount();
  const size_t folded = m_built.order().foldedNames().size(), cities = m_built.order().cities().size();
  ASSERT_GT(folded, 0u);
  ASSERT_GT(cities, 2u);
  // Where the order's numbers begin: past the file's header and the
  // order's four counts.
  const size_t body = 4096 + 16;
  const size_t byName = body, byIdent = byName + 4 * n, foldedAt = byIdent + 4 * idents;
  const size_t citiesAt = foldedAt + 4 * folded, cityOf = citiesAt + 4 * cities;
  auto put32 = [](std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
  };
  auto get32 = [](const std::string& b, size_t at) { return ReadU32(reinterpret_cast<const uint8_t*>(b.data() + at)); };
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
  };
  const Case cases[] = {
      {"an airport twice by name", [&](std::string& b) { put32(b, byName + 4, get32(b, byName)); }},
      {"an offset no airport has", [&](std::string& b) { put32(b, byName, get32(b, byName) + 1); }},
      {"an offset past the file", [&](std::string& b) { put32(b, byName, 0x7FFFFFF0u); }},
      {"an airport twice by identifier", [&](std::string& b) { put32(b, byIdent + 4, get32(b, byIdent)); }},
      {"a folded name past the airports", [&](std::string& b) { put32(b, foldedAt, uint32_t(n)); }},
      {"a city number past the cities", [&](std::string& b) { put32(b, cityOf, uint32_t(cities)); }},
      {"another airport's city", [&](std::string& b) { put32(b, citiesAt, get32(b, citiesAt + 4)); }},
      {"a city that is no airport's", [&](std::string& b) { put32(b, citiesAt, 4096); }},
      {"more airports than the pair has", [&](std::string& b) { put32(b, 4096, uint32_t(n + 1)); }},
      {"the counts past the numbers", [&](std::string& b) { put32(b, 4096 + 12, uint32_t(cities + 1)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes(good.begin(), good.end());
    std::string changed = good;
    c.change(changed);
    bytes.assign(changed.begin(), changed.end());
    SealSearchCache(bytes, WinePrefix(), m_sim.path());
    Put(std::string(bytes.begin(), bytes.end()));
    FacilityIndex index;
    OpenKept(m_sim.path(), m_orderPath, index);
    EXPECT_FALSE(index.orderWasKept());
    EXPECT_TRUE(NumbersOf(index.order()) == NumbersOf(m_built.order()));
    EXPECT_FALSE(fs::exists(m_orderPath));
  }
  // A byte changed and the file left as it is: its hash tells.
  std::string damaged = good;
  damaged[byName + 2] ^= 0x10;
  Put(damaged);
  FacilityIndex index;
  OpenKept(m_sim.path(), m_orderPath, index);
  EXPECT_FALSE(index.orderWasKept());
  EXPECT_TRUE(NumbersOf(index.order()) == NumbersOf(m_built.order()));
  // The good bytes again are taken: the cases failed for their change alone.
  Put(good);
  OpenKept(m_sim.path(), m_orderPath, index);
  EXPECT_TRUE(index.orderWasKept());
}

}  // namespace
}  // namespace wexo
