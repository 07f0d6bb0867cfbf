#include "cli/query_tool.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include "cli/facts_options.h"
#include "cli/row_output.h"
#include "cli/user_settings.h"
#include "facility/airport_record.h"
#include "facility/facility_report.h"
#include "index/airport_search.h"
#include "index/facility_index.h"
#include "index/search_cache.h"
#include "platform/last_error.h"
#include "platform/mapped_file.h"
#include "platform/open_file.h"
#include "platform/windows1252.h"
#include "sim/prefix_discovery.h"
#include "sim/scenery_catalogue.h"
#include "sim/scenery_library.h"
#include "sim/sim_choice.h"
#include "sim/sim_table.h"
#include "wexo_version.h"

namespace wexo::cli {
namespace {

constexpr const char* kProgram = "wexo_airports_query";

struct Options {
  std::string command;
  std::map<std::string, std::string> values;  // option name (without "--") -> value
  std::set<std::string> flags;
  std::vector<std::string> services;  // every --service, in order
  WinePrefix prefix;                  // the Wine prefix the command reads
  bool has(const std::string& name) const { return values.count(name) || flags.count(name); }
  const std::string* value(const std::string& name) const {
    const auto it = values.find(name);
    return it == values.end() ? nullptr : &it->second;
  }
};

const std::set<std::string> kValueOptions = {"sim",    "prefix",     "name",    "id",     "region", "country",
                                             "state",  "city",       "sort",    "format", "entry",  "near",
                                             "radius", "min-runway", "surface", "service"};
const std::set<std::string> kFlagOptions = {"descending", "crlf", "help", "version", "ils", "words", "no-cache", "all"};

// The options each command takes besides --sim and --prefix.
const std::map<std::string, std::set<std::string>> kCommandOptions = {
    {"prefixes", {"format"}},
    {"sims", {"all"}},
    {"start-sim", {}},
    {"search",
     {"name", "id", "region", "country", "state", "city", "sort", "descending", "format", "near", "radius",
      "min-runway", "surface", "service", "ils", "words", "no-cache"}},
    {"report", {"id", "entry", "crlf"}},
    {"properties", {"id", "entry"}},
};

// A message of the system's own ("ERROR:%X ...\r\n\r\n<text>") or any text
// with "\r\n" line ends, as terminal lines ending in one "\n".
std::string TerminalLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out + "\n";
}

std::string Utf8(std::string_view windows1252) { return Windows1252ToUtf8(windows1252); }

int UsageError(std::string* err, const std::string& what) {
  *err += std::string(kProgram) + ": " + what + "\nTry '" + kProgram + " --help'.\n";
  return kExitUsage;
}

// Reads the command line; 0, or the usage error's status.
int ParseOptions(const std::vector<std::string>& args, Options* o, std::string* err) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h") {
      o->flags.insert("help");
      continue;
    }
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      std::string name = a.substr(2);
      std::optional<std::string> inlineValue;
      if (const size_t eq = name.find('='); eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name.resize(eq);
      }
      if (kFlagOptions.count(name)) {
        if (inlineValue) return UsageError(err, "option --" + name + " takes no value");
        o->flags.insert(name);
      } else if (kValueOptions.count(name)) {
        if (!inlineValue) {
          if (i + 1 >= args.size()) return UsageError(err, "option --" + name + " needs a value");
          inlineValue = args[++i];
        }
        o->values[name] = *inlineValue;
        if (name == "service") o->services.push_back(*inlineValue);
      } else {
        return UsageError(err, "unknown option '" + a + "'");
      }
      continue;
    }
    if (o->command.empty()) {
      o->command = a;
      continue;
    }
    return UsageError(err, "unexpected argument '" + a + "'");
  }
  return 0;
}

// The simulator row named by --sim: a row number 0 to 6 or a short name in
// any case; -1 for neither.
int ParseSimRow(const std::string& text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '6') return text[0] - '0';
  SimTable table;
  InitSimTable(table);
  for (int row = 0; row < kSimCount; ++row)
    if (CompareNoCase(text.c_str(), table[row].shortName) == 0) return row;
  return -1;
}

