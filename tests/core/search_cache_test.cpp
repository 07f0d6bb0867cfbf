// The query tool's search cache: the rows it gives are the rows the open
// index gives, on the sample and on a crowd of equal names and places; it is
// not used once either file of the pair is another; and no damage to the
// cache file ever turns into a wrong row.
#include "index/search_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/test_support.h"
#include "format_writer/index_writer.h"
#include "index/airport_search.h"
#include "index/facility_index.h"
#include "index/place_names.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using formats::IndexWriter;
using testing::TempDir;
using testing::WaitUntilPairSettled;

const std::string kSampleFs2002 = std::string(WEXO_SAMPLE_PREFIX) + "/drive_c/Program Files/Microsoft Games/FS2002";

// The tables listing the entries one to four steps above an airport.
constexpr IndexTable kAboveTables[4] = {IndexTable::City, IndexTable::State, IndexTable::Country, IndexTable::Region};

bool Listed(const FacilityIndex& index, IndexTable table, uint32_t entry) {
  const int32_t count = TableCount(index.strIndex.get(), table);
  const uint8_t* start = count > 0 ? TableStart(index.strIndex.get(), table) : nullptr;
  for (int32_t i = 0; start && i < count; ++i)
    if (TableElement(start, i) == entry) return true;
  return false;
}

// The answer worked out from the open index: the search by name and ID,
// then the airports whose entry k steps up is listed in its table under the
// name asked for.
std::vector<uint32_t> Expected(const FacilityIndex& index, const CachedQuery& q) {
  AirportQuery query;
  query.name = q.name;
  query.id = q.id;
  std::vector<uint32_t> places[4];
  for (int k = 0; k < 4; ++k)
    if (q.above[k]) places[k] = PlacesNamed(index, kAboveTables[k], *q.above[k]);
  std::vector<uint32_t> kept;
  for (uint32_t airport : SearchAirports(index, query).rows) {
    bool in = true;
    uint32_t at = airport;
    for (int k = 0; k < 4 && in; ++k) {
      at = EntryParent(index.indexFile.get(), at);
      if (q.above[k]) in = Listed(index, kAboveTables[k], at) && std::count(places[k].begin(), places[k].end(), at);
    }
    if (in) kept.push_back(airport);
  }
  return kept;
}

struct Answer {
  bool ok = false;
  std::vector<uint32_t> entries;
  std::vector<std::array<std::string, 6>> cells;
};

Answer FromCache(const std::string& cachePath, const std::string& folder, const CachedQuery& q) {
  Answer a;
  SearchCache cache;
  std::vector<uint64_t> rows;
  if (!cache.Open(cachePath, WinePrefix(), folder) || !cache.Search(q, &rows) || !cache.Prepare(rows)) return a;
  for (uint64_t row : rows) {
    CachedRow r;
    if (!cache.Row(row, &r)) return a;
    a.entries.push_back(r.entry);
    a.cells.push_back({r.cells[0], r.cells[1], r.cells[2], r.cells[3], r.cells[4], r.cells[5]});
  }
  a.ok = true;
  return a;
}

std::array<std::string, 6> IndexCells(const FacilityIndex& index, uint32_t airport) {
  const AirportRowCells c = ReadAirportRow(index, airport);
  return {c.name, c.ident, c.city, c.state, c.country, c.region};
}

struct Question {
  std::string name, id;
  std::vector<std::pair<int, std::string>> above;  // level (0 city ... 3 region), name
};

CachedQuery QueryOf(const Question& question, std::vector<std::string>& names) {
  CachedQuery q;
  q.name = question.name;
  q.id = question.id;
  names.assign(4, "");
  for (const auto& [level, name] : question.above) {
    names[level] = name;
    q.above[level] = &names[level];
  }
  return q;
}

