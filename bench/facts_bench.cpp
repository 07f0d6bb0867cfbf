// The airport facts: loading the sample's Flight Simulator 2002 scenery
// library (Scenery.cfg and the catalogues), reading the facts from it
// (43,710 airports in 317 files), and the question "hard
// runway of at least 6,000 ft with an ILS within 60 nm of KSEA" answered by
// the core and by SQLite with the facts in tables, a spatial R*Tree and,
// separately, a B-tree index on latitude and longitude (the two ways a
// user's own database would index positions). Each answer is the rows in
// the window's order (by name) with their six cells at hand.
//
// The same question over 1,000,000 airports: an index pair written at start
// with the format writer from the sample's airports (23 copies with suffixed
// names and identifiers), facts copied from the sample's with positions
// shifted a little per copy, and the same data loaded into SQLite.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "facility/airport_facts.h"
#include "facility/facts_filter.h"
#include "facility/geo.h"
#include "format_writer/index_writer.h"
#include "index/airport_search.h"
#include "index/facility_index.h"
#include "platform/windows1252.h"
#include "sample_sim/sample_sim.h"
#include "sim/scenery_catalogue.h"
#include "sim/scenery_library.h"
#include "sim/sim_table.h"

namespace {

using namespace wexo;

constexpr double kRadiusNm = 60;
constexpr int32_t kMinRunway = 6000;
constexpr int kCopies = 23;  // 23 x 43,710 = 1,005,330 airports

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string text = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(text);
  }
}

// Great-circle distance for SQL, the same formula the core uses.
void SqlDistanceNm(sqlite3_context* ctx, int, sqlite3_value** v) {
  sqlite3_result_double(ctx, GreatCircleNm({sqlite3_value_double(v[0]), sqlite3_value_double(v[1])},
                                           {sqlite3_value_double(v[2]), sqlite3_value_double(v[3])}));
}

// An index with its facts and the same data in SQLite.
struct World {
  FacilityIndex index;
  AirportFactsTable facts;
  GeoPoint ksea;
  sqlite3* db = nullptr;
  ~World() {
    if (db) sqlite3_close(db);
  }

  // Tables keyed by entry offset, names in UTF-8; facts with a flag per
  // class; the R*Tree and the B-tree index over the positions.
  void BuildDatabase() {
    sqlite3_open(":memory:", &db);
    sqlite3_create_function(db, "distance_nm", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, SqlDistanceNm, nullptr,
                            nullptr);
    Exec(db,
         "CREATE TABLE regions(id INTEGER PRIMARY KEY, name TEXT);"
         "CREATE TABLE countries(id INTEGER PRIMARY KEY, name TEXT, region INTEGER);"
         "CREATE TABLE states(id INTEGER PRIMARY KEY, name TEXT, country INTEGER);"
         "CREATE TABLE cities(id INTEGER PRIMARY KEY, name TEXT, state INTEGER);"
         "CREATE TABLE airports(id INTEGER PRIMARY KEY, name TEXT, ident TEXT, city INTEGER, lat REAL, lon REAL,"
         " longest INTEGER, hard INTEGER, ils INTEGER);"
         "CREATE VIRTUAL TABLE airport_box USING rtree(id, min_lat, max_lat, min_lon, max_lon);"
         "BEGIN");
    const char* inserts[] = {"INSERT INTO regions VALUES(?1, ?2)", "INSERT INTO countries VALUES(?1, ?2, ?3)",
                             "INSERT INTO states VALUES(?1, ?2, ?3)", "INSERT INTO cities VALUES(?1, ?2, ?3)",
                             "INSERT INTO airports VALUES(?1, ?2, ?4, ?3, ?5, ?6, ?7, ?8, ?9)"};
    sqlite3_stmt* box = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO airport_box VALUES(?1, ?2, ?2, ?3, ?3)", -1, &box, nullptr);
    const MappedFile* idx = index.indexFile.get();
    for (int k = 0; k < 5; ++k) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, inserts[k], -1, &st, nullptr);
      const IndexTable table = IndexTable(k);
      const uint8_t* start = TableStart(index.strIndex.get(), table);
      for (int32_t i = 0; i < TableCount(index.strIndex.get(), table); ++i) {
        const uint32_t e = TableElement(start, i);
        const std::string name = Windows1252ToUtf8(EntryName(idx, e));
        sqlite3_bind_int64(st, 1, e);
        sqlite3_bind_text(st, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        if (k > 0) sqlite3_bind_int64(st, 3, EntryParent(idx, e));
        if (k == 4) {
          sqlite3_bind_text(st, 4, AirportIdentText(idx, e), -1, SQLITE_TRANSIENT);
          const AirportFacts* f = facts.AtPosition(i);
          for (int c = 5; c <= 9; ++c) sqlite3_bind_null(st, c);
          if (f) {
            sqlite3_bind_int64(st, 7, f->longestRunway);
            sqlite3_bind_int(st, 8, (f->surfaces() & kSurfaceHard) ? 1 : 0);
            sqlite3_bind_int(st, 9, f->ilsCount);
          }
          if (f && f->hasPosition()) {
            sqlite3_bind_double(st, 5, f->latDeg);
            sqlite3_bind_double(st, 6, f->lonDeg);
            sqlite3_bind_int64(box, 1, e);
            sqlite3_bind_double(box, 2, f->latDeg);
            sqlite3_bind_double(box, 3, f->lonDeg);
            sqlite3_step(box);
            sqlite3_reset(box);
          }
        }
        sqlite3_step(st);
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
    }
    sqlite3_finalize(box);
    Exec(db,
         "COMMIT;"
         "CREATE INDEX airports_name ON airports(name COLLATE NOCASE);"
         "CREATE INDEX airports_place ON airports(lat, lon);"
         "ANALYZE;");
  }
};

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