// An INDEX_FILE offset in decimal or 0x-hexadecimal; none for anything else.
std::optional<uint32_t> ParseOffset(const std::string& text) {
  int base = 10;
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  uint32_t value = 0;
  if (digits.empty()) return std::nullopt;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// "Flight Simulator cannot be located." and, when the registry file itself
// could not be read, the line naming it and the cause.
int CannotLocate(uint32_t code, const FileFailure& registry, std::string* err) {
  *err += TerminalLines(ErrorMessage(code, "Flight Simulator cannot be located."));
  // The line names a host path: UTF-8 already.
  if (!registry.text.empty()) *err += registry.text + "\n";
  return kExitNothingFound;
}

// The prefix --prefix names, else $WINEPREFIX; none when neither is given.
std::optional<WinePrefix> ExplicitPrefix(const Options& o, std::string* label) {
  if (const std::string* p = o.value("prefix")) {
    *label = "--prefix";
    return WinePrefix(*p);
  }
  if (const char* env = std::getenv("WINEPREFIX"); env && *env) {
    *label = "WINEPREFIX";
    return WinePrefix(env);
  }
  return std::nullopt;
}

// The prefix and simulator the window starts on: the one named outright,
// else the remembered one, else the first discovered prefix holding Combat
// Flight Simulator 2 or Flight Simulator 2002.
StartLocation StartOf(const Options& o, PrefixDiscovery* discovered = nullptr) {
  std::string label;
  const std::optional<WinePrefix> named = ExplicitPrefix(o, &label);
  const std::string settings = UserSettingsPath();
  return ChooseStartLocation(named ? &*named : nullptr, label, ReadDefaultPrefix(settings), ReadDefaultSim(settings),
                             DiscoveryPlacesFromEnvironment(), discovered);
}

// The simulators of the start prefix and the one the window starts on, from
// the "DefaultSim" of the window's own settings file. 0 with *prefix, *row
// and the table set, or the exit status after the window's message.
int ChooseStartSimulator(const Options& o, WinePrefix* prefix, SimInstall* sims, int* row, std::string* err) {
  const StartLocation start = StartOf(o);
  *prefix = start.where.prefix;
  std::copy(std::begin(start.where.sims), std::end(start.where.sims), sims);
  *row = start.row;
  const FileFailure& registry = start.where.registry;
  if (CountFoundSims(sims) == 0)
    return CannotLocate(registry.code ? registry.code : ERROR_FILE_NOT_FOUND, registry, err);
  // Only Combat Flight Simulator 2 and Flight Simulator 2002 keep the window
  // open: Flight Simulator 2004 found alone is not enough.
  if (*row < 0) return CannotLocate(ERROR_FILE_NOT_FOUND, registry, err);
  return 0;
}

// The window's choice of simulator, then --sim as its selection dialog
// would make it. 0 with *row set, or the exit status after a message.
int ChooseSimulator(Options& o, SimInstall* sims, int* row, std::string* err) {
  if (int status = ChooseStartSimulator(o, &o.prefix, sims, row, err)) return status;
  if (const std::string* chosen = o.value("sim")) {
    const int r = ParseSimRow(*chosen);
    if (!SimPath(sims, r)) {
      *err += std::string(kProgram) + ": " + sims[r].displayName + " (" + sims[r].shortName +
              ") was not found in this Wine prefix.\n";
      return kExitNothingFound;
    }
    *row = r;
  }
  return 0;
}

int OpenIndex(const WinePrefix& prefix, const std::string& folder, FacilityIndex* index, std::string* err) {
  if (const std::string problem = SimFolderProblem(folder); !problem.empty()) {
    *err += TerminalLines(Utf8(problem));
    return kExitUnreadable;
  }
  std::string message;
  if (OpenIndexPair(prefix, folder, *index, &message)) return 0;
  *err += TerminalLines(Utf8(message));
  return kExitUnreadable;
}

// ---------------------------------------------------------------------------
// sims and start-sim

// A found simulator's line: row, short name, display name, folder.
std::string SimLine(const SimInstall* sims, int row) {
  return std::to_string(row) + "\t" + sims[row].shortName + "\t" + sims[row].displayName + "\t" +
         TsvField(Utf8(*SimPath(sims, row))) + "\n";
}

// The simulators of the start prefix; with --all, those of every prefix
// found, each line ending in the prefix's label and folder.
int RunSims(const Options& o, CommandOutput* out, std::string* err) {
  if (o.has("all")) {
    std::string label;
    const std::optional<WinePrefix> named = ExplicitPrefix(o, &label);
    PrefixDiscovery found = DiscoverWinePrefixes(DiscoveryPlacesFromEnvironment());
    if (o.value("prefix")) {
      // --prefix is the one prefix asked about, in place of the others.
      found.prefixes.clear();
      FoundPrefix p;
      p.prefix = *named;
      p.label = label;
      DetectSupportedSims(p.sims, p.prefix, &p.registry);
      found.prefixes.push_back(std::move(p));
    }
    bool any = false;
    for (const FoundPrefix& p : found.prefixes) {
      for (int row = 0; row < kSimCount; ++row) {
        if (!SimPath(p.sims, row)) continue;
        std::string line = SimLine(p.sims, row);
        line.pop_back();
        *out += line + "\t" + TsvField(p.label) + "\t" + TsvField(p.prefix.Root()) + "\n";
        any = true;
      }
    }
    if (!any) return CannotLocate(ERROR_FILE_NOT_FOUND, FileFailure{}, err);
    return kExitOk;
  }
  const StartLocation start = StartOf(o);
  const FileFailure& registry = start.where.registry;
  if (CountFoundSims(start.where.sims) == 0)
    return CannotLocate(registry.code ? registry.code : ERROR_FILE_NOT_FOUND, registry, err);
  for (int row = 0; row < kSimCount; ++row)
    if (SimPath(start.where.sims, row)) *out += SimLine(start.where.sims, row);
  return kExitOk;
}

// The line of the simulator the window would start on.
int RunStartSim(Options& o, CommandOutput* out, std::string* err) {
  SimTable sims;
  int row = -1;
  if (int status = ChooseStartSimulator(o, &o.prefix, sims, &row, err)) return status;
  *out += SimLine(sims, row);
  return kExitOk;
}

// What discovery found: one line per prefix, its label, folder and the
// short names of its simulators.
int RunPrefixes(const Options& o, CommandOutput* out, std::string* err) {
  RowFormat format = RowFormat::kTsv;
  if (const std::string* f = o.value("format")) {
    if (*f == "csv")
      format = RowFormat::kCsv;
    else if (*f == "json")
      format = RowFormat::kJson;
    else if (*f != "tsv")
      return UsageError(err, "--format takes tsv, csv or json, not '" + *f + "'");
  }
  const PrefixDiscovery found = DiscoverWinePrefixes(DiscoveryPlacesFromEnvironment());
  if (format == RowFormat::kTsv) *out += "Prefix\tFolder\tSimulators\n";
  if (format == RowFormat::kCsv) *out += "Prefix,Folder,Simulators\n";
  if (format == RowFormat::kJson) *out += "[";
  bool first = true;
  for (const FoundPrefix& p : found.prefixes) {
    std::string sims;
    std::string jsonSims;
    for (int row = 0; row < kSimCount; ++row) {
      if (!SimPath(p.sims, row)) continue;
      sims += std::string(sims.empty() ? "" : " ") + p.sims[row].shortName;
      jsonSims += std::string(jsonSims.empty() ? "" : ", ") + JsonString(p.sims[row].shortName);
    }
    if (format == RowFormat::kTsv) *out += TsvField(p.label) + "\t" + TsvField(p.prefix.Root()) + "\t" + sims + "\n";
    if (format == RowFormat::kCsv)
      *out += CsvField(p.label) + "," + CsvField(p.prefix.Root()) + "," + CsvField(sims) + "\n";
    if (format == RowFormat::kJson)
      *out += std::string(first ? "\n" : ",\n") + "{\"label\": " + JsonString(p.label) +
              ", \"folder\": " + JsonString(p.prefix.Root()) + ", \"simulators\": [" + jsonSims + "]}";
    first = false;
  }
  if (format == RowFormat::kJson) *out += first ? "]\n" : "\n]\n";
  char count[96];
  std::snprintf(count, sizeof count, "(%zu Wine prefixes found, %zu folders looked at%s)\n", found.prefixes.size(),
                found.foldersLooked, found.budgetSpent ? ", search cut short" : "");
  *err += count;
  return found.prefixes.empty() ? kExitNothingFound : kExitOk;
}

// ---------------------------------------------------------------------------
// search

// The entries of a table whose name equals `name` without regard to case.
std::unordered_set<uint32_t> EntriesNamed(const FacilityIndex& index, IndexTable table, const std::string& name) {
  std::unordered_set<uint32_t> found;
  const int32_t count = TableCount(index.strIndex.get(), table);
  const uint8_t* start = count > 0 ? TableStart(index.strIndex.get(), table) : nullptr;
  for (int32_t i = 0; start && i < count; ++i) {
    const uint32_t entry = TableElement(start, i);
    if (CompareNoCase(EntryName(index.indexFile.get(), entry), name.c_str()) == 0) found.insert(entry);
  }
  return found;
}

// --sort distance: not a column of the window's six.
constexpr int kSortByDistance = 6;

FactsOptionText FactsText(const Options& o) {
  FactsOptionText t;
  t.near = o.value("near");
  t.radius = o.value("radius");
  t.minRunway = o.value("min-runway");
  t.surface = o.value("surface");
  t.services = o.services;
  t.ils = o.has("ils");
  t.words = o.has("words");
  const std::string* sort = o.value("sort");
  t.sortDistance = sort && *sort == "distance";
  return t;
}

// The format and ordering --format, --sort and --descending ask for; 0, or
// the usage error's status.
int SearchOutputOptions(const Options& o, RowFormat* format, int* sortColumn, std::string* err) {
  *format = RowFormat::kTsv;
  if (const std::string* f = o.value("format")) {
    if (*f == "csv")
      *format = RowFormat::kCsv;
    else if (*f == "json")
      *format = RowFormat::kJson;
    else if (*f != "tsv")
      return UsageError(err, "--format takes tsv, csv or json, not '" + *f + "'");
  }
  *sortColumn = -1;
  if (const std::string* s = o.value("sort")) {
    if (*s == "name")
      *sortColumn = 0;
    else if (*s == "id")
      *sortColumn = 1;
    else if (*s == "distance")
      *sortColumn = kSortByDistance;
    else
      return UsageError(err, "--sort takes name, id or distance, not '" + *s + "'");
  }
  // --descending alone reverses the search's own order, by name.
  if (o.has("descending") && *sortColumn < 0) *sortColumn = 0;
  return 0;
}

// The search's rows from the cache at `cachePath`, or none when the cache
// is missing, stale or damaged where the question reads it (the cache then
// removes itself, for the pair to be read and the cache written anew). Every
// block the rows need is read and checked before the first row goes out.
std::optional<int> SearchFromCache(const Options& o, const std::string& folder, const std::string& cachePath,
                                   RowFormat format, CommandOutput* out, std::string* err) {
  SearchCache cache;
  if (!cache.Open(cachePath, o.prefix, folder)) return std::nullopt;
  CachedQuery query;
  if (const std::string* v = o.value("name")) query.name = Utf8ToWindows1252(*v);
  if (const std::string* v = o.value("id")) query.id = Utf8ToWindows1252(*v);
  static const char* const kAbove[4] = {"city", "state", "country", "region"};
  std::string above[4];
  for (int k = 0; k < 4; ++k) {
    if (const std::string* v = o.value(kAbove[k])) {
      above[k] = Utf8ToWindows1252(*v);
      query.above[k] = &above[k];
    }
  }
  std::vector<uint64_t> rows;
  if (!cache.Search(query, &rows) || !cache.Prepare(rows)) return std::nullopt;
  RowWriter writer(format);
  writer.Begin(out->buffer());
  for (uint64_t at : rows) {
    CachedRow row;
    cache.Row(at, &row);
    writer.Row(out->buffer(), row.cells, row.entry);
    out->Pump();
  }
  writer.End(out->buffer());
  *err += AirportCountText(int32_t(rows.size()), cache.tableCount()) + "\n";
  return rows.empty() ? kExitNothingFound : kExitOk;
}

int RunSearch(const Options& o, const SimInstall* sims, int row, CommandOutput* out, std::string* err) {
  const std::string& folder = *SimPath(sims, row);
  RowFormat format;
  int sortColumn;
  if (int status = SearchOutputOptions(o, &format, &sortColumn, err)) return status;
  const bool descending = o.has("descending");
  std::string problem;
  std::optional<FactsOptions> factsOptions = ParseFactsOptions(FactsText(o), &problem);
  if (!factsOptions) return UsageError(err, problem);

  // A search the cache can answer is answered from it while the pair is
  // the one it was written from; any other reads the pair, and leaves a
  // cache for the next.
  const bool cacheable = !factsOptions->needsFacts() && !factsOptions->words && sortColumn <= 0 && !descending;
  const std::string cachePath = o.has("no-cache") ? std::string() : SearchCachePath(o.prefix, folder);
  if (cacheable && !cachePath.empty() && SimFolderProblem(folder).empty()) {
    if (std::optional<int> status = SearchFromCache(o, folder, cachePath, format, out, err)) return *status;
  }

  FacilityIndex index;
  if (int status = OpenIndex(o.prefix, folder, &index, err)) return status;

  FactsQuery query;
  if (const std::string* v = o.value("name")) query.base.name = Utf8ToWindows1252(*v);
  if (const std::string* v = o.value("id")) query.base.id = Utf8ToWindows1252(*v);
  query.words = factsOptions->words;
  query.facts = factsOptions->filter;
  AirportFactsTable facts;
  if (factsOptions->needsFacts()) facts = LoadFactsForSearch(index, o.prefix, sims, row);
  if (!factsOptions->nearIdent.empty()) {
    factsOptions->point = ReferencePointOf(index, facts, factsOptions->nearIdent, &problem);
    if (!factsOptions->point) {
      *err += std::string(kProgram) + ": " + problem + "\n";
      return kExitNothingFound;
    }
  }
  query.facts.near = factsOptions->point;
  AirportSearchResult result = SearchAirportsWithFacts(index, &facts, query);

  // A filter name stands for every entry of its kind so named; an airport
  // stays when each of its ancestors is among the entries of its filter.
  struct Filter {
    const char* option;
    IndexTable table;
    int up;  // parent steps from the airport
  };
  const Filter kFilters[] = {{"region", IndexTable::Region, 4},
                             {"country", IndexTable::Country, 3},
                             {"state", IndexTable::State, 2},
                             {"city", IndexTable::City, 1}};
  const MappedFile* idx = index.indexFile.get();
  for (const Filter& f : kFilters) {
    const std::string* name = o.value(f.option);
    if (!name) continue;
    const std::unordered_set<uint32_t> allowed = EntriesNamed(index, f.table, Utf8ToWindows1252(*name));
    std::vector<uint32_t> kept;
    for (uint32_t airport : result.rows) {
      uint32_t at = airport;
      for (int step = 0; step < f.up; ++step) at = EntryParent(idx, at);
      if (allowed.count(at)) kept.push_back(airport);
    }
    result.rows.swap(kept);
  }
  if (sortColumn == kSortByDistance)
    SortRowsByDistance(result.rows, facts, *factsOptions->point, !descending);
  else if (sortColumn >= 0)
    SortResultRows(index, result.rows, sortColumn, !descending);

  // Each row's cells are read and printed in turn: only the offsets of the
  // rows are held.
  RowWriter writer(format, factsOptions->point.has_value());
  writer.Begin(out->buffer());
  for (uint32_t airport : result.rows) {
    const AirportRowCells c = ReadAirportRow(index, airport);
    const std::array<const char*, 6> cells = {c.name, c.ident, c.city, c.state, c.country, c.region};
    RowPlace place;
    if (factsOptions->point) {
      if (const std::optional<Placement> p = PlaceFrom(*factsOptions->point, facts.ForEntry(airport))) {
        place.placed = true;
        place.distanceNm = p->distanceNm;
        place.bearing = p->bearingDeg;
      }
    }
    writer.Row(out->buffer(), cells, airport, place);
    out->Pump();
  }
  writer.End(out->buffer());
  // The rows go out before the cache is written for the next search.
  if (!cachePath.empty()) {
    out->Flush();
    WriteSearchCache(cachePath, o.prefix, folder, index);
  }
  *err += AirportCountText(int32_t(result.rows.size()), result.tableCount) + "\n";
  return result.rows.empty() ? kExitNothingFound : kExitOk;
}

// ---------------------------------------------------------------------------
// report and properties

// The airport entry named by --id or --entry; 0 with *airport set, or the
// exit status after a message.
int FindAirport(const Options& o, const FacilityIndex& index, uint32_t* airport, std::string* err) {
  const int32_t count = AirportCount(index.strIndex.get());
  const uint8_t* table = count > 0 ? AirportTable(index.strIndex.get()) : nullptr;
  if (const std::string* ident = o.value("id")) {
    const std::string wanted = Utf8ToWindows1252(*ident);
    for (int32_t i = 0; table && i < count; ++i) {
      const uint32_t a = TableElement(table, i);
      if (CompareNoCase(AirportIdentText(index.indexFile.get(), a), wanted.c_str()) == 0) {
        *airport = a;
        return 0;
      }
    }
    *err += std::string(kProgram) + ": no airport has the identifier '" + *ident + "'.\n";
    return kExitNothingFound;
  }
  const std::optional<uint32_t> entry = ParseOffset(*o.value("entry"));
  // Only entries the airport table lists were checked when the index was
  // opened; any other offset could lie anywhere.
  for (int32_t i = 0; table && i < count; ++i) {
    if (TableElement(table, i) == *entry) {
      *airport = *entry;
      return 0;
    }
  }
  char text[96];
  std::snprintf(text, sizeof text, "%s: no airport entry at INDEX_FILE offset %u (0x%08X).\n", kProgram, *entry,
                *entry);
  *err += text;
  return kExitNothingFound;
}

std::string GuidText(const uint32_t guid[4], const char* open, const char* close) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%08X, %08X, %08X, %08X%s", open, guid[0], guid[1], guid[2], guid[3], close);
  return text;
}