// Airports under two countries of one name (in two regions), equal names
// and identifiers, airports without identifiers, and some under the
// nameless city no table lists.
void WriteCrowd(IndexWriter& w) {
  std::vector<uint32_t> cities;
  for (const char* r : {"Europe", "Asia"}) {
    const uint32_t region = w.AddRegion(r);
    for (const char* c : {"Freedonia", "Sylvania"}) {
      const uint32_t country = w.AddCountry(std::string(r) == "Asia" && c[0] == 'F' ? "FREEDONIA" : c, region);
      const uint32_t state = w.AddState("Riverside", country);
      cities.push_back(w.AddCity("Port", state));
      cities.push_back(w.AddCity("Hill " + std::string(r), state));
      cities.push_back(w.AddLooseEntry("", w.AddState("Plains", country)));
    }
  }
  const char* names[] = {"Alpha",
                         "ALPHA",
                         "alpha field",
                         "Saint-Pierre A",
                         "SAINT-PIERRE A",
                         "Saint-Pierre",
                         "\xC9"
                         "cole",
                         "\xE9"
                         "cole",
                         "Beta",
                         "b",
                         "International Airport North",
                         "INTERNATIONAL AIRPORT north"};
  const char* idents[] = {"K1", "k1", "K10", "", "E\xE9", "LFPG", "", "LONGIDENTIFIER-AB-1"};
  std::mt19937 random(7);
  for (int i = 0; i < 400; ++i)
    w.AddAirport(names[random() % std::size(names)], idents[random() % std::size(idents)],
                 cities[random() % cities.size()]);
}

const std::vector<Question> kQuestions = {
    {},
    {"alpha", "", {}},
    {"ALPHA F", "", {}},
    {"saint-pierre", "", {}},
    {"\xE9", "", {}},
    {"san", "", {}},
    {"zzzz", "", {}},
    {"", "k", {}},
    {"", "K1", {}},
    {"a", "k1", {}},
    {"", "LF", {}},
    {"", "q9q9", {}},
    {"", "", {{2, "Freedonia"}}},
    {"", "", {{2, "France"}}},
    {"s", "", {{2, "united states"}}},
    {"", "k", {{2, "freedonia"}, {3, "Asia"}}},
    {"", "", {{1, "Riverside"}}},
    {"", "", {{1, "Plains"}, {0, ""}}},
    {"", "", {{0, "Port"}}},
    {"", "", {{0, "paris"}}},
    {"b", "", {{3, "Europe"}}},
    {"", "", {{3, "North America"}, {1, "Ontario"}}},
    {"", "", {{2, "Nowhere"}}},
    // Letters beyond A-Z: found by folding, with and without a country.
    {"ecole", "", {}},
    {"\xC9", "", {}},
    {"e", "", {{2, "Freedonia"}}},
    {"\xE9"
     "c",
     "k",
     {{2, "sylvania"}}},
    {"zurich", "", {}},
    {"sao", "", {{2, "Brazil"}}},
    // Several identifiers at once, overlapping.
    {"", "K1 LF", {}},
    {"", "k1,k, LONG", {{2, "freedonia"}}},
    {"e", "E LF", {}},
    // Places by case and accent, equal names first, else those they begin.
    {"", "", {{2, "FREE"}}},
    {"", "", {{1, "river"}, {0, "hill"}}},
    {"", "", {{0, "Hill Asia"}}},
    {"", "", {{3, "eu"}}},
    // Regions, states and cities with a name or identifier prefix, and
    // names that stand for several places.
    {"b", "", {{1, "Riverside"}}},
    {"", "k", {{1, "Riverside"}}},
    {"alpha", "", {{0, "Port"}}},
    {"", "K1 LF", {{0, "port"}}},
    {"", "", {{0, "Hill"}}},
    {"sa", "", {{0, "hill"}}},
    {"\xE9", "", {{0, "Port"}}},
    {"", "E", {{1, "plains"}}},
    {"", "", {{3, "Asia"}, {0, "Port"}}},
    {"INTERNATIONAL", "", {{3, "Asia"}}},
    {"", "LONG", {{3, "europe"}}},
    {"sa", "", {{1, "washington"}}},
    {"", "KS", {{0, "Seattle"}}},
    {"", "KSEA", {{3, "North America"}}},
    {"", "EG", {{3, "Europe"}}},
    {"", "", {{0, "san"}}},
    {"p", "", {{0, "Portland"}}},
    {"", "", {{0, "Springfield"}}},
    {"", "", {{1, "new"}}},
    {"", "", {{3, "Europe"}}},
};

