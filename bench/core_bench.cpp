// The search on the sample's Flight Simulator 2002 index (43,000 airports),
// side by side with the same questions put to SQLite and with a bare pass
// over the entries (the fastest any scan could be); and the two loads of a
// simulator change: opening and validating the index pair, reading the
// scenery library.
//
// Questions: every airport; names beginning with "s" and with "san";
// identifiers beginning with "K"; the airports of one country. Each answer
// is the rows in the window's order (by name, without regard to case) with
// their six cells at hand.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "index/airport_search.h"
#include "index/facility_index.h"
#include "platform/windows1252.h"
#include "sample_sim/sample_sim.h"
#include "sim/scenery_catalogue.h"
#include "sim/scenery_library.h"
#include "sim/sim_table.h"

namespace {

using namespace wexo;

constexpr const char* kCountry = "France";

struct Question {
  const char* name;
  const char* id;
  bool country;
};
const Question kEverything{"", "", false};
const Question kNameS{"s", "", false};
const Question kNameSan{"san", "", false};
const Question kIdK{"", "K", false};
const Question kOneCountry{"", "", true};

// The sample prefix, the simulator table and the open FS2002 index, once per
// run.
class Sample {
 public:
  static Sample& Get() {
    static Sample sample;
    return sample;
  }
  const FacilityIndex& index() const { return index_; }
  const SimInstall* sims() const { return sims_; }
  const std::string& folder() const { return *SimPath(sims_, kSimFs2002); }
  uint32_t country() const { return country_; }
  sqlite3* db() const { return db_; }

  ~Sample() {
    if (db_) sqlite3_close(db_);
    if (!temp_.empty()) std::filesystem::remove_all(temp_);
  }

 private:
  Sample() {
    std::string prefix = WEXO_SAMPLE_PREFIX;
    if (!std::filesystem::exists(prefix + "/system.reg")) {
      char tmpl[] = "/tmp/wexo-bench-XXXXXX";
      if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
      temp_ = prefix = tmpl;
      sample::WriteSampleSim(sample::LoadDataset(WEXO_SAMPLE_DATA_DIR), prefix);
    }
    setenv("WINEPREFIX", prefix.c_str(), 1);
    SetSimEnableMask(kSupportedSimMask);
    if (!DetectSimInstalls(sims_) || !SimPath(sims_, kSimFs2002)) throw std::runtime_error("no sample in " + prefix);
    std::string message;
    if (!OpenIndexPair(folder(), index_, &message)) throw std::runtime_error(message);
    const MappedFile* idx = index_.indexFile.get();
    const uint8_t* countries = CountryTable(index_.strIndex.get());
    for (int32_t i = 0; i < CountryCount(index_.strIndex.get()); ++i)
      if (CompareNoCase(EntryName(idx, TableElement(countries, i)), kCountry) == 0) country_ = TableElement(countries, i);
    BuildDatabase();
  }

  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string text = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(text);
    }
  }

  // The index as five tables keyed by entry offset, names in UTF-8.
  void BuildDatabase() {
    sqlite3_open(":memory:", &db_);
    Exec("CREATE TABLE regions(id INTEGER PRIMARY KEY, name TEXT);"
         "CREATE TABLE countries(id INTEGER PRIMARY KEY, name TEXT, region INTEGER);"
         "CREATE TABLE states(id INTEGER PRIMARY KEY, name TEXT, country INTEGER);"
         "CREATE TABLE cities(id INTEGER PRIMARY KEY, name TEXT, state INTEGER);"
         "CREATE TABLE airports(id INTEGER PRIMARY KEY, name TEXT, ident TEXT, city INTEGER);"
         "BEGIN");
    const char* inserts[] = {"INSERT INTO regions VALUES(?1, ?2)", "INSERT INTO countries VALUES(?1, ?2, ?3)",
                             "INSERT INTO states VALUES(?1, ?2, ?3)", "INSERT INTO cities VALUES(?1, ?2, ?3)",
                             "INSERT INTO airports VALUES(?1, ?2, ?4, ?3)"};
    const MappedFile* idx = index_.indexFile.get();
    for (int k = 0; k < 5; ++k) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db_, inserts[k], -1, &st, nullptr);
      const IndexTable table = IndexTable(k);
      const uint8_t* start = TableStart(index_.strIndex.get(), table);
      for (int32_t i = 0; i < TableCount(index_.strIndex.get(), table); ++i) {
        const uint32_t e = TableElement(start, i);
        const std::string name = Windows1252ToUtf8(EntryName(idx, e));
        sqlite3_bind_int64(st, 1, e);
        sqlite3_bind_text(st, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        if (k > 0) sqlite3_bind_int64(st, 3, EntryParent(idx, e));
        if (k == 4) sqlite3_bind_text(st, 4, AirportIdentText(idx, e), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
    }
    Exec("COMMIT;"
         "CREATE INDEX airports_name ON airports(name COLLATE NOCASE);"
         "CREATE INDEX airports_ident ON airports(ident COLLATE NOCASE);"
         "CREATE INDEX airports_city ON airports(city);"
         "CREATE INDEX cities_name ON cities(name COLLATE NOCASE);"
         "CREATE INDEX cities_state ON cities(state);"
         "CREATE INDEX states_name ON states(name COLLATE NOCASE);"
         "CREATE INDEX states_country ON states(country);"
         "CREATE INDEX countries_name ON countries(name COLLATE NOCASE);"
         "CREATE INDEX regions_name ON regions(name COLLATE NOCASE);"
         "ANALYZE;");
  }

  SimTable sims_;
  FacilityIndex index_;
  uint32_t country_ = kAnyEntry;
  sqlite3* db_ = nullptr;
  std::string temp_;
};