int RunAirportCommand(const Options& o, const SimInstall* sims, int row, CommandOutput* out, std::string* err) {
  const bool report = o.command == "report";
  const std::string& folder = *SimPath(sims, row);
  FacilityIndex index;
  if (int status = OpenIndex(o.prefix, folder, &index, err)) return status;
  uint32_t airport = 0;
  if (int status = FindAirport(o, index, &airport, err)) return status;

  SceneryCatalogue catalogue;
  if (!LoadSceneryLibrary(o.prefix, sims, row, catalogue)) {
    char line[64];
    std::snprintf(line, sizeof line, "ERROR:%X Cannot find afd files.\n", LastError());
    *err += line;
  }
  const AirportFileRef ref = ReadAirportFileRef(index.indexFile.get(), airport);
  const char* fileName = FindSceneryFileName(catalogue, ref.fileGuid);
  if (!fileName && report) {
    *err +=
        TerminalLines(ErrorMessage(LastError(), "Cannot get file name for " + GuidText(ref.fileGuid, "GUID<", ">.")));
    return kExitNothingFound;
  }
  // The properties show the placeholder name for a GUID no catalogue knows.
  const std::string path = JoinSceneryPath(folder, fileName ? fileName : "ERROR");

  if (!report) {
    const size_t slash = path.rfind('\\');
    char offsetLine[64];
    std::snprintf(offsetLine, sizeof offsetLine, "%08X, %d decimal", ref.airportOffset, int32_t(ref.airportOffset));
    *out += "File name: " + Utf8(slash == std::string::npos ? path : path.substr(slash + 1)) + "\n";
    *out += "File guid: " + GuidText(ref.fileGuid, "{", "}") + "\n";
    *out += std::string("Airport offset: ") + offsetLine + "\n";
    *out += "Full path: " + Utf8(path) + "\n";
    return kExitOk;
  }

  const std::string name(ShownName(EntryName(index.indexFile.get(), airport)));
  std::string message;
  std::optional<std::string> built = FacilityReportFromFile(o.prefix, path, ref.airportOffset, name, &message);
  if (!built) {
    *err += TerminalLines(Utf8(message));
    return kExitUnreadable;
  }
  std::string text = std::move(*built);
  if (!o.has("crlf")) {
    std::string lf;
    lf.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
    text.swap(lf);
  }
  *out += Utf8(text) + (o.has("crlf") ? "\r\n" : "\n");
  return kExitOk;
}

}  // namespace