void CheckOpened(const Result<void>& opened) {
  if (!opened) throw std::runtime_error(IndexOpenMessage(opened.failure(), MessageForm::kTerminal));
}

// The sample's FS2002 with its scenery library loaded, once per run.
struct Sample {
  static Sample& Get() {
    static Sample sample;
    return sample;
  }
  WinePrefix wine;
  SimTable sims;
  std::string folder;
  SceneryCatalogue catalogue;
  World world;
  std::string temp;
  ~Sample() {
    if (!temp.empty()) std::filesystem::remove_all(temp);
  }

 private:
  Sample() {
    std::string prefix = WEXO_SAMPLE_PREFIX;
    if (!std::filesystem::exists(prefix + "/system.reg")) {
      char tmpl[] = "/tmp/wexo-bench-XXXXXX";
      Check(mkdtemp(tmpl) != nullptr, "mkdtemp failed");
      temp = prefix = tmpl;
      sample::WriteSampleSim(sample::LoadDataset(WEXO_SAMPLE_DATA_DIR), prefix);
    }
    wine = WinePrefix(prefix);
    Check(DetectSupportedSims(sims, wine) && SimPath(sims, kSimFs2002), "no sample in " + prefix);
    folder = *SimPath(sims, kSimFs2002);
    CheckOpened(OpenIndexPair(wine, folder, world.index));
    Check(LoadSceneryLibrary(wine, sims, kSimFs2002, catalogue), "no scenery library");
    world.facts = ReadAirportFacts(PlanFactsRead(world.index, catalogue, wine, folder));
    const AirportFacts* sea = world.facts.AtPosition(AirportPositionOfIdent(world.index, "KSEA"));
    Check(sea && sea->hasPosition(), "no KSEA");
    world.ksea = {sea->latDeg, sea->lonDeg};
    world.BuildDatabase();
  }
};

// A million airports made from the sample's, once per run.
struct Million {
  static Million& Get() {
    static Million million;
    return million;
  }
  World world;
  ~Million() { std::filesystem::remove_all(dir); }