// The core: the search with its ordering, then the six cells of every row.
void BM_Core(benchmark::State& state, Question q) {
  const Sample& s = Sample::Get();
  AirportQuery query;
  query.name = q.name;
  query.id = q.id;
  if (q.country) query.filters.country = s.country();
  size_t rows = 0;
  for (auto _ : state) {
    const AirportSearchResult r = SearchAirports(s.index(), query);
    for (uint32_t a : r.rows) {
      const AirportRowCells cells = ReadAirportRow(s.index(), a);
      benchmark::DoNotOptimize(cells.region);
    }
    rows = r.rows.size();
  }
  state.counters["rows"] = double(rows);
}

// SQLite: the same rows from an in-memory database, a prefix LIKE on the
// indexed name columns, joined up to the region, ordered by name.
void BM_Sqlite(benchmark::State& state, Question q) {
  const Sample& s = Sample::Get();
  const std::string sql = std::string(
                              "SELECT a.name, a.ident, c.name, t.name, k.name, r.name, a.id FROM airports a "
                              "JOIN cities c ON c.id = a.city JOIN states t ON t.id = c.state "
                              "JOIN countries k ON k.id = t.country JOIN regions r ON r.id = k.region "
                              "WHERE a.name LIKE ?1 AND a.ident LIKE ?2") +
                          (q.country ? " AND k.id = ?3" : "") + " ORDER BY a.name COLLATE NOCASE";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(s.db(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(s.db()));
    return;
  }
  const std::string name = std::string(q.name) + "%", id = std::string(q.id) + "%";
  sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(st, 2, id.c_str(), -1, SQLITE_STATIC);
  if (q.country) sqlite3_bind_int64(st, 3, s.country());
  size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < 6; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
      ++rows;
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  state.counters["rows"] = double(rows);
}

// The bare pass: each airport's one text (name, identifier) or parent chain
// tested in place, nothing kept, nothing ordered.
void BM_Raw(benchmark::State& state, Question q) {
  const Sample& s = Sample::Get();
  const MappedFile* idx = s.index().indexFile.get();
  const uint8_t* table = AirportTable(s.index().strIndex.get());
  const int32_t count = AirportCount(s.index().strIndex.get());
  const std::string name = q.name, id = q.id;
  size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t a = TableElement(table, i);
      bool keep;
      if (q.country)
        keep = EntryParent(idx, EntryParent(idx, EntryParent(idx, a))) == s.country();
      else if (!id.empty())
        keep = StartsWithNoCase(AirportIdentText(idx, a), id);
      else
        keep = StartsWithNoCase(EntryName(idx, a), name);
      rows += keep;
    }
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = double(rows);
}

// A heading click on "ID" over every row.
void BM_CoreOrderById(benchmark::State& state) {
  const Sample& s = Sample::Get();
  const std::vector<uint32_t> all = SearchAirports(s.index(), AirportQuery{}).rows;
  for (auto _ : state) {
    std::vector<uint32_t> rows = all;
    SortResultRows(s.index(), rows, 1, true);
    benchmark::DoNotOptimize(rows.data());
  }
}

void BM_SqliteOrderById(benchmark::State& state) {
  const Sample& s = Sample::Get();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s.db(), "SELECT id FROM airports ORDER BY ident COLLATE NOCASE", -1, &st, nullptr);
  for (auto _ : state) {
    while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
}

// Opening the pair maps both files and checks every table element, entry,
// name, link and file reference once.
void BM_OpenIndexPair(benchmark::State& state) {
  const Sample& s = Sample::Get();
  for (auto _ : state) {
    FacilityIndex index;
    std::string message;
    if (!OpenIndexPair(s.folder(), index, &message)) state.SkipWithError(message.c_str());
  }
}

// Scenery.cfg, then every area's catalogue into a catalogue.
void BM_LoadSceneryLibrary(benchmark::State& state) {
  const Sample& s = Sample::Get();
  SceneryCatalogue catalogue;
  for (auto _ : state)
    if (!LoadSceneryLibrary(s.sims(), kSimFs2002, catalogue)) state.SkipWithError("no scenery library");
  state.counters["records"] = double(CatalogueCount(catalogue));
}

#define WEXO_QUESTION(fn, label, q) BENCHMARK_CAPTURE(fn, label, q)->Unit(benchmark::kMicrosecond)
WEXO_QUESTION(BM_Core, everything, kEverything);
WEXO_QUESTION(BM_Sqlite, everything, kEverything);
WEXO_QUESTION(BM_Raw, everything, kEverything);
WEXO_QUESTION(BM_Core, name_s, kNameS);
WEXO_QUESTION(BM_Sqlite, name_s, kNameS);
WEXO_QUESTION(BM_Raw, name_s, kNameS);
WEXO_QUESTION(BM_Core, name_san, kNameSan);
WEXO_QUESTION(BM_Sqlite, name_san, kNameSan);
WEXO_QUESTION(BM_Raw, name_san, kNameSan);
WEXO_QUESTION(BM_Core, id_K, kIdK);
WEXO_QUESTION(BM_Sqlite, id_K, kIdK);
WEXO_QUESTION(BM_Raw, id_K, kIdK);
WEXO_QUESTION(BM_Core, country_France, kOneCountry);
WEXO_QUESTION(BM_Sqlite, country_France, kOneCountry);
WEXO_QUESTION(BM_Raw, country_France, kOneCountry);
BENCHMARK(BM_CoreOrderById)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteOrderById)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenIndexPair)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSceneryLibrary)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