std::string HelpText() {
  return std::string("Usage: ") + kProgram + " [--prefix DIR] [--sim ROW|NAME] COMMAND [OPTIONS]\n" +
         R"HELP(
Answers what Wexo Airports shows, from the simulators installed in a Wine
prefix: the one --prefix names, else $WINEPREFIX, else the one the window
last used, else the first prefix found that holds Combat Flight Simulator 2
or Flight Simulator 2002 (see prefixes). Texts are printed in UTF-8.

Commands:
  prefixes [--format tsv|csv|json]
      The Wine prefixes found on this machine, one line each: where it was
      found ("WINEPREFIX", "Wine default", "Lutris: NAME", "Bottles: NAME",
      "Bottles (Flatpak): NAME", "PlayOnLinux: NAME", "CrossOver: NAME",
      "Steam: GAME"), its folder and the short names of its simulators.
      Looked for in $WINEPREFIX, ~/.wine, the prefix: of Lutris's game files
      and ~/Games/*, Bottles's bottles (also its Flatpak's), PlayOnLinux's
      ~/.PlayOnLinux/wineprefix/*, CrossOver's ~/.cxoffice/* and the
      compatdata/*/pfx of every Steam library. The count goes to standard
      error.

  sims [--all]
      One line per simulator found: row, short name, display name, folder,
      separated by tabs. --all lists the simulators of every prefix found,
      each line ending in the prefix's label and folder.

  start-sim
      The line of the simulator the window starts on, as sims prints it: the
      row stored as "DefaultSim" in the window's settings file
      ($XDG_CONFIG_HOME/quorvent/wexo_airports.conf, by default under
      ~/.config) if that simulator was found, else Flight Simulator 2002,
      else Combat Flight Simulator 2. Exit status 3 with the window's
      message when neither Flight Simulator 2002 nor Combat Flight
      Simulator 2 was found.

  search [--name PREFIX] [--id PREFIX] [--region NAME] [--country NAME]
         [--state NAME] [--city NAME] [--sort name|id|distance] [--descending]
         [--format tsv|csv|json] [--near IDENT|LAT,LON [--radius NM]]
         [--min-runway FT] [--surface hard|soft|water] [--ils]
         [--service NAME]... [--words] [--no-cache]
      The rows the search window lists: airport name, ID, city,
      state/province, country/region, global region and the airport's
      INDEX_FILE offset. --name and --id keep the airports whose name or
      identifier begins with PREFIX; --region, --country, --state and --city
      keep those in an entry of that name (every entry so named, letter case
      ignored). Rows come in the window's order after a search, by airport
      name; --sort orders them by name or ID as a click on the column heading
      does, --descending the other way round. tsv (the default) and csv start
      with a heading line; json is an array of objects. The window's count
      text, such as "(12 of 5000 airports found)", goes to standard error as
      the last line.

      What an airport offers and where it lies, read from its scenery file:
        --near IDENT|LAT,LON  the reference point: an airport identifier (as
                           report --id finds it) or decimal degrees such as
                           47.449,-122.309; rows then end with "Distance
                           (nm)" and "Bearing" (json: distance_nm, bearing)
        --radius NM        keep airports within NM nautical miles (needs --near)
        --min-runway FT    keep airports with a runway of at least FT feet
        --surface hard|soft|water
                           keep airports with a runway of that surface class
        --ils              keep airports with at least one ILS
        --service NAME     keep airports with that radio service (repeatable):
                           atis, multicom, unicom, ctaf, ground, tower,
                           clearance, approach, departure, center, fss, awos
        --words            every word of --name begins some word of the
                           airport's name, in any order
        --sort distance    nearest first (needs --near)
      An airport whose record cannot be read has no facts: these filters
      leave it out and its distance cells are empty.

      A search by name, ID and place alone, in the search's own order or by
      name, is answered from a cache of the rows kept in
      $XDG_CACHE_HOME/quorvent/wexo_airports (~/.cache when unset) while
      INDEX_FILE and STR_INDEX are the very files it was written from; any
      search that reads them writes it. A stale or damaged cache is not
      used. --no-cache reads the simulator's files and leaves the cache alone.

  report (--id IDENT | --entry OFFSET) [--crlf]
      The Facility Information text of an airport, line ends "\n" (--crlf
      keeps the dialog's "\r\n"). --id takes the first airport in table order
      whose identifier is IDENT, letter case ignored; --entry takes the
      airport entry at an INDEX_FILE offset, decimal or 0x-hexadecimal, as
      the search prints it.

  properties (--id IDENT | --entry OFFSET)
      The Airport Properties lines of an airport: scenery file name, file
      GUID, airport offset in the file, and the file's full path. A file the
      scenery library does not know shows as ERROR.bgl, as in the dialog.

Options:
  --prefix DIR     the Wine prefix to read (a folder holding system.reg), in
                   place of $WINEPREFIX and of the prefixes found.
  --sim ROW|NAME   the simulator to use: its row (4, 5 or 6) or its short
                   name (CFS2, FS22, FS24), letter case ignored. Without
                   it, the window's choice: the row it stored as
                   "DefaultSim" (5 when nothing is stored) if that
                   simulator was found, else Flight Simulator 2002 if
                   found, else Combat Flight Simulator 2. As in the
                   window, Flight Simulator 2004 found alone counts as no
                   simulator.
  --help, -h       this text.
  --version        the program's name and version.

Exit status: 0 done; 2 bad command line; 3 nothing found (no simulator, no
such airport, no row, a scenery file the library does not know); 4 an index
or scenery file that cannot be read. Errors go to standard error with the
program's own messages, such as "ERROR:2 Flight Simulator cannot be located."
)HELP";
}