class SearchCacheWorlds : public ::testing::Test {
 protected:
  // Opens the pair in `folder`, writes its cache and checks every question.
  void ExpectSameAnswers(const std::string& folder) {
    FacilityIndex index;
    ASSERT_EQ(wexo::testing::OpenPairMessage(WinePrefix(), folder, index), "");
    const std::string cachePath = m_cacheHome / "search.cache";
    ASSERT_TRUE(WriteSearchCache(cachePath, WinePrefix(), folder, index));
    {
      // Every block's hash and the header as a reader checks them, whatever
      // blocks the questions below happen to read: sealing the file again
      // (hashes taken anew over the body in one pass) changes no byte.
      std::ifstream in(cachePath, std::ios::binary);
      const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::vector<uint8_t> sealed = written;
      SealSearchCache(sealed, WinePrefix(), folder);
      EXPECT_GT(written.size(), 8192u);
      EXPECT_TRUE(sealed == written);
    }
    size_t rows = 0;
    for (const Question& question : kQuestions) {
      std::vector<std::string> names;
      const CachedQuery q = QueryOf(question, names);
      SCOPED_TRACE("name '" + q.name + "' id '" + q.id + "'");
      const Answer a = FromCache(cachePath, folder, q);
      ASSERT_TRUE(a.ok);
      const std::vector<uint32_t> expected = Expected(index, q);
      EXPECT_EQ(a.entries, expected);
      for (size_t i = 0; i < a.entries.size() && i < expected.size(); ++i)
        EXPECT_EQ(a.cells[i], IndexCells(index, expected[i]));
      rows += a.entries.size();
    }
    EXPECT_GT(rows, size_t(AirportCount(index.strIndex.get())));
  }
  // Every question's rows from the cache, turned round by name and ordered
  // by ID both ways, against the index's rows ordered as the list's
  // headings order them. Only rows without an identifier may be left to the
  // pair (false), never a wrong order.
  void ExpectHeadingOrders(const std::string& folder) {
    FacilityIndex index;
    ASSERT_EQ(wexo::testing::OpenPairMessage(WinePrefix(), folder, index), "");
    const std::string cachePath = m_cacheHome / "search.cache";
    ASSERT_TRUE(WriteSearchCache(cachePath, WinePrefix(), folder, index));
    size_t orderedById = 0;
    for (const Question& question : kQuestions) {
      std::vector<std::string> names;
      const CachedQuery q = QueryOf(question, names);
      SCOPED_TRACE("name '" + q.name + "' id '" + q.id + "'");
      const std::vector<uint32_t> expected = Expected(index, q);
      const bool identless = std::any_of(expected.begin(), expected.end(), [&](uint32_t airport) {
        return EntryIdent(index.indexFile.get(), airport) == 0;
      });
      for (int order = 0; order < 3; ++order) {
        const bool byId = order > 0, ascending = order == 1;
        SCOPED_TRACE(byId ? (ascending ? "by ID" : "by ID, descending") : "by name, descending");
        SearchCache cache;
        ASSERT_TRUE(cache.Open(cachePath, WinePrefix(), folder));
        std::vector<uint64_t> rows;
        ASSERT_TRUE(cache.Search(q, &rows));
        ASSERT_TRUE(cache.Prepare(rows));
        const bool ordered = byId ? cache.OrderByIdent(&rows, ascending) : cache.ReverseNameOrder(&rows);
        std::vector<uint32_t> sorted = expected;
        SortResultRows(index, sorted, byId ? 1 : 0, ascending);
        if (!ordered) {
          EXPECT_TRUE(byId && identless);
          continue;
        }
        std::vector<uint32_t> entries;
        for (uint64_t row : rows) {
          CachedRow r;
          ASSERT_TRUE(cache.Row(row, &r));
          entries.push_back(r.entry);
        }
        EXPECT_EQ(entries, sorted);
        if (byId) orderedById += entries.size();
      }
    }
    EXPECT_GT(orderedById, size_t(AirportCount(index.strIndex.get())) / 2);
  }
  TempDir m_cacheHome;
};

TEST_F(SearchCacheWorlds, AnswersAsTheIndexOnTheSample) { ExpectSameAnswers(kSampleFs2002); }

