/*
 * Builds benchmark inputs from the sample simulator. It opens the sample's Flight Simulator 2002
 * airport directory, rewrites it at a chosen size into a new Wine prefix with IndexWriter, can
 * copy the scenery library beside it, and fills an SQLite database with the same airports and, on
 * request, their facts. Temporary folders made along the way are recorded by one static
 * TempFolders object and removed when it is destroyed at exit. PrefixWithAirports keeps each grown
 * prefix by size and identifier mode, so a repeated request reuses it.
 */
#include "bench/bench_data_set.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "facility/airport_facts.h"
#include "format_writer/index_writer.h"
#include "format_writer/wine_prefix_writer.h"
#include "index/airport_search.h"
#include "index/facility_index.h"
#include "platform/case_fold.h"
#include "platform/windows1252.h"
#include "sample_sim/sample_sim.h"
#include "sim/scenery_catalogue.h"
#include "sim/scenery_library.h"
#include "sim/sim_table.h"

namespace wexo::bench {
namespace {

// A sample without a Flight Simulator 2002 row leaves nothing to benchmark, so the search throws
// instead of returning.
const sample::SampleSimLayout& Fs2002Layout() {
  for (const sample::SampleSimLayout& l : sample::SampleSimLayouts())
    if (l.row == kSimFs2002) return l;
  throw std::runtime_error("the sample has no Flight Simulator 2002");
}

class TempFolders {
 public:
  // One instance per program, created on first use, whose destructor removes every folder recorded
  // by Make.
  static TempFolders& Get() {
    static TempFolders folders;
    return folders;
  }
  std::string Make(const char* what) {
    std::string tmpl = std::string("/tmp/wexo-") + what + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_made.push_back(tmpl);
    return tmpl;
  }
  ~TempFolders() {
    std::error_code ignored;
    for (const std::string& f : m_made) std::filesystem::remove_all(f, ignored);
  }