void CommandOutput::Flush() {
  if (!m_stream || m_buffer.empty()) return;
  std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_stream);
  m_buffer.clear();
}

int RunQuery(const std::vector<std::string>& args, CommandOutput* out, std::string* err) {
  Options o;
  if (int status = ParseOptions(args, &o, err)) return status;
  if (o.has("help")) {
    *out += HelpText();
    return kExitOk;
  }
  if (o.has("version")) {
    *out += "Wexo Airports " WEXO_VERSION "\n";
    return kExitOk;
  }
  if (o.command.empty()) return UsageError(err, "no command given");
  const auto allowed = kCommandOptions.find(o.command);
  if (allowed == kCommandOptions.end()) return UsageError(err, "unknown command '" + o.command + "'");
  for (const auto& [name, value] : o.values)
    if (name != "sim" && name != "prefix" && !allowed->second.count(name))
      return UsageError(err, o.command + " takes no option --" + name);
  for (const std::string& name : o.flags)
    if (!allowed->second.count(name)) return UsageError(err, o.command + " takes no option --" + name);
  if (const std::string* sim = o.value("sim")) {
    // These two tell what was found and what the window would choose.
    if (o.command == "sims" || o.command == "start-sim" || o.command == "prefixes")
      return UsageError(err, o.command + " takes no option --sim");
    if (ParseSimRow(*sim) < 0)
      return UsageError(err, "--sim takes a row or a short name (CFS2, FS22, FS24), not '" + *sim + "'");
  }

  if (o.command == "search") {
    RowFormat format;
    int sortColumn;
    if (int status = SearchOutputOptions(o, &format, &sortColumn, err)) return status;
    std::string problem;
    if (!ParseFactsOptions(FactsText(o), &problem)) return UsageError(err, problem);
  }
  if (o.command == "report" || o.command == "properties") {
    if (o.has("id") == o.has("entry")) return UsageError(err, o.command + " takes either --id IDENT or --entry OFFSET");
    if (const std::string* ident = o.value("id"); ident && ident->empty())
      return UsageError(err, "--id needs an identifier");
    if (o.has("entry") && !ParseOffset(*o.value("entry")))
      return UsageError(
          err, "--entry takes an INDEX_FILE offset in decimal or 0x-hexadecimal, not '" + *o.value("entry") + "'");
  }

  // --prefix or the environment names the prefix, else the remembered or
  // discovered one is used; the program never sets the variable.
  if (const std::string* p = o.value("prefix"); p && p->empty()) return UsageError(err, "--prefix needs a folder");
  if (o.command == "prefixes") return RunPrefixes(o, out, err);
  if (o.command == "sims") return RunSims(o, out, err);
  if (o.command == "start-sim") return RunStartSim(o, out, err);

  SimTable sims;
  int row = -1;
  if (int status = ChooseSimulator(o, sims, &row, err)) return status;
  if (o.command == "search") return RunSearch(o, sims, row, out, err);
  return RunAirportCommand(o, sims, row, out, err);
}

}  // namespace wexo::cli