TEST_F(SearchCacheWorlds, OrdersAsTheListHeadingsOnTheSample) { ExpectHeadingOrders(kSampleFs2002); }

TEST_F(SearchCacheWorlds, OrdersAsTheListHeadingsOnACrowdOfEqualNamesAndIdentifiers) {
  TempDir sim;
  IndexWriter w;
  WriteCrowd(w);
  w.WriteTo(sim.path());
  WaitUntilPairSettled(sim.path());
  ExpectHeadingOrders(sim.path());
}

TEST_F(SearchCacheWorlds, AnswersAsTheIndexOnACrowdOfEqualNamesAndPlaces) {
  TempDir sim;
  IndexWriter w;
  WriteCrowd(w);
  w.WriteTo(sim.path());
  WaitUntilPairSettled(sim.path());
  ExpectSameAnswers(sim.path());
}

// A question about a place reads the blocks of its answer's rows (their
// records and the names of their places), the slots of its groups, and a
// few more to find the places and the name's slices by halving: never the
// whole cache. (With an identifier prefix that leaves more airports than the
// place holds, the place's group is read whole: not asked here.)
TEST_F(SearchCacheWorlds, APlaceQuestionReadsLittleMoreThanItsAnswer) {
  FacilityIndex index;
  ASSERT_EQ(wexo::testing::OpenPairMessage(WinePrefix(), kSampleFs2002, index), "");
  const std::string cachePath = m_cacheHome / "search.cache";
  ASSERT_TRUE(WriteSearchCache(cachePath, WinePrefix(), kSampleFs2002, index));
  const std::vector<Question> questions = {
      {"", "", {{0, "Seattle"}}},           {"", "", {{0, "Springfield"}}}, {"b", "", {{1, "Washington"}}},
      {"", "KSEA", {{3, "North America"}}}, {"", "", {{2, "France"}}},      {"sa", "", {{3, "Europe"}}},
      {"zzzz", "", {{3, "Europe"}}},        {"", "", {{1, "Nowhere"}}},
  };
  for (const Question& question : questions) {
    std::vector<std::string> names;
    const CachedQuery q = QueryOf(question, names);
    SCOPED_TRACE("name '" + q.name + "' id '" + q.id + "' place '" + question.above[0].second + "'");
    SearchCache cache;
    ASSERT_TRUE(cache.Open(cachePath, WinePrefix(), kSampleFs2002));
    std::vector<uint64_t> rows;
    ASSERT_TRUE(cache.Search(q, &rows));
    ASSERT_TRUE(cache.Prepare(rows));
    EXPECT_EQ(rows.size(), Expected(index, q).size());
    // What the rows alone need, read by a cache that is asked nothing else.
    SearchCache rowsOnly;
    ASSERT_TRUE(rowsOnly.Open(cachePath, WinePrefix(), kSampleFs2002));
    ASSERT_TRUE(rowsOnly.Prepare(rows));
    // The groups' slots: 1,024 to a block, a block more for each edge; the
    // halvings: some 16 steps each, of a few blocks.
    const uint64_t slotBlocks = rows.size() / 1024 + 4;
    EXPECT_LE(cache.blocksRead(), rowsOnly.blocksRead() + slotBlocks + 80)
        << rows.size() << " rows of " << cache.blockCount() << " blocks";
    if (rowsOnly.blocksRead() < cache.blockCount() / 8) {
      EXPECT_LT(cache.blocksRead(), cache.blockCount() / 4);
    }
  }
}

// A pair of files in a folder of its own, opened, with its cache written.
class CachedPair : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteCrowd(m_writer);
    m_writer.WriteTo(m_sim.path());
    WaitUntilPairSettled(m_sim.path());
    ASSERT_EQ(wexo::testing::OpenPairMessage(WinePrefix(), m_sim.path(), m_index), "");
    ASSERT_TRUE(WriteSearchCache(m_cachePath, WinePrefix(), m_sim.path(), m_index));
  }
  bool Opens() {
    SearchCache cache;
    return cache.Open(m_cachePath, WinePrefix(), m_sim.path());
  }
  TempDir m_sim, m_cacheHome;
  const std::string m_cachePath = m_cacheHome / "cache/quorvent/search.cache";
  IndexWriter m_writer;
  FacilityIndex m_index;
};