 private:
  std::string dir;
  Million() {
    const World& s = Sample::Get().world;
    const MappedFile* idx = s.index.indexFile.get();
    const MappedFile* str = s.index.strIndex.get();
    formats::IndexWriter w;
    std::unordered_map<uint32_t, uint32_t> moved;  // sample entry -> new entry
    auto copyTable = [&](IndexTable table) {
      const uint8_t* start = TableStart(str, table);
      for (int32_t i = 0; i < TableCount(str, table); ++i) {
        const uint32_t e = TableElement(start, i);
        const char* name = EntryName(idx, e);
        const uint32_t parent = table == IndexTable::Region ? 0 : moved.at(EntryParent(idx, e));
        switch (table) {
          case IndexTable::Region: moved[e] = w.AddRegion(name); break;
          case IndexTable::Country: moved[e] = w.AddCountry(name, parent); break;
          case IndexTable::State: moved[e] = w.AddState(name, parent); break;
          default: moved[e] = w.AddCity(name, parent); break;
        }
      }
    };
    for (IndexTable t : {IndexTable::Region, IndexTable::Country, IndexTable::State, IndexTable::City}) copyTable(t);
    const int32_t count = AirportCount(str);
    const uint8_t* airports = AirportTable(str);
    std::vector<AirportFacts> facts;
    facts.reserve(size_t(count) * kCopies);
    for (int copy = 0; copy < kCopies; ++copy) {
      const std::string suffix = " " + std::to_string(copy);
      for (int32_t i = 0; i < count; ++i) {
        const uint32_t a = TableElement(airports, i);
        formats::FileRefSpec ref;
        ref.airportOffset = 64;
        // The nameless city of airports that have none is an entry no table
        // lists: copied once, under its state, the first time an airport names it.
        const uint32_t city = EntryParent(idx, a);
        auto cityAt = moved.find(city);
        if (cityAt == moved.end())
          cityAt = moved.emplace(city, w.AddLooseEntry(EntryName(idx, city), moved.at(EntryParent(idx, city)))).first;
        const uint32_t e =
            w.AddAirport(std::string(EntryName(idx, a)) + suffix,
                         std::string(AirportIdentText(idx, a)) + std::to_string(copy), cityAt->second, ref);
        const AirportFacts* f = s.facts.AtPosition(i);
        AirportFacts g = f ? *f : AirportFacts{};
        g.entryOffset = e;
        // Each copy a little further north-east, staying on the globe.
        g.latDeg = float(std::clamp(g.latDeg + 0.01 * copy, -90.0, 90.0));
        g.lonDeg = float(g.lonDeg + 0.01 * copy > 180 ? g.lonDeg + 0.01 * copy - 360 : g.lonDeg + 0.01 * copy);
        facts.push_back(g);
      }
    }
    char tmpl[] = "/tmp/wexo-bench-million-XXXXXX";
    Check(mkdtemp(tmpl) != nullptr, "mkdtemp failed");
    dir = tmpl;
    w.WriteTo(dir);
    CheckOpened(OpenIndexPair(WinePrefix(), dir, world.index));
    world.facts = AirportFactsTable(std::move(facts));
    world.ksea = Sample::Get().world.ksea;
    world.BuildDatabase();
  }
};

FactsQuery SeattleQuestion(const GeoPoint& ksea) {
  FactsQuery q;
  q.facts.near = ksea;
  q.facts.radiusNm = kRadiusNm;
  q.facts.minRunway = kMinRunway;
  q.facts.surface = kSurfaceHard;
  q.facts.ils = true;
  return q;
}

// The core: the facts search in the window's order, then each row's six cells.
void Core(benchmark::State& state, const World& w) {
  const FactsQuery q = SeattleQuestion(w.ksea);
  size_t rows = 0;
  for (auto _ : state) {
    const AirportSearchResult r = SearchAirportsWithFacts(w.index, &w.facts, q);
    for (uint32_t a : r.rows) benchmark::DoNotOptimize(ReadAirportRow(w.index, a).region);
    rows = r.rows.size();
  }
  state.counters["rows"] = double(rows);
}