 private:
  std::vector<std::string> m_made;
};

FacilityIndex OpenFs2002(const std::string& prefix) {
  FacilityIndex index;
  if (const Result<void> opened = OpenIndexPair(WinePrefix(), Fs2002HostFolder(prefix), index); !opened)
    throw std::runtime_error("cannot open the airport directory in " + prefix + ": " +
                             IndexOpenMessage(opened.failure(), MessageForm::kTerminal));
  return index;
}

// A Windows-1252 text with 'A'-'Z' folded, as the program compares texts.
std::string FoldedKey(const char* text) {
  // Only ASCII A-Z is lowered and bytes above 127 stay as they are; for example, "Zürich" becomes
  // "zürich" with its ü byte unchanged.
  std::string key = text;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return key;
}

void Check(int rc, sqlite3* db, const char* what) {
  // SQLITE_DONE and SQLITE_ROW are successful results of sqlite3_step, so they pass along with
  // SQLITE_OK. Any other code throws with SQLite's current error message.
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

// Pulls each "--airports=a,b,..." argument out of argv, moves the remaining arguments to the front
// and shrinks argc. Without one, the default sizes are returned. Each such argument replaces the
// list, so the last one wins; for example, "--airports=10,500" gives {10, 500}.
std::vector<size_t> TakeAirportCounts(int* argc, char** argv) {
  std::vector<size_t> sizes = {43703, 1000000};
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp(argv[i], "--airports=", 11) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    sizes.clear();
    const std::string list = argv[i] + 11;
    for (size_t at = 0; at < list.size();) {
      // Past the last comma, find returns npos, so min clamps it to the end and the final number
      // is taken too.
      const size_t comma = std::min(list.find(',', at), list.size());
      sizes.push_back(std::stoull(list.substr(at, comma - at)));
      at = comma + 1;
    }
  }
  *argc = kept;
  return sizes;
}

std::string TempFolder(const char* what) { return TempFolders::Get().Make(what); }

// Prefers the prebuilt sample prefix when its system.reg exists, and otherwise writes the sample
// into a temporary folder. The lambda runs only on the first call, so the path stays fixed for the
// rest of the run.
const std::string& SamplePrefix() {
  static const std::string prefix = [] {
    std::string p = WEXO_SAMPLE_PREFIX;
    if (std::filesystem::exists(p + "/system.reg")) return p;
    p = TempFolders::Get().Make("bench-sample");
    sample::WriteSampleSim(sample::LoadDataset(WEXO_SAMPLE_DATA_DIR), p);
    return p;
  }();
  return prefix;
}

std::string Fs2002Folder() { return Fs2002Layout().folder; }

std::string Fs2002HostFolder(const std::string& prefix) {
  // "C:\Program Files\...\FS2002\" below the prefix's drive_c.
  std::string folder = Fs2002Folder().substr(3);
  for (char& c : folder)
    if (c == '\\') c = '/';
  return prefix + "/drive_c/" + folder;
}

const char* IdentifiersName(Identifiers idents) {
  switch (idents) {
    case Identifiers::kUnique: return "unique";
    case Identifiers::kShared: return "shared";
    case Identifiers::kMissing: return "missing";
  }
  return "?";
}

bool ParseIdentifiers(const std::string& text, Identifiers* idents) {
  for (Identifiers i : {Identifiers::kUnique, Identifiers::kShared, Identifiers::kMissing})
    if (text == IdentifiersName(i)) {
      *idents = i;
      return true;
    }
  return false;
}

// The region, country, state and city tables are copied first, in that order, so each entry's
// parent is already in `moved` when its child is added. Then `airports` airports are written by
// cycling through the sample's airport table.
void WriteGrownPrefix(size_t airports, const std::string& prefix, Identifiers idents) {
  const FacilityIndex sample = OpenFs2002(SamplePrefix());
  const MappedFile* idx = sample.indexFile.get();
  const MappedFile* str = sample.strIndex.get();
  formats::IndexWriter out;
  std::unordered_map<uint32_t, uint32_t> moved;  // sample offset -> new offset
  for (int k = 0; k < 4; ++k) {
    const IndexTable table = IndexTable(k);
    const uint8_t* start = TableStart(str, table);
    for (int32_t i = 0; i < TableCount(str, table); ++i) {
      const uint32_t e = TableElement(start, i);
      const std::string_view name = EntryName(idx, e);
      // Regions (k == 0) have no parent; at() throws if a parent was not copied earlier.
      const uint32_t parent = k == 0 ? 0 : moved.at(EntryParent(idx, e));
      uint32_t at = 0;
      switch (table) {
        case IndexTable::Region: at = out.AddRegion(name); break;
        case IndexTable::Country: at = out.AddCountry(name, parent); break;
        case IndexTable::State: at = out.AddState(name, parent); break;
        default: at = out.AddCity(name, parent); break;
      }
      moved[e] = at;
    }
  }
  const int32_t count = AirportCount(str);
  const uint8_t* table = AirportTable(str);
  // Ten airports without an identifier sit one every tenth of the table.
  const size_t identlessEvery = std::max<size_t>(airports / 10, 1);
  std::string previousIdent;
  for (size_t n = 0; n < airports; ++n) {
    // Airport n reuses sample airport n mod count, and copy numbers the pass. For example, with
    // count 3, n = 7 is sample airport 1 in its third pass, named "<name> 3" with identifier
    // "<ident>-3".
    const uint32_t a = TableElement(table, int32_t(n % size_t(count)));
    const size_t copy = n / size_t(count);
    std::string name = EntryName(idx, a), ident = AirportIdentText(idx, a);
    if (copy > 0) {
      name += " " + std::to_string(copy + 1);
      if (!ident.empty()) ident += "-" + std::to_string(copy + 1);
    }
    // In shared mode, airports n = 3, 7, 11, ... take the identifier of the airport just before
    // them, so those pairs collide.
    if (idents == Identifiers::kShared && n % 4 == 3) ident = previousIdent;
    // In missing mode, the identifier is cleared in the middle of each block of identlessEvery
    // airports. For 100 airports identlessEvery is 10, and n = 5, 15, ..., 95 lose theirs; below
    // 20 airports identlessEvery is 1, and every identifier is cleared.
    if (idents == Identifiers::kMissing && n % identlessEvery == identlessEvery / 2) ident.clear();
    previousIdent = ident;
    const AirportFileRef ref = ReadAirportFileRef(idx, a);
    formats::FileRefSpec spec;
    for (int g = 0; g < 4; ++g) spec.guid[g] = ref.fileGuid[g];
    spec.airportOffset = ref.airportOffset;
    // The nameless city of airports that have none is an entry no table
    // lists: copied once, under its state, the first time an airport names it.
    const uint32_t city = EntryParent(idx, a);
    auto cityAt = moved.find(city);
    if (cityAt == moved.end())
      cityAt = moved.emplace(city, out.AddLooseEntry(EntryName(idx, city), moved.at(EntryParent(idx, city)))).first;
    out.AddAirport(name, ident, cityAt->second, spec);
  }
  const sample::SampleSimLayout& layout = Fs2002Layout();
  // Registers Flight Simulator 2002 in the new prefix's registry with the sample's install folder,
  // then writes the index files under the matching host folder.
  formats::WriteWinePrefix(prefix, {{layout.registryKey, {formats::StringValue("EXE PATH", layout.folder)}}});
  const std::string host = Fs2002HostFolder(prefix);
  std::filesystem::create_directories(host);
  out.WriteTo(host);
}

// Reuses the sample itself when zero unique airports are asked for or when the sample's own count
// matches; otherwise it grows a prefix in a temporary folder. The static map keeps each result for
// the whole run, so the returned references stay valid.
const std::string& PrefixWithAirports(size_t airports, Identifiers idents) {
  static std::map<std::pair<size_t, Identifiers>, std::string> made;
  const bool unique = idents == Identifiers::kUnique;
  if (airports == 0 && unique) return SamplePrefix();
  const auto key = std::make_pair(airports, idents);
  if (auto it = made.find(key); it != made.end()) return it->second;
  if (unique) {
    const FacilityIndex sample = OpenFs2002(SamplePrefix());
    if (size_t(AirportCount(sample.strIndex.get())) == airports) return made[key] = SamplePrefix();
  }
  const std::string prefix = TempFolders::Get().Make("bench-prefix");
  WriteGrownPrefix(airports, prefix, idents);
  return made[key] = prefix;
}

void CopySceneryLibrary(const std::string& prefix) {
  const std::string from = Fs2002HostFolder(SamplePrefix()), to = Fs2002HostFolder(prefix);
  // Copies everything in the sample's FS2002 folder except the two index files, recursively and
  // overwriting, so the grown index stays while the scenery comes from the sample.
  for (const auto& e : std::filesystem::directory_iterator(from)) {
    const std::string name = e.path().filename();
    if (name == "INDEX_FILE" || name == "STR_INDEX") continue;
    std::filesystem::copy(e.path(), to + "/" + name,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
}

namespace {

// The facts tables of WriteSqliteDatabase.
void WriteFactsTables(sqlite3* db, const std::string& prefix, const FacilityIndex& index) {
  SceneryCatalogue catalogue;
  ReadSceneryLibrary(catalogue, CatalogueKindForSim(kSimFs2002), WinePrefix(prefix), Fs2002Folder().c_str(),
                     "Scenery.cfg");
  // Facts are read through the Scenery.cfg library under `prefix`'s FS2002 folder, which is why
  // bench_data asks for facts only after CopySceneryLibrary.
  const AirportFactsTable facts = ReadAirportFacts(PlanFactsRead(index, catalogue, WinePrefix(prefix), Fs2002Folder()));
  auto exec = [&](const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); };
  // facts_box stores each airport as a point: the minimum and maximum of each coordinate are
  // equal, which the box insert achieves by binding ?2 and ?3 twice. BEGIN opens the transaction
  // that the final COMMIT closes.
  exec(
      "CREATE TABLE facts(pos INTEGER PRIMARY KEY, lat REAL, lon REAL, longest INTEGER, surfaces INTEGER,"
      " ils INTEGER, services INTEGER, several INTEGER);"
      "CREATE TABLE runways(pos INTEGER, length INTEGER, class INTEGER, ils INTEGER);"
      "CREATE VIRTUAL TABLE facts_box USING rtree(pos, min_lat, max_lat, min_lon, max_lon);"
      "BEGIN");
  sqlite3_stmt *fact = nullptr, *runway = nullptr, *box = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO facts VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", -1, &fact, nullptr), db,
        "facts");
  Check(sqlite3_prepare_v2(db, "INSERT INTO runways VALUES(?1, ?2, ?3, ?4)", -1, &runway, nullptr), db, "runways");
  Check(sqlite3_prepare_v2(db, "INSERT INTO facts_box VALUES(?1, ?2, ?2, ?3, ?3)", -1, &box, nullptr), db, "box");
  for (int32_t i = 0; i < int32_t(facts.size()); ++i) {
    const AirportFacts* f = facts.AtPosition(i);
    // A position without facts gets no row in any table.
    if (!f) continue;
    const bool several = f->classes & AirportFacts::kSeveralRunways;
    sqlite3_bind_int64(fact, 1, i);
    if (f->hasPosition()) {
      sqlite3_bind_double(fact, 2, f->latDeg);
      sqlite3_bind_double(fact, 3, f->lonDeg);
    } else {
      sqlite3_bind_null(fact, 2);
      sqlite3_bind_null(fact, 3);
    }
    sqlite3_bind_int64(fact, 4, f->longestRunway);
    sqlite3_bind_int(fact, 5, f->surfaces());
    sqlite3_bind_int(fact, 6, f->ilsCount);
    sqlite3_bind_int(fact, 7, f->services);
    sqlite3_bind_int(fact, 8, several ? 1 : 0);
    Check(sqlite3_step(fact), db, "facts");
    sqlite3_reset(fact);
    if (f->hasPosition()) {
      sqlite3_bind_int64(box, 1, i);
      sqlite3_bind_double(box, 2, f->latDeg);
      sqlite3_bind_double(box, 3, f->lonDeg);
      Check(sqlite3_step(box), db, "box");
      sqlite3_reset(box);
    }
    // Runway rows are written only for airports flagged with several runways; the others have only
    // their facts row.
    if (!several) continue;
    const RunwayList list = facts.RunwaysAt(i);
    for (const RunwayFacts* r = list.first; r != list.last; ++r) {
      sqlite3_bind_int64(runway, 1, i);
      sqlite3_bind_int64(runway, 2, r->lengthFt);
      sqlite3_bind_int(runway, 3, r->surfaceClass);
      sqlite3_bind_int(runway, 4, r->ils ? 1 : 0);
      Check(sqlite3_step(runway), db, "runways");
      sqlite3_reset(runway);
    }
  }
  sqlite3_finalize(fact);
  sqlite3_finalize(runway);
  sqlite3_finalize(box);
  exec("COMMIT; CREATE INDEX runways_pos ON runways(pos, length, class, ils);");
}

}  // namespace

// Rebuilds the database from scratch: the old file is removed, journaling and synchronous writes
// are turned off, and all rows are inserted in one transaction before the indexes are built.
void WriteSqliteDatabase(const std::string& prefix, const std::string& path, bool facts) {
  const FacilityIndex index = OpenFs2002(prefix);
  std::filesystem::remove(path);
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open(path.c_str(), &raw);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  // The open result is checked after the unique_ptr owns the handle, so the handle is still closed
  // when a failed open throws.
  Check(opened, raw, path.c_str());
  auto exec = [&](const char* sql) { Check(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), raw, sql); };
  exec(
      "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
      "CREATE TABLE airports(pos INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE, ident TEXT COLLATE NOCASE,"
      " city TEXT COLLATE NOCASE, state TEXT COLLATE NOCASE, country TEXT COLLATE NOCASE, region TEXT COLLATE NOCASE,"
      " entry INTEGER, nkey BLOB, ikey BLOB, folded TEXT);"
      "BEGIN");
  sqlite3_stmt* insert = nullptr;
  // The table position i is bound to ?8 and becomes pos, the rowid, while ?7 holds the index entry
  // offset.
  Check(sqlite3_prepare_v2(raw, "INSERT INTO airports VALUES(?8, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?9, ?10, ?11)", -1,
                           &insert, nullptr),
        raw, "insert");
  const int32_t count = AirportCount(index.strIndex.get());
  const uint8_t* table = AirportTable(index.strIndex.get());
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t a = TableElement(table, i);
    const AirportRowCells c = ReadAirportRow(index, a);
    const char* cells[6] = {c.name, c.ident, c.city, c.state, c.country, c.region};
    for (int k = 0; k < 6; ++k) {
      // Cells are stored as UTF-8 text compared with COLLATE NOCASE, while the keys bound below
      // keep their Windows-1252 bytes.
      const std::string text = Windows1252ToUtf8(cells[k]);
      sqlite3_bind_text(insert, k + 1, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    sqlite3_bind_int64(insert, 7, a);
    sqlite3_bind_int64(insert, 8, i);
    const std::string nameKey = FoldedKey(c.name), identKey = FoldedKey(c.ident);
    sqlite3_bind_blob(insert, 9, nameKey.data(), int(nameKey.size()), SQLITE_TRANSIENT);
    // An airport whose entry has no identifier (EntryIdent 0) gets a NULL ikey rather than an
    // empty blob.
    if (EntryIdent(index.indexFile.get(), a) != 0)
      sqlite3_bind_blob(insert, 10, identKey.data(), int(identKey.size()), SQLITE_TRANSIENT);
    else
      sqlite3_bind_null(insert, 10);
    // The name folded by case and accent as the program folds it, for the
    // questions that match names as a reader types them.
    const std::string folded = Windows1252ToUtf8(SearchFoldText(ShownName(c.name)));
    sqlite3_bind_text(insert, 11, folded.data(), int(folded.size()), SQLITE_TRANSIENT);
    Check(sqlite3_step(insert), raw, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  // Each index holds every column a question prints, so no question reads the
  // table itself; the table position (the rowid) right after the name key
  // orders equal names, so rows come out in the index's order with no sort.
  // The keys order as the program does: its Windows-1252 bytes, ASCII
  // letters folded, compared as bytes (the UTF-8 texts would order
  // letters above 127 otherwise).
  exec(
      "COMMIT;"
      "CREATE INDEX airports_name ON airports(nkey, pos, name, ident, city, state, country, region, entry);"
      "CREATE INDEX airports_ident ON airports(ikey, nkey, pos, name, ident, city, state, country, region, entry);"
      "CREATE INDEX airports_country ON airports(country, nkey, pos, name, ident, city, state, region, entry);"
      "CREATE INDEX airports_region ON airports(region, nkey, pos, name, ident, city, state, country, entry);"
      "CREATE INDEX airports_state ON airports(state, nkey, pos, name, ident, city, country, region, entry);"
      "CREATE INDEX airports_city ON airports(city, nkey, pos, name, ident, state, country, region, entry);"
      "CREATE INDEX airports_folded ON airports(folded, nkey, pos, name, ident, city, state, country, region, entry);");
  if (facts) WriteFactsTables(raw, prefix, index);
  exec("ANALYZE;");
}

// Gives the bounds of a case-folded prefix range. With upper false, it returns the folded prefix.
// With upper true, it returns the smallest folded text above every text that starts with the
// prefix, found by dropping trailing 0xFF bytes and raising the last byte; an empty result means
// there is no upper bound. For example, "Ab" gives "ab" and "ac", and "Z" gives "{".
std::string NoCasePrefixEnd(const std::string& prefix, bool upper) {
  std::string end = prefix;
  for (char& c : end)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (!upper) return end;
  while (!end.empty() && uint8_t(end.back()) == 0xFF) end.pop_back();
  if (end.empty()) return end;
  char& last = end.back();
  last = char(uint8_t(last) + 1);
  // Folded texts hold no upper-case letters: after '@' comes '['.
  if (last >= 'A' && last <= 'Z') last = '[';
  return end;
}

}  // namespace wexo::bench