TEST_F(CachedPair, IsNotUsedOnceEitherFileIsAnother) {
  struct Case {
    const char* what;
    std::function<void(const std::string& sim)> change;
  };
  const Case cases[] = {
      {"INDEX_FILE's time moved",
       [](const std::string& sim) {
         const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, (sim + "/INDEX_FILE").c_str(), times, 0), 0);
       }},
      {"STR_INDEX rewritten in place with its own bytes and time",
       [](const std::string& sim) {
         const std::string path = sim + "/STR_INDEX";
         struct stat before;
         ASSERT_EQ(stat(path.c_str(), &before), 0);
         std::ifstream in(path, std::ios::binary);
         const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         in.close();
         usleep(20000);
         std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       }},
      {"INDEX_FILE replaced by a copy",
       [](const std::string& sim) {
         fs::copy_file(sim + "/INDEX_FILE", sim + "/copy");
         fs::rename(sim + "/copy", sim + "/INDEX_FILE");
       }},
      {"STR_INDEX removed", [](const std::string& sim) { fs::remove(sim + "/STR_INDEX"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Opens());
    c.change(m_sim.path());
    EXPECT_FALSE(Opens());
    // The pair as it is now gets a cache of its own.
    m_writer.WriteTo(m_sim.path());
    WaitUntilPairSettled(m_sim.path());
    ASSERT_EQ(wexo::testing::OpenPairMessage(WinePrefix(), m_sim.path(), m_index), "");
    EXPECT_TRUE(WriteSearchCache(m_cachePath, WinePrefix(), m_sim.path(), m_index));
  }
  // Another folder's cache, even of the same files, is not this one's.
  SearchCache cache;
  EXPECT_FALSE(cache.Open(m_cachePath, WinePrefix(), m_sim.path() + "/"));
}

TEST_F(CachedPair, DamageIsNeverAWrongRow) {
  std::ifstream in(m_cachePath, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), 8192u);
  std::vector<std::vector<std::string>> names(kQuestions.size());
  std::vector<CachedQuery> queries;
  std::vector<std::vector<uint32_t>> expected;
  for (size_t i = 0; i < kQuestions.size(); ++i) {
    queries.push_back(QueryOf(kQuestions[i], names[i]));
    expected.push_back(Expected(m_index, queries.back()));
  }
  // Every question either fails or gives the right rows; returns how many
  // failed.
  auto ask = [&](const std::string& what) {
    size_t failed = 0;
    for (size_t i = 0; i < queries.size(); ++i) {
      const Answer a = FromCache(m_cachePath, m_sim.path(), queries[i]);
      if (!a.ok) {
        ++failed;
        continue;
      }
      EXPECT_EQ(a.entries, expected[i]) << what << ", question " << i;
    }
    return failed;
  };
  auto put = [&](const std::string& bytes) { std::ofstream(m_cachePath, std::ios::binary | std::ios::trunc) << bytes; };

  ASSERT_EQ(ask("whole"), 0u);
  // One byte flipped, at places all over the file: the header, each
  // section and the hashes at the end.
  size_t detected = 0, flips = 0;
  for (size_t at = 0; at < good.size(); at += good.size() / 97 + 1, ++flips) {
    std::string bad = good;
    bad[at] = char(bad[at] ^ 0x20);
    put(bad);
    if (ask("flip at " + std::to_string(at)) > 0) ++detected;
  }
  // The whole listing reads every row, so most flips fail some question.
  EXPECT_GT(detected, flips / 2);
  for (size_t at : {size_t(0), size_t(8), size_t(4095), good.size() - 1}) {
    std::string bad = good;
    bad[at] = char(bad[at] ^ 1);
    put(bad);
    EXPECT_EQ(ask("flip at " + std::to_string(at)), queries.size());
  }
  for (size_t length : {size_t(0), size_t(100), size_t(4096), good.size() / 2, good.size() - 8}) {
    put(good.substr(0, length));
    EXPECT_EQ(ask("cut to " + std::to_string(length)), queries.size());
  }
  put(good + "junk");
  EXPECT_EQ(ask("junk after its end"), queries.size());
  // Not a regular file: refused without waiting on a pipe.
  fs::remove(m_cachePath);
  ASSERT_EQ(mkfifo(m_cachePath.c_str(), 0600), 0);
  EXPECT_EQ(ask("a named pipe"), queries.size());
  fs::remove(m_cachePath);
  fs::create_directory(m_cachePath);
  EXPECT_EQ(ask("a folder"), queries.size());
}