// SQLite: the candidates of the bounding box of the circle (through the
// R*Tree, or the B-tree index on lat, lon), the facts tests, the exact
// distance, the joins up to the region, ordered by name. The R*Tree is
// asked in a subquery: joined to the airports, the planner builds a Bloom
// filter over the whole airport table at every run, thirty times slower.
void Sqlite(benchmark::State& state, const World& w, bool rtree) {
  const LatitudeBand band = LatitudeBandAround(w.ksea, kRadiusNm);
  const double lonSpan = (band.maxLatDeg - w.ksea.latDeg) /
                         std::cos(std::max(std::fabs(band.minLatDeg), std::fabs(band.maxLatDeg)) * M_PI / 180);
  const std::string joins =
      "JOIN cities c ON c.id = a.city JOIN states t ON t.id = c.state JOIN countries k ON k.id = t.country "
      "JOIN regions r ON r.id = k.region ";
  const std::string from =
      rtree ? "FROM airports a " + joins +
                  "WHERE a.id IN (SELECT id FROM airport_box "
                  "WHERE min_lat >= ?1 AND max_lat <= ?2 AND min_lon >= ?3 AND max_lon <= ?4) "
            : "FROM airports a " + joins + "WHERE a.lat BETWEEN ?1 AND ?2 AND a.lon BETWEEN ?3 AND ?4 ";
  const std::string full = "SELECT a.name, a.ident, c.name, t.name, k.name, r.name, a.id " + from +
                           "AND a.longest >= ?5 AND a.hard = 1 AND a.ils > 0 "
                           "AND distance_nm(?6, ?7, a.lat, a.lon) <= ?8 ORDER BY a.name COLLATE NOCASE";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(w.db, full.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(w.db));
    return;
  }
  sqlite3_bind_double(st, 1, band.minLatDeg);
  sqlite3_bind_double(st, 2, band.maxLatDeg);
  sqlite3_bind_double(st, 3, w.ksea.lonDeg - lonSpan);
  sqlite3_bind_double(st, 4, w.ksea.lonDeg + lonSpan);
  sqlite3_bind_int(st, 5, kMinRunway);
  sqlite3_bind_double(st, 6, w.ksea.latDeg);
  sqlite3_bind_double(st, 7, w.ksea.lonDeg);
  sqlite3_bind_double(st, 8, kRadiusNm);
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

// The reading pass of the window's worker: every scenery file mapped once,
// every record read through the bounded readers.
void BM_ReadFacts(benchmark::State& state) {
  Sample& s = Sample::Get();
  const FactsReadPlan plan = PlanFactsRead(s.world.index, s.catalogue, s.wine, s.folder);
  size_t known = 0;
  for (auto _ : state) known = ReadAirportFacts(plan).KnownCount();
  state.counters["airports"] = double(plan.entries.size());
  state.counters["files"] = double(plan.files.size());
  state.counters["known"] = double(known);
  state.counters["bytes_per_airport"] = double(AirportFactsTable::kBytesPerAirport);
}

// The part done on the window thread before the worker starts: each
// airport's scenery file looked up in the catalogue.
void BM_PlanFactsRead(benchmark::State& state) {
  Sample& s = Sample::Get();
  for (auto _ : state)
    benchmark::DoNotOptimize(PlanFactsRead(s.world.index, s.catalogue, s.wine, s.folder).files.size());
}

// What the loader does before the facts can be planned: Scenery.cfg read and
// every area's catalogue loaded into a new catalogue.
void BM_LoadSceneryLibrary(benchmark::State& state) {
  Sample& s = Sample::Get();
  uint32_t records = 0;
  for (auto _ : state) {
    SceneryCatalogue catalogue;
    if (!LoadSceneryLibrary(s.wine, s.sims, kSimFs2002, catalogue)) {
      state.SkipWithError("no scenery library");
      return;
    }
    records = CatalogueCount(catalogue);
  }
  state.counters["records"] = double(records);
}

void BM_Core_Sample(benchmark::State& state) { Core(state, Sample::Get().world); }
void BM_SqliteRtree_Sample(benchmark::State& state) { Sqlite(state, Sample::Get().world, true); }
void BM_SqliteBtree_Sample(benchmark::State& state) { Sqlite(state, Sample::Get().world, false); }
void BM_Core_Million(benchmark::State& state) { Core(state, Million::Get().world); }
void BM_SqliteRtree_Million(benchmark::State& state) { Sqlite(state, Million::Get().world, true); }
void BM_SqliteBtree_Million(benchmark::State& state) { Sqlite(state, Million::Get().world, false); }

BENCHMARK(BM_LoadSceneryLibrary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadFacts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanFactsRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Core_Sample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteRtree_Sample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteBtree_Sample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Core_Million)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteRtree_Million)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteBtree_Million)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
