// The search against SQLite given its best form, and against the floor, at
// the sample's size (43,710 airports, Flight Simulator 2002) and at
// 1,000,000 airports (the sample grown with suffixed copies, generated at
// the start of the run; see bench_data_set.h).
//
// Every answer is the rows in the order the window or the query tool gives
// them, each with its six cells at hand:
//   everything      every airport, by name
//   name_san        names beginning with "san", by name
//   id_K            identifiers beginning with "K", by name
//   country_France  the airports of one country, by name
//   region_Europe   the airports of one region, by name
//   France_name_sa  the airports of one country whose names begin with
//                   "sa", by name
//   all_by_id       every airport, by identifier (a click on "ID")
//   open            opening the airport directory until it can answer
//   order_by_id     the ordering of every airport by identifier alone, from
//                   the name order (core only)
//
// all_by_id and order_by_id are also asked of the same airports with
// identifiers shared (every fourth airport takes the one before it) and
// missing (ten airports have none): sides core_shared, core_missing, and
// for order_by_id the same descending.
//   open/core_order the part of the open that works out the airport order
//
// The sides:
//   core    the program's search (SearchAirports, SortResultRows) and its
//           cell reader, as the window and the query tool call them
//   core_rows  the same without the cells: the rows alone
//   sqlite  one table with covering NOCASE indexes for each question, range
//           predicates for the prefixes (name >= 'san' AND name < 'sao'),
//           the table position (rowid) as the tie-break of equal names,
//           statements prepared once, the database file mapped into memory
//   floor   binary search over key arrays sorted once, up front, in each
//           question's order, then the cells: the least any answer costs
//
// Run: core_bench [--airports=43710,1000000] [benchmark flags]
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_data_set.h"
#include "index/airport_order.h"
#include "index/airport_search.h"
#include "index/facility_index.h"
#include "index/pair_validation.h"