// Damage found in a block or in the hashes removes the file, so that the
// next search that reads the pair writes it anew; a damaged header is
// rewritten over, as it names no pair.
TEST_F(CachedPair, DamageLeavesTheCacheToBeWrittenAnew) {
  std::ifstream in(m_cachePath, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  struct Case {
    const char* what;
    size_t at;
    bool removed;
  };
  const Case cases[] = {
      {"the first block of the rows", 4096 + 10, true},
      {"the hashes", good.size() - 3, true},
      {"the header", 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    bad[c.at] = char(bad[c.at] ^ 0x40);
    std::ofstream(m_cachePath, std::ios::binary | std::ios::trunc) << bad;
    EXPECT_FALSE(FromCache(m_cachePath, m_sim.path(), CachedQuery{}).ok);
    EXPECT_EQ(fs::exists(m_cachePath), !c.removed);
    ASSERT_TRUE(WriteSearchCache(m_cachePath, WinePrefix(), m_sim.path(), m_index));
    EXPECT_TRUE(FromCache(m_cachePath, m_sim.path(), CachedQuery{}).ok);
  }
}

TEST_F(CachedPair, WritesOnlyWhatItCanVouchFor) {
  // Bytes handed over from memory have no files to key a cache by.
  const std::vector<uint8_t> indexBytes = m_writer.IndexFileBytes(), strBytes = m_writer.StrIndexBytes();
  FacilityIndex fromMemory;
  IndexProblem problem;
  ASSERT_EQ(OpenIndexPairFromMemory(indexBytes.data(), indexBytes.size(), strBytes.data(), strBytes.size(), fromMemory,
                                    &problem),
            1);
  EXPECT_FALSE(WriteSearchCache(m_cacheHome / "memory.cache", WinePrefix(), m_sim.path(), fromMemory));
  EXPECT_FALSE(fs::exists(m_cacheHome / "memory.cache"));
  // A file rewritten after the pair was read: what was read is unchecked
  // against what is there.
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (m_sim / "STR_INDEX").c_str(), times, 0), 0);
  EXPECT_FALSE(WriteSearchCache(m_cacheHome / "changed.cache", WinePrefix(), m_sim.path(), m_index));
  EXPECT_FALSE(fs::exists(m_cacheHome / "changed.cache"));
  // A cache folder that cannot be made.
  std::ofstream(m_cacheHome / "file") << "x";
  WaitUntilPairSettled(m_sim.path());
  ASSERT_EQ(wexo::testing::OpenPairMessage(WinePrefix(), m_sim.path(), m_index), "");
  EXPECT_FALSE(WriteSearchCache(m_cacheHome / "file/sub/search.cache", WinePrefix(), m_sim.path(), m_index));
  ASSERT_TRUE(WriteSearchCache(m_cachePath, WinePrefix(), m_sim.path(), m_index));
  // The new file of a write that was cut off (no writer holds its lock) is
  // removed by the next search, however young; one whose writer still holds
  // its lock stays.
  const std::string abandoned = m_cachePath + ".Ab12Cd", inProgress = m_cachePath + ".Ef34Gh";
  std::ofstream(abandoned) << "cut off";
  std::ofstream(inProgress) << "being written";
  const int writer = open(inProgress.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(flock(writer, LOCK_EX), 0);
  EXPECT_TRUE(Opens());
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(inProgress));
  close(writer);
  EXPECT_TRUE(WriteSearchCache(m_cachePath, WinePrefix(), m_sim.path(), m_index));
  EXPECT_FALSE(fs::exists(inProgress));
  // Nothing is ever written beside the simulator's files.
  std::vector<std::string> simFiles;
  for (const auto& e : fs::directory_iterator(m_sim.path())) simFiles.push_back(e.path().filename());
  std::sort(simFiles.begin(), simFiles.end());
  EXPECT_EQ(simFiles, (std::vector<std::string>{"INDEX_FILE", "STR_INDEX"}));
}

}  // namespace
}  // namespace wexo

namespace wexo {
namespace {

// A filesystem whose file times count whole seconds (ext4 with 128-byte
// inodes in an image file), loop-mounted for the test: there a file
// rewritten within the second of its last change keeps its size, times and
// file number. Needs the superuser and a loop device; usable() tells.
class SecondsFilesystem {
 public:
  SecondsFilesystem() {
    if (geteuid() != 0) return;
    fs::create_directory(m_mount);
    m_mounted = Run("truncate -s 16M '" + m_image + "' && mkfs.ext4 -q -F -I 128 '" + m_image + "'") && Mount();
  }
  ~SecondsFilesystem() {
    if (m_mounted) Run("umount '" + m_mount + "'");
  }
  bool usable() const { return m_mounted; }
  const std::string& mount() const { return m_mount; }
  // Sets both the modification and the change time of files (paths inside
  // the filesystem, from its root) to `seconds` since 1970, as no program
  // on a mounted filesystem can set the change time.
  bool SetTimes(const std::vector<std::string>& paths, time_t seconds) {
    if (!Run("umount '" + m_mount + "'")) return false;
    m_mounted = false;
    for (const std::string& p : paths)
      for (const char* field : {"mtime", "ctime"})
        if (!Run("debugfs -w -R 'set_inode_field " + p + " " + field + " @" + std::to_string(seconds) + "' '" +
                 m_image + "'"))
          return false;
    m_mounted = Mount();
    return m_mounted;
  }