namespace {

using namespace wexo;
using wexo::bench::NoCasePrefixEnd;

constexpr const char* kNamePrefix = "san";
constexpr const char* kIdPrefix = "K";
constexpr const char* kCountry = "France";
constexpr const char* kRegion = "Europe";
constexpr const char* kPlaceNamePrefix = "sa";

// Texts under the index's case folding: <0, 0 when `text` begins with
// `prefix`, >0.
int ComparePrefix(const char* text, const std::string& prefix) {
  for (size_t i = 0; i < prefix.size(); ++i) {
    uint8_t a = uint8_t(text[i]), b = uint8_t(prefix[i]);
    if (a >= 'A' && a <= 'Z') a = uint8_t(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = uint8_t(b - 'A' + 'a');
    if (a != b) return a < b ? -1 : 1;  // a text's end (0) sorts first
  }
  return 0;
}

// One size: the open directory, its database and the floor's key arrays.
struct DataSet {
  size_t airports = 0;
  std::string prefix;
  std::string folder;  // host folder of INDEX_FILE and STR_INDEX
  FacilityIndex index;
  uint32_t country = kAnyEntry;
  uint32_t region = kAnyEntry;
  std::string dbPath;
  sqlite3* db = nullptr;
  std::vector<uint32_t> byName;         // airport offsets by name, equal names in table order
  std::vector<uint32_t> byIdent;        // by identifier, equal ones in table order
  std::vector<uint32_t> byIdentRank;    // the name rank (position in byName) of each of byIdent
  std::vector<uint32_t> byCountryName;  // by country entry, then by name
  std::vector<uint32_t> byRegionName;   // by region entry, then by name

  // `full`: with the database and the floor's arrays; else the open
  // directory alone.
  DataSet(size_t n, wexo::bench::Identifiers idents, bool full) : airports(n) {
    prefix = wexo::bench::PrefixWithAirports(n, idents);
    folder = wexo::bench::Fs2002HostFolder(prefix);
    if (const Result<void> opened = OpenIndexPair(WinePrefix(), folder, index); !opened)
      throw std::runtime_error(IndexOpenMessage(opened.failure(), MessageForm::kTerminal));
    if (!full) return;
    const MappedFile* idx = index.indexFile.get();
    const uint8_t* countries = CountryTable(index.strIndex.get());
    for (int32_t i = 0; i < CountryCount(index.strIndex.get()); ++i)
      if (CompareNoCase(EntryName(idx, TableElement(countries, i)), kCountry) == 0)
        country = TableElement(countries, i);
    const uint8_t* regions = RegionTable(index.strIndex.get());
    for (int32_t i = 0; i < RegionCount(index.strIndex.get()); ++i)
      if (CompareNoCase(EntryName(idx, TableElement(regions, i)), kRegion) == 0) region = TableElement(regions, i);

    const int32_t count = AirportCount(index.strIndex.get());
    const uint8_t* table = AirportTable(index.strIndex.get());
    for (int32_t i = 0; i < count; ++i) byName.push_back(TableElement(table, i));
    byIdent = byName;
    std::stable_sort(byName.begin(), byName.end(),
                     [idx](uint32_t a, uint32_t b) { return CompareNoCase(EntryName(idx, a), EntryName(idx, b)) < 0; });
    std::stable_sort(byIdent.begin(), byIdent.end(), [idx](uint32_t a, uint32_t b) {
      return CompareNoCase(AirportIdentText(idx, a), AirportIdentText(idx, b)) < 0;
    });
    std::map<uint32_t, uint32_t> rank;
    for (size_t r = 0; r < byName.size(); ++r) rank[byName[r]] = uint32_t(r);
    for (uint32_t a : byIdent) byIdentRank.push_back(rank[a]);
    byCountryName = byName;
    auto countryOf = [idx](uint32_t a) { return EntryParent(idx, EntryParent(idx, EntryParent(idx, a))); };
    std::stable_sort(byCountryName.begin(), byCountryName.end(),
                     [&](uint32_t a, uint32_t b) { return countryOf(a) < countryOf(b); });
    byRegionName = byName;
    auto regionOf = [&](uint32_t a) { return EntryParent(idx, countryOf(a)); };
    std::stable_sort(byRegionName.begin(), byRegionName.end(),
                     [&](uint32_t a, uint32_t b) { return regionOf(a) < regionOf(b); });

    dbPath = wexo::bench::TempFolder("bench-db") + "/airports.sqlite";
    wexo::bench::WriteSqliteDatabase(prefix, dbPath);
    db = OpenDatabase();
  }
  ~DataSet() {
    if (db) sqlite3_close(db);
  }

  // Read-only, the whole file mapped, as the core holds its pair in memory.
  sqlite3* OpenDatabase() const {
    sqlite3* d = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &d, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(d));
    sqlite3_exec(d, "PRAGMA mmap_size=4294967296; PRAGMA cache_size=-1048576;", nullptr, nullptr, nullptr);
    return d;
  }
};

std::vector<std::unique_ptr<DataSet>>& DataSets() {
  static std::vector<std::unique_ptr<DataSet>> sets;
  return sets;
}

enum class Question { kEverything, kNameSan, kIdK, kCountry, kRegion, kPlaceName, kAllById };
const char* QuestionName(Question q) {
  switch (q) {
    case Question::kEverything: return "everything";
    case Question::kNameSan: return "name_san";
    case Question::kIdK: return "id_K";
    case Question::kCountry: return "country_France";
    case Question::kRegion: return "region_Europe";
    case Question::kPlaceName: return "France_name_sa";
    case Question::kAllById: return "all_by_id";
  }
  return "?";
}

inline void TouchCells(const AirportRowCells& c) {
  benchmark::DoNotOptimize(c.name);
  benchmark::DoNotOptimize(c.ident);
  benchmark::DoNotOptimize(c.city);
  benchmark::DoNotOptimize(c.state);
  benchmark::DoNotOptimize(c.country);
  benchmark::DoNotOptimize(c.region);
}

AirportQuery QueryFor(const DataSet* s, Question q) {
  AirportQuery query;
  if (q == Question::kNameSan) query.name = kNamePrefix;
  if (q == Question::kIdK) query.id = kIdPrefix;
  if (q == Question::kCountry || q == Question::kPlaceName) query.filters.country = s->country;
  if (q == Question::kPlaceName) query.name = kPlaceNamePrefix;
  if (q == Question::kRegion) query.filters.region = s->region;
  return query;
}

// `cells`: the answer as the bench's other sides give it; without, the rows
// alone, as the window's list (a model that reads the cells of the rows it
// shows) and the query tool (which reads each row's cells as it prints it)
// get them.
void BM_Core(benchmark::State& state, const DataSet* s, Question q, bool cells) {
  const AirportQuery query = QueryFor(s, q);
  size_t rows = 0;
  for (auto _ : state) {
    AirportSearchResult r = SearchAirports(s->index, query);
    if (q == Question::kAllById) SortResultRows(s->index, r.rows, 1, true);
    if (cells)
      for (uint32_t a : r.rows) TouchCells(ReadAirportRow(s->index, a));
    benchmark::DoNotOptimize(r.rows.data());
    rows = r.rows.size();
  }
  state.counters["rows"] = double(rows);
}

// A click on "ID" over every airport listed by name: the ordering alone,
// without the search before it or the cells after it.
void BM_CoreOrderById(benchmark::State& state, const DataSet* s, bool ascending) {
  const std::vector<uint32_t> byName = SearchAirports(s->index, {}).rows;
  std::vector<uint32_t> rows;
  for (auto _ : state) {
    state.PauseTiming();
    rows = byName;
    state.ResumeTiming();
    SortResultRows(s->index, rows, 1, ascending);
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["rows"] = double(rows.size());
}

void BM_Sqlite(benchmark::State& state, const DataSet* s, Question q) {
  const char* kCells = "SELECT name, ident, city, state, country, region, entry FROM airports ";
  std::string sql = kCells;
  switch (q) {
    case Question::kEverything: sql += "ORDER BY nkey, pos"; break;
    case Question::kNameSan: sql += "WHERE nkey >= ?1 AND nkey < ?2 ORDER BY nkey, pos"; break;
    case Question::kIdK: sql += "WHERE ikey >= ?1 AND ikey < ?2 ORDER BY nkey, pos"; break;
    case Question::kCountry: sql += "WHERE country = ?1 ORDER BY nkey, pos"; break;
    case Question::kRegion: sql += "WHERE region = ?1 ORDER BY nkey, pos"; break;
    case Question::kPlaceName: sql += "WHERE country = ?1 AND nkey >= ?2 AND nkey < ?3 ORDER BY nkey, pos"; break;
    case Question::kAllById: sql += "ORDER BY ikey, nkey, pos"; break;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(s->db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(s->db));
    return;
  }
  // The keys are BLOBs: the range's ends are bound as BLOBs too, folded.
  const std::string prefix = NoCasePrefixEnd(q == Question::kNameSan ? kNamePrefix : kIdPrefix, false);
  const std::string end = NoCasePrefixEnd(prefix);
  if (q == Question::kNameSan || q == Question::kIdK) {
    sqlite3_bind_blob(st, 1, prefix.data(), int(prefix.size()), SQLITE_STATIC);
    sqlite3_bind_blob(st, 2, end.data(), int(end.size()), SQLITE_STATIC);
  }
  if (q == Question::kCountry || q == Question::kPlaceName) sqlite3_bind_text(st, 1, kCountry, -1, SQLITE_STATIC);
  if (q == Question::kRegion) sqlite3_bind_text(st, 1, kRegion, -1, SQLITE_STATIC);
  const std::string placeStart = NoCasePrefixEnd(kPlaceNamePrefix, false), placeEnd = NoCasePrefixEnd(placeStart);
  if (q == Question::kPlaceName) {
    sqlite3_bind_blob(st, 2, placeStart.data(), int(placeStart.size()), SQLITE_STATIC);
    sqlite3_bind_blob(st, 3, placeEnd.data(), int(placeEnd.size()), SQLITE_STATIC);
  }
  size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < 6; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
      benchmark::DoNotOptimize(sqlite3_column_int64(st, 6));
      ++rows;
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  state.counters["rows"] = double(rows);
}

// The range of `keys` (sorted by `text`) whose text begins with `prefix`.
template <typename Text>
std::pair<size_t, size_t> PrefixRange(const std::vector<uint32_t>& keys, const std::string& prefix, Text text) {
  const auto lo =
      std::partition_point(keys.begin(), keys.end(), [&](uint32_t a) { return ComparePrefix(text(a), prefix) < 0; });
  const auto hi = std::partition_point(lo, keys.end(), [&](uint32_t a) { return ComparePrefix(text(a), prefix) == 0; });
  return {size_t(lo - keys.begin()), size_t(hi - keys.begin())};
}

void BM_Floor(benchmark::State& state, const DataSet* s, Question q) {
  const MappedFile* idx = s->index.indexFile.get();
  auto name = [idx](uint32_t a) { return EntryName(idx, a); };
  auto ident = [idx](uint32_t a) { return AirportIdentText(idx, a); };
  size_t rows = 0;
  std::vector<uint32_t> ranks;
  for (auto _ : state) {
    rows = 0;
    auto cells = [&](const uint32_t* first, const uint32_t* last) {
      for (const uint32_t* a = first; a != last; ++a) TouchCells(ReadAirportRow(s->index, *a));
      rows += size_t(last - first);
    };
    switch (q) {
      case Question::kEverything: cells(s->byName.data(), s->byName.data() + s->byName.size()); break;
      case Question::kAllById: cells(s->byIdent.data(), s->byIdent.data() + s->byIdent.size()); break;
      case Question::kNameSan: {
        const auto [lo, hi] = PrefixRange(s->byName, kNamePrefix, name);
        cells(s->byName.data() + lo, s->byName.data() + hi);
        break;
      }
      case Question::kIdK: {
        // The identifier range, put in name order by the name ranks.
        const auto [lo, hi] = PrefixRange(s->byIdent, kIdPrefix, ident);
        ranks.assign(s->byIdentRank.begin() + ptrdiff_t(lo), s->byIdentRank.begin() + ptrdiff_t(hi));
        std::sort(ranks.begin(), ranks.end());
        for (uint32_t r : ranks) TouchCells(ReadAirportRow(s->index, s->byName[r]));
        rows = ranks.size();
        break;
      }
      case Question::kCountry:
      case Question::kPlaceName: {
        auto countryOf = [idx](uint32_t a) { return EntryParent(idx, EntryParent(idx, EntryParent(idx, a))); };
        auto lo = std::partition_point(s->byCountryName.begin(), s->byCountryName.end(),
                                       [&](uint32_t a) { return countryOf(a) < s->country; });
        auto hi =
            std::partition_point(lo, s->byCountryName.end(), [&](uint32_t a) { return countryOf(a) == s->country; });
        if (q == Question::kPlaceName) {
          lo = std::partition_point(lo, hi, [&](uint32_t a) { return ComparePrefix(name(a), kPlaceNamePrefix) < 0; });
          hi = std::partition_point(lo, hi, [&](uint32_t a) { return ComparePrefix(name(a), kPlaceNamePrefix) == 0; });
        }
        cells(s->byCountryName.data() + (lo - s->byCountryName.begin()),
              s->byCountryName.data() + (hi - s->byCountryName.begin()));
        break;
      }
      case Question::kRegion: {
        auto regionOf = [idx](uint32_t a) {
          return EntryParent(idx, EntryParent(idx, EntryParent(idx, EntryParent(idx, a))));
        };
        const auto lo = std::partition_point(s->byRegionName.begin(), s->byRegionName.end(),
                                             [&](uint32_t a) { return regionOf(a) < s->region; });
        const auto hi =
            std::partition_point(lo, s->byRegionName.end(), [&](uint32_t a) { return regionOf(a) == s->region; });
        cells(s->byRegionName.data() + (lo - s->byRegionName.begin()),
              s->byRegionName.data() + (hi - s->byRegionName.begin()));
        break;
      }
    }
  }
  state.counters["rows"] = double(rows);
}

// Opening the pair maps both files and checks every table element, entry,
// name, link and file reference once; the window can search right after.
void BM_CoreOpen(benchmark::State& state, const DataSet* s) {
  for (auto _ : state) {
    FacilityIndex index;
    if (const Result<void> opened = OpenIndexPair(WinePrefix(), s->folder, index); !opened)
      state.SkipWithError(IndexOpenMessage(opened.failure(), MessageForm::kTerminal).c_str());
  }
}

// The part of the open that works out the airport order, after the
// validation.
void BM_CoreOpenOrder(benchmark::State& state, const DataSet* s) {
  std::vector<uint64_t> byOffset;
  if (!ValidatePair(s->index.indexFile.get(), s->index.strIndex.get(), nullptr, &byOffset)) {
    state.SkipWithError("the pair does not validate");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    AirportOrder order = BuildAirportOrder(s->index.indexFile.get(), byOffset);
    bytes = order.MemoryBytes();
  }
  state.counters["bytes_per_airport"] = double(bytes) / double(s->airports);
}

// Opening the database until its first answer: the schema is read and a
// statement prepared and stepped once.
void BM_SqliteOpen(benchmark::State& state, const DataSet* s) {
  for (auto _ : state) {
    sqlite3* d = s->OpenDatabase();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d, "SELECT name FROM airports ORDER BY name, pos LIMIT 1", -1, &st, nullptr);
    benchmark::DoNotOptimize(sqlite3_step(st));
    sqlite3_finalize(st);
    sqlite3_close(d);
  }
}

// The bytes of both files read into memory in one read each, nothing
// checked.
void BM_FloorOpen(benchmark::State& state, const DataSet* s) {
  for (auto _ : state) {
    for (const char* name : {"/INDEX_FILE", "/STR_INDEX"}) {
      std::FILE* f = std::fopen((s->folder + name).c_str(), "rb");
      if (!f) {
        state.SkipWithError("cannot read the pair");
        return;
      }
      std::fseek(f, 0, SEEK_END);
      std::vector<char> bytes(size_t(std::ftell(f)));
      std::fseek(f, 0, SEEK_SET);
      benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), f));
      std::fclose(f);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<size_t> sizes = wexo::bench::TakeAirportCounts(&argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  using wexo::bench::Identifiers;
  for (size_t n : sizes) {
    std::fprintf(stderr, "Preparing %zu airports...\n", n);
    DataSets().push_back(std::make_unique<DataSet>(n, Identifiers::kUnique, true));
    const DataSet* s = DataSets().back().get();
    const std::string size = "/" + std::to_string(n);
    for (Question q : {Question::kEverything, Question::kNameSan, Question::kIdK, Question::kCountry, Question::kRegion,
                       Question::kPlaceName, Question::kAllById}) {
      const std::string name = QuestionName(q);
      benchmark::RegisterBenchmark((name + "/core" + size).c_str(), BM_Core, s, q, true)->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark((name + "/core_rows" + size).c_str(), BM_Core, s, q, false)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark((name + "/sqlite" + size).c_str(), BM_Sqlite, s, q)->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark((name + "/floor" + size).c_str(), BM_Floor, s, q)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(("order_by_id/core" + size).c_str(), BM_CoreOrderById, s, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("order_by_id/core_descending" + size).c_str(), BM_CoreOrderById, s, false)
        ->Unit(benchmark::kMicrosecond);
    for (Identifiers idents : {Identifiers::kShared, Identifiers::kMissing}) {
      std::fprintf(stderr, "Preparing %zu airports, identifiers %s...\n", n, wexo::bench::IdentifiersName(idents));
      DataSets().push_back(std::make_unique<DataSet>(n, idents, false));
      const DataSet* v = DataSets().back().get();
      const std::string side = std::string("/core_") + wexo::bench::IdentifiersName(idents);
      benchmark::RegisterBenchmark(("all_by_id" + side + size).c_str(), BM_Core, v, Question::kAllById, true)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("all_by_id" + side + "_rows" + size).c_str(), BM_Core, v, Question::kAllById, false)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("order_by_id" + side + size).c_str(), BM_CoreOrderById, v, true)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("order_by_id" + side + "_descending" + size).c_str(), BM_CoreOrderById, v, false)
          ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(("open/core" + size).c_str(), BM_CoreOpen, s)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("open/core_order" + size).c_str(), BM_CoreOpenOrder, s)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("open/sqlite" + size).c_str(), BM_SqliteOpen, s)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("open/floor" + size).c_str(), BM_FloorOpen, s)->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DataSets().clear();
  return 0;
}