 private:
  static bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
  bool Mount() { return Run("mount -o loop '" + m_image + "' '" + m_mount + "'"); }
  TempDir m_dir;
  const std::string m_image = m_dir / "seconds.img", m_mount = m_dir / "mnt";
  bool m_mounted = false;
};

// The racy rule: no cache for a pair changed within 2 seconds of the
// cache's own time, on a filesystem where a change within the same second
// could not be told.
TEST(SearchCacheRacy, NoCacheForAPairChangedWithinTwoSeconds) {
  struct Case {
    int secondsAgo;
    bool written;
  };
  const Case cases[] = {{0, false}, {1, false}, {10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("pair changed " + std::to_string(c.secondsAgo) + " s ago");
    SecondsFilesystem seconds;
    if (!seconds.usable()) GTEST_SKIP() << "no loop-mounted filesystem here (needs the superuser)";
    const std::string sim = seconds.mount() + "/sim";
    IndexWriter w;
    WriteCrowd(w);
    w.WriteTo(sim);
    // The pair is given its times for a moment a few seconds ahead (setting
    // them takes a remount), and the cache is written just after it.
    const time_t moment = time(nullptr) + 5;
    ASSERT_TRUE(seconds.SetTimes({"/sim/INDEX_FILE", "/sim/STR_INDEX"}, moment - c.secondsAgo));
    ASSERT_LT(time(nullptr), moment) << "the remount took too long";
    const auto writeAt = std::chrono::system_clock::from_time_t(moment) + std::chrono::milliseconds(300);
    std::this_thread::sleep_until(writeAt);
    TempDir cacheHome;
    const std::string cachePath = cacheHome / "cache/search.cache";
    FacilityIndex index;
    ASSERT_EQ(wexo::testing::OpenPairMessage(WinePrefix(), sim, index), "");
    EXPECT_EQ(WriteSearchCache(cachePath, WinePrefix(), sim, index), c.written);
    EXPECT_EQ(fs::exists(cachePath), c.written);
    EXPECT_EQ(FromCache(cachePath, sim, CachedQuery{}).ok, c.written);
  }
}

// A pair rewritten with other names of the same lengths within the second
// of its last change: its old rows never come back, from a cache or else.
TEST(SearchCacheRacy, OldRowsNeverReturnOnAOneSecondFilesystem) {
  SecondsFilesystem seconds;
  if (!seconds.usable()) GTEST_SKIP() << "no loop-mounted filesystem here (needs the superuser)";
  const std::string sim = seconds.mount() + "/sim";
  TempDir cacheHome;
  const std::string cachePath = cacheHome / "cache/search.cache";
  auto write = [&](const char* first, const char* second) {
    IndexWriter w;
    const uint32_t city = w.AddCity("Port", w.AddState("Riverside", w.AddCountry("Freedonia", w.AddRegion("Europe"))));
    w.AddAirport(first, "K1", city);
    w.AddAirport(second, "K2", city);
    w.WriteTo(sim);
  };
  // What a search prints: from the cache when it answers, else from the
  // files, leaving a cache for the next, as the query tool does.
  auto names = [&] {
    std::vector<std::string> found;
    SearchCache cache;
    std::vector<uint64_t> rows;
    if (cache.Open(cachePath, WinePrefix(), sim) && cache.Search(CachedQuery{}, &rows) && cache.Prepare(rows)) {
      for (uint64_t row : rows) {
        CachedRow r;
        cache.Row(row, &r);
        found.push_back(r.cells[0]);
      }
      return found;
    }
    FacilityIndex index;
    EXPECT_EQ(wexo::testing::OpenPairMessage(WinePrefix(), sim, index), "");
    for (uint32_t airport : SearchAirports(index, {}).rows) found.push_back(EntryName(index.indexFile.get(), airport));
    WriteSearchCache(cachePath, WinePrefix(), sim, index);
    return found;
  };
  auto version = [&](const char* file) {
    struct stat st;
    EXPECT_EQ(stat((sim + "/" + file).c_str(), &st), 0);
    return std::make_tuple(st.st_size, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
                           st.st_ctim.tv_nsec);
  };
  bool sameSecond = false;
  for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
    // Start early in a second, so that both writes and the search fit in it.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::this_thread::sleep_for(std::chrono::seconds(1) - (now % std::chrono::seconds(1)));
    fs::remove(cachePath);
    write("Alpha", "Bravo");
    const auto before = std::make_pair(version("INDEX_FILE"), version("STR_INDEX"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Bravo"}));
    write("Delta", "Echos");
    sameSecond = before == std::make_pair(version("INDEX_FILE"), version("STR_INDEX"));
    // Nothing tells the files apart, yet the new rows come.
    EXPECT_EQ(names(), (std::vector<std::string>{"Delta", "Echos"}));
  }
  ASSERT_TRUE(sameSecond) << "the rewrite never fell within the second of the first write";
  // Once the pair is old enough, the cache is written and gives the new rows.
  testing::WaitUntilPairSettled(sim);
  EXPECT_EQ(names(), (std::vector<std::string>{"Delta", "Echos"}));
  EXPECT_TRUE(fs::exists(cachePath));
  EXPECT_EQ(names(), (std::vector<std::string>{"Delta", "Echos"}));
}

// Caches no search used for 30 days (their simulator or prefix gone) are
// removed by the next write; younger ones stay.
TEST_F(CachedPair, CachesUnusedForThirtyDaysAreRemoved) {
  const fs::path folder = fs::path(m_cachePath).parent_path();
  struct Case {
    const char* name;
    int writtenDaysAgo, readDaysAgo;
    bool stays;
  };
  const Case cases[] = {
      {"search-0000000000000001.cache", 31, 31, false},
      {"search-0000000000000002.cache", 29, 29, true},
      {"search-0000000000000003.cache", 90, 1, true},  // written long ago, read lately
  };
  for (const Case& c : cases) {
    const std::string path = folder / c.name;
    std::ofstream(path) << "a cache of a prefix that is gone";
    const time_t now = time(nullptr);
    const timespec times[2] = {{now - c.readDaysAgo * 24 * 3600, 0}, {now - c.writtenDaysAgo * 24 * 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  EXPECT_TRUE(WriteSearchCache(m_cachePath, WinePrefix(), m_sim.path(), m_index));
  for (const Case& c : cases) EXPECT_EQ(fs::exists(folder / c.name), c.stays) << c.name;
  EXPECT_TRUE(fs::exists(m_cachePath));
}

}  // namespace
}  // namespace wexo
