#include "cli/query_tool.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "cli/facts_options.h"
#include "cli/place_filters.h"
#include "facility/airport_query.h"
#include "facility/airport_record.h"
#include "facility/airport_texts.h"
#include "facility/facility_report.h"
#include "index/airport_search.h"
#include "index/facility_index.h"
#include "index/row_output.h"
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
  int idCount = 0;                    // --id given this often: a search adds each to the list
  WinePrefix prefix;                  // the Wine prefix the command reads
  bool has(const std::string& name) const { return values.count(name) || flags.count(name); }
  const std::string* value(const std::string& name) const {
    const auto it = values.find(name);
    return it == values.end() ? nullptr : &it->second;
  }
};

const std::set<std::string> kValueOptions = {"sim",    "prefix",     "name",    "id",      "region",     "country",
                                             "state",  "city",       "sort",    "format",  "entry",      "near",
                                             "radius", "min-runway", "surface", "service", "min-radius", "level"};
const std::set<std::string> kFlagOptions = {"descending", "crlf", "help", "version", "ils", "words", "no-cache", "all"};

// The options each command takes besides --sim and --prefix.
const std::map<std::string, std::set<std::string>> kCommandOptions = {
    {"prefixes", {"format"}},
    {"sims", {"all"}},
    {"start-sim", {}},
    {"search",
     {"name", "id", "region", "country", "state", "city", "sort", "descending", "format", "near", "radius",
      "min-radius", "min-runway", "surface", "service", "ils", "words", "no-cache"}},
    {"places", {"level", "region", "country", "state", "city", "format"}},
    {"report", {"id", "entry", "crlf"}},
    {"properties", {"id", "entry"}},
};

std::string Utf8(std::string_view windows1252) { return Windows1252ToUtf8(windows1252); }

// Windows-1252 text from a file, as UTF-8 no terminal takes as a command.
std::string TerminalText(std::string_view windows1252) {
  std::string text = Windows1252ToUtf8(windows1252);
  ReplaceControls(text, 0, "");
  return text;
}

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
        // A repeated --id adds its identifiers to the list.
        if (name == "id" && o->idCount++ > 0)
          o->values[name] += "," + *inlineValue;
        else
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
  const FileFailure& registry = start.where.registry;
  const StartDecision decision = DecideStartSim(sims, start.row, registry);
  *row = decision.row;
  if (decision.row < 0) return CannotLocate(decision.code, registry, err);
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

// Opens the pair, taking the order kept beside the search cache at
// `cachePath` when it is this pair's (none without a path).
int OpenIndex(const WinePrefix& prefix, const std::string& folder, const std::string& cachePath, FacilityIndex* index,
              std::string* err) {
  if (const std::optional<Failure> problem = SimFolderProblem(folder)) {
    *err += SimFolderMessage(*problem, MessageForm::kTerminal);
    return kExitUnreadable;
  }
  const KeptOrder kept = cachePath.empty() ? KeptOrder() : KeptOrderAt(OrderCachePath(cachePath), prefix, folder);
  const Result<void> opened = OpenIndexPair(prefix, folder, *index, kept);
  if (opened) return 0;
  *err += IndexOpenMessage(opened.failure(), MessageForm::kTerminal);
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

// The place options, region first.
PlaceTexts PlaceOptions(const Options& o) {
  return {o.value("region"), o.value("country"), o.value("state"), o.value("city")};
}

// --sort distance: not a column of the window's six.
constexpr int kSortByDistance = 6;

FactsOptionText FactsText(const Options& o) {
  FactsOptionText t;
  t.near = o.value("near");
  t.radius = o.value("radius");
  t.minRadius = o.value("min-radius");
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
    else if (*f == "geojson")
      *format = RowFormat::kGeoJson;
    else if (*f != "tsv")
      return UsageError(err, "--format takes tsv, csv, json or geojson, not '" + *f + "'");
  }
  // With a centre the rows come nearest first, as the window lists them,
  // unless another order is asked.
  *sortColumn = o.has("near") ? kSortByDistance : -1;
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

// A search's options as read from the command line.
struct SearchOptions {
  RowFormat format = RowFormat::kTsv;
  int sortColumn = -1;  // -1: the search's own order; 0, 1 or kSortByDistance
  FactsOptions facts;
};

// The question the options ask (Windows-1252, as the index holds names).
AirportQuestion QuestionOf(const Options& o, const FactsOptions& facts) {
  AirportQuestion q;
  if (const std::string* v = o.value("name")) q.name = Utf8ToWindows1252(*v);
  if (const std::string* v = o.value("id")) q.id = Utf8ToWindows1252(*v);
  static const char* const kPlaces[kPlaceLevels] = {"city", "state", "country", "region"};
  for (int k = 0; k < kPlaceLevels; ++k)
    if (const std::string* v = o.value(kPlaces[k])) q.placeNames[size_t(k)] = Utf8ToWindows1252(*v);
  q.words = facts.words;
  q.facts = facts.filter;
  q.facts.near = facts.point;
  return q;
}

// The distance and bearing cells of an airport from `near`, and with
// `geojson` its position, as the facts tell them.
RowPlace PlaceOfRow(const std::optional<GeoPoint>& near, const AirportFactsTable* facts, uint32_t airport,
                    bool geojson) {
  RowPlace place;
  const AirportFacts* f = facts ? facts->ForEntry(airport) : nullptr;
  if (near) {
    if (const std::optional<Placement> p = PlaceFrom(*near, f)) {
      place.placed = true;
      place.distanceNm = p->distanceNm;
      place.bearing = p->bearingDeg;
    }
  }
  if (geojson && f && f->hasPosition()) {
    place.positioned = true;
    place.latDeg = f->latDeg;
    place.lonDeg = f->lonDeg;
  }
  return place;
}

// The reference point of --near IDENT from the cache: the position of the
// one airport with that identifier. None when no airport or more than one
// has it, or its position is not known: the pair then tells which airport
// comes first in the table, or why there is none.
std::optional<GeoPoint> CachedReferencePoint(SearchCache& cache, const CachedFacts& facts, const std::string& ident) {
  CachedQuery q;
  q.id = ident;
  std::vector<uint64_t> rows;
  if (ident.size() >= kMaxNameBytes || !cache.Search(q, &rows) || !cache.Prepare(rows)) return std::nullopt;
  uint32_t entry = 0;
  int named = 0;
  for (uint64_t r : rows) {
    CachedRow row;
    if (!cache.Row(r, &row)) return std::nullopt;
    if (CompareNoCase(row.cells[1], ident.c_str()) != 0) continue;
    ++named;
    entry = row.entry;
  }
  if (named != 1) return std::nullopt;
  for (uint32_t i = 0; i < facts.size(); ++i) {
    if (facts.EntryAt(i) != entry) continue;
    AirportFacts f;
    std::vector<RunwayFacts> runways;
    RunwayList list;
    if (!facts.At(i, &f, &runways, &list) || !f.hasPosition()) return std::nullopt;
    return GeoPoint{f.latDeg, f.lonDeg};
  }
  return std::nullopt;
}

// The search's rows from the cache at `cachePath` (and, for a question
// about facts, distances or positions, the facts file beside it), or none
// when the cache is missing, stale or damaged where the question reads it
// (the cache then removes itself, for the pair to be read and the cache
// written anew). Every block the rows need is read and checked before the
// first row goes out. *factsFresh tells whether the facts file was current.
std::optional<int> SearchFromCache(AirportQuestion question, const FactsOptions& factsOptions, const WinePrefix& prefix,
                                   const std::string& folder, const std::string& cachePath, RowFormat format,
                                   int sortColumn, bool descending, CommandOutput* out, std::string* err,
                                   std::string* distrust, bool* factsFresh) {
  SearchCache cache;
  if (!cache.Open(cachePath, prefix, folder)) {
    *distrust = cache.distrust();
    return std::nullopt;
  }
  const bool geojson = format == RowFormat::kGeoJson;
  SearchCache factsFile;
  CachedFacts facts;
  const bool needsFacts = factsOptions.needsFacts() || geojson;
  if (needsFacts) {
    if (!factsFile.Open(FactsCachePath(cachePath), prefix, folder)) {
      *distrust = factsFile.distrust();
      return std::nullopt;
    }
    uint64_t size = 0;
    const uint8_t* bytes = factsFile.Facts(&size);
    if (!bytes || !facts.Open(bytes, size_t(size))) return std::nullopt;
    *factsFresh = true;
    if (!factsOptions.nearIdent.empty()) {
      question.facts.near = CachedReferencePoint(cache, facts, factsOptions.nearIdent);
      if (!question.facts.near) return std::nullopt;
    }
  }
  SearchSources sources;
  sources.cache = &cache;
  sources.cachedFacts = needsFacts ? &facts : nullptr;
  QuestionAnswer answer = Search(sources, question, SearchStrategy::kCache);
  if (!answer.answered) return std::nullopt;
  // A place that names nothing is told with the nearest names, which the
  // pair has.
  if (answer.rows.empty() && question.asksPlaceNames()) return std::nullopt;
  // The rows stand by name; --sort id and --descending order them as the
  // list's headings do, or leave them to the pair when only it can tell;
  // distances as the search from the files orders them.
  if (sortColumn == 1 && !cache.OrderByIdent(&answer.cacheRows, !descending)) return std::nullopt;
  if (sortColumn == 0 && descending && !cache.ReverseNameOrder(&answer.cacheRows)) return std::nullopt;
  if (sortColumn == kSortByDistance) {
    std::unordered_map<uint32_t, uint64_t> rowOf;
    for (size_t i = 0; i < answer.rows.size(); ++i) rowOf.emplace(answer.rows[i], answer.cacheRows[i]);
    SortRowsByDistance(answer.rows, answer.rowFacts, *question.facts.near, !descending);
    for (size_t i = 0; i < answer.rows.size(); ++i) answer.cacheRows[i] = rowOf[answer.rows[i]];
  }
  RowWriter writer(format, question.facts.near.has_value());
  writer.Begin(out->buffer());
  const std::vector<uint64_t>& rows = answer.cacheRows;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i + SearchCache::kPrefetchRows < rows.size()) cache.Prefetch(rows[i + SearchCache::kPrefetchRows]);
    CachedRow row;
    cache.Row(rows[i], &row);
    writer.Row(out->buffer(), row.cells, row.entry,
               PlaceOfRow(question.facts.near, &answer.rowFacts, row.entry, geojson));
    out->Pump();
  }
  writer.End(out->buffer());
  *err += answer.countText + "\n";
  return answer.rows.empty() ? kExitNothingFound : kExitOk;
}

std::string CacheNotUsedLine(const std::string& why) {
  return std::string(kProgram) + ": the search cache is not used: " + why + "\n";
}

extern "C" void StopDuringCacheWrite(int signal) {
  AbandonSearchCacheWrite();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Writes the search cache and, with `facts`, the facts file beside it,
// then the order file;
// Ctrl-C or a SIGTERM meanwhile stops the program as it would have, the rows
// already out, and removes the half-written file.
void WriteCacheStoppable(const std::string& cachePath, const WinePrefix& prefix, const std::string& folder,
                         const FacilityIndex& index, const AirportFactsTable* facts, const FactsSource& source,
                         std::string* distrust) {
  struct sigaction stop {
  }, old[2];
  stop.sa_handler = StopDuringCacheWrite;
  sigemptyset(&stop.sa_mask);
  const int signals[2] = {SIGINT, SIGTERM};
  bool installed[2] = {};
  for (int i = 0; i < 2; ++i) {
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (::sigaction(signals[i], nullptr, &old[i]) == 0 && old[i].sa_handler == SIG_DFL)
      installed[i] = ::sigaction(signals[i], &stop, nullptr) == 0;
  }
  // A file size limit met while writing is a cache that cannot be written,
  // as a full disk is: the write fails, and the search goes on.
  struct sigaction ignore {
  }, oldSize;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const bool sizeIgnored = ::sigaction(SIGXFSZ, &ignore, &oldSize) == 0;
  // The files beside the search cache are written only with it: the order
  // worked out for this search spares the next open of the pair its sort.
  if (WriteSearchCache(cachePath, prefix, folder, index, distrust)) {
    if (facts)
      if (const std::vector<uint8_t> bytes = CachedFactsBytes(*facts, index.order().byName()); !bytes.empty())
        WriteFactsCache(FactsCachePath(cachePath), prefix, folder, index, source, bytes, distrust);
    if (!index.orderWasKept()) WriteOrderCache(OrderCachePath(cachePath), prefix, folder, index, distrust);
  }
  if (sizeIgnored) ::sigaction(SIGXFSZ, &oldSize, nullptr);
  for (int i = 0; i < 2; ++i)
    if (installed[i]) ::sigaction(signals[i], &old[i], nullptr);
}

int RunSearch(const Options& o, SearchOptions search, const SimInstall* sims, int row, CommandOutput* out,
              std::string* err) {
  const std::string& folder = *SimPath(sims, row);
  const RowFormat format = search.format;
  const int sortColumn = search.sortColumn;
  const bool descending = o.has("descending");
  std::string problem;
  std::optional<FactsOptions> factsOptions = std::move(search.facts);

  // A search the cache can answer is answered from it while the pair is
  // the one it was written from, and, for one about facts, distances or
  // positions (GeoJSON places each airport), while the files the facts were
  // read from are the very files they were; any other reads the pair, and
  // leaves a cache for the next.
  const bool geojson = format == RowFormat::kGeoJson;
  const bool needsFacts = factsOptions->needsFacts() || geojson;
  AirportQuestion question = QuestionOf(o, *factsOptions);
  const bool cacheable = question.answerableFromCache(true);
  std::string cachePath = o.has("no-cache") ? std::string() : SearchCachePath(o.prefix, folder);
  bool factsFresh = false;
  if (cacheable && !cachePath.empty() && !SimFolderProblem(folder)) {
    std::string distrust;
    if (std::optional<int> status = SearchFromCache(question, *factsOptions, o.prefix, folder, cachePath, format,
                                                    sortColumn, descending, out, err, &distrust, &factsFresh))
      return *status;
    // A cache another user could have written is neither read nor written.
    if (!distrust.empty()) {
      *err += CacheNotUsedLine(distrust);
      cachePath.clear();
    }
  }

  FacilityIndex index;
  if (int status = OpenIndex(o.prefix, folder, cachePath, &index, err)) return status;
  // A place that names nothing is told with the nearest names; the question
  // itself matches the places by name.
  PlaceEntries places;
  if (!ResolvePlaces(index, PlaceOptions(o), &places, &problem)) {
    *err += std::string(kProgram) + ": " + problem + "\n";
    return kExitNothingFound;
  }

  AirportFactsTable facts;
  FactsSource source;
  if (needsFacts) facts = LoadFactsForSearch(index, o.prefix, sims, row, &source);
  if (!factsOptions->nearIdent.empty()) {
    factsOptions->point = ReferencePointOf(index, facts, factsOptions->nearIdent, &problem);
    if (!factsOptions->point) {
      *err += std::string(kProgram) + ": " + problem + "\n";
      return kExitNothingFound;
    }
  }
  question.facts.near = factsOptions->point;
  QuestionAnswer result = Search(SearchSources{&index, &facts, nullptr}, question, SearchStrategy::kOrdered);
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
    writer.Row(out->buffer(), cells, airport, PlaceOfRow(factsOptions->point, &facts, airport, geojson));
    out->Pump();
  }
  writer.End(out->buffer());
  // The rows go out, whole, before the cache is written for the next search.
  if (!cachePath.empty()) {
    out->Flush();
    std::string distrust;
    // Facts read again although the facts file was current (the pair had to
    // tell what the cache could not) are not written again.
    WriteCacheStoppable(cachePath, o.prefix, folder, index, needsFacts && !factsFresh ? &facts : nullptr, source,
                        &distrust);
    if (!distrust.empty()) *err += CacheNotUsedLine(distrust);
  }
  *err += result.countText + "\n";
  return result.rows.empty() ? kExitNothingFound : kExitOk;
}

// ---------------------------------------------------------------------------
// places

// The level --level names; -1 for another word.
int PlaceLevelOf(const std::string& word) {
  static const char* const kWords[4] = {"region", "country", "state", "city"};
  for (int k = 0; k < 4; ++k)
    if (word == kWords[k]) return k;
  return -1;
}

int RunPlaces(const Options& o, const SimInstall* sims, int row, CommandOutput* out, std::string* err) {
  RowFormat format;
  int unusedSort;
  if (int status = SearchOutputOptions(o, &format, &unusedSort, err)) return status;
  const std::string* levelText = o.value("level");
  const FilterLevel level = FilterLevel(levelText ? PlaceLevelOf(*levelText) : 0);
  FacilityIndex index;
  if (int status =
          OpenIndex(o.prefix, *SimPath(sims, row), SearchCachePath(o.prefix, *SimPath(sims, row)), &index, err))
    return status;
  PlaceEntries places;
  std::string problem;
  if (!ResolvePlaces(index, PlaceOptions(o), &places, &problem)) {
    *err += std::string(kProgram) + ": " + problem + "\n";
    return kExitNothingFound;
  }
  const size_t rows = WritePlaces(index, level, places, format, out->buffer());
  return rows == 0 ? kExitNothingFound : kExitOk;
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
  if (IsAirportOfIndex(index, *entry)) {
    *airport = *entry;
    return 0;
  }
  char text[96];
  std::snprintf(text, sizeof text, "%s: no airport entry at INDEX_FILE offset %u (0x%08X).\n", kProgram, *entry,
                *entry);
  *err += text;
  return kExitNothingFound;
}

int RunAirportCommand(const Options& o, const SimInstall* sims, int row, CommandOutput* out, std::string* err) {
  const bool report = o.command == "report";
  const std::string& folder = *SimPath(sims, row);
  FacilityIndex index;
  if (int status = OpenIndex(o.prefix, folder, SearchCachePath(o.prefix, folder), &index, err)) return status;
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
    *err += TerminalLines(ErrorMessage(LastError(), GuidLookupFailureText(ref.fileGuid)));
    return kExitNothingFound;
  }
  // The properties show the placeholder name for a GUID no catalogue knows;
  // a path too long for the simulator is refused, not cut, as in the window.
  std::string refusal;
  const std::optional<std::string> path = AirportFilePath(folder, fileName, &refusal);
  if (!path) {
    *err += TerminalLines(Utf8(ErrorMessage(ERROR_FILENAME_EXCED_RANGE, refusal)));
    return kExitUnreadable;
  }

  if (!report) {
    *out += "File name: " + TerminalText(SceneryFileNameOf(*path)) + "\n";
    *out += "File guid: " + FileGuidText(ref.fileGuid) + "\n";
    *out += "Airport offset: " + AirportOffsetText(ref.airportOffset) + "\n";
    *out += "Full path: " + TerminalText(*path) + "\n";
    return kExitOk;
  }

  const std::string name = ShownAirportName(index, airport);
  Result<std::string> built = FacilityReportFromFile(o.prefix, *path, ref.airportOffset, name);
  if (!built) {
    *err += FacilityReportMessage(built.failure(), MessageForm::kTerminal);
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
  std::string shown = Utf8(text);
  ReplaceControls(shown, 0, "\r\n");
  *out += shown + (o.has("crlf") ? "\r\n" : "\n");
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
         [--format tsv|csv|json|geojson]
         [--near IDENT|LAT,LON [--min-radius NM] [--radius NM]]
         [--min-runway FT] [--surface hard|soft|water] [--ils]
         [--service NAME]... [--words] [--no-cache]
      The rows the search window lists: airport name, ID, city,
      state/province, country/region, global region and the airport's
      INDEX_FILE offset. --name keeps the airports whose name begins with
      PREFIX, letter case and accents ignored (zurich finds Zürich, sao São,
      strasse Straße). --id keeps those whose identifier begins with one of
      the prefixes of a list separated by blanks or commas ("KSEA KBFI,
      KPAE"); a repeated --id adds to the list, and each airport is listed
      once. --region, --country, --state and --city keep those in a place of
      that name, matched as --name is: every place so named, or when none is,
      every place whose name begins with NAME. A place that names none exits
      3 with the nearest names ("no country 'USA'; did you mean 'United
      States'?"). Rows come in the window's order after a search, by airport
      name (nearest first with --near); --sort orders them by name or ID as a
      click on the column heading does, --descending the other way round. tsv
      (the default) and csv start with a heading line; json is an array of
      objects; geojson is a FeatureCollection of Points at [longitude,
      latitude] (null where the position is not known) with the cells as
      properties, read from the scenery files as --near is. The window's count
      text, such as "(12 of 5000 airports found)", goes to standard error as
      the last line.

      What an airport offers and where it lies, read from its scenery file:
        --near IDENT|LAT,LON  the reference point: an airport identifier (as
                           report --id finds it) or decimal degrees such as
                           47.449,-122.309; rows then end with "Distance
                           (nm)" and "Bearing" (json, geojson: distance_nm,
                           bearing)
        --radius NM        keep airports within NM nautical miles (needs
                           --near; NM above 0, none for any distance)
        --min-radius NM    keep airports at least NM nautical miles away
                           (needs --near; NM above 0); with --radius a ring
        --min-runway FT    keep airports with a runway of at least FT feet
        --surface hard|soft|water
                           keep airports with a runway of that surface class
        --ils              keep airports with a runway that has an ILS
                           (one runway must meet --min-runway, --surface
                           and --ils together)
        --service NAME     keep airports with that radio service (repeatable):
                           atis, multicom, unicom, ctaf, ground, tower,
                           clearance, approach, departure, center, fss, awos
        --words            every word of --name begins some word of the
                           airport's name, in any order; words are split at
                           any character that is no letter or digit
        --sort distance    nearest first (needs --near; its default order)
      An airport whose record cannot be read has no facts: these filters
      leave it out and its distance cells are empty.

      A search by name, ID and place is answered from a cache of the rows
      kept in $XDG_CACHE_HOME/quorvent/wexo_airports (~/.cache when unset)
      while INDEX_FILE and STR_INDEX are the very files it was written from;
      any search that reads them writes it. A search by facts, distance or
      position (--near, the filters above, --format geojson) is answered
      from it and a file of the facts beside it, while Scenery.cfg, the
      catalogue files and every scenery file they were read from are the
      very files they were too; a search that reads them writes that file.
      --words asks the files. A stale or damaged cache is not used, nor one
      in a folder or file not yours alone (another owner, writable by
      others, a symbolic link): a line on standard error says why.
      --no-cache reads the simulator's files and leaves the cache alone.

  places [--level region|country|state|city] [--region NAME]
         [--country NAME] [--state NAME] [--format tsv|csv|json]
      The places the window's four lists hold, in their order: the
      regions (the default level), countries, states/provinces or cities,
      each with the places above it and its INDEX_FILE offset. --region,
      --country and --state (those above the level, or the level itself)
      keep the places inside the places so named, matched as search matches
      them. tsv and csv start with a heading line ("City", "State/Prov.",
      "Country/Region", "Global", "Entry" from the level up); json is an
      array of objects with the keys city, state, country, region and entry.
      Exit status 3 when no place is listed.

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
  if (!m_stream) return;
  if (!m_buffer.empty()) std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_stream);
  m_buffer.clear();
  // Out of the stream's own buffer too: a reader of the pipe gets every row
  // now, not after whatever the program does next.
  std::fflush(m_stream);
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

  // A search's options are read once, before the simulators are looked
  // for: a bad command line is told as such whatever the prefix holds.
  SearchOptions search;
  if (o.command == "search") {
    if (int status = SearchOutputOptions(o, &search.format, &search.sortColumn, err)) return status;
    std::string problem;
    std::optional<FactsOptions> facts = ParseFactsOptions(FactsText(o), &problem);
    if (!facts) return UsageError(err, problem);
    search.facts = std::move(*facts);
  }
  if (o.command == "places") {
    RowFormat format;
    int sortColumn;
    if (int status = SearchOutputOptions(o, &format, &sortColumn, err)) return status;
    // A place has no one position to stand at.
    if (format == RowFormat::kGeoJson) return UsageError(err, "places --format takes tsv, csv or json, not 'geojson'");
    const std::string* level = o.value("level");
    const int top = level ? PlaceLevelOf(*level) : 0;
    if (top < 0) return UsageError(err, "--level takes region, country, state or city, not '" + *level + "'");
    static const char* const kBelow[4] = {"country", "state", "city", nullptr};
    for (int k = top; k < 3; ++k)
      if (o.has(kBelow[k]))
        return UsageError(err, std::string("places --level ") + (level ? *level : "region") + " takes no --" +
                                   kBelow[k] + ": it lies below");
  }
  if (o.command == "report" || o.command == "properties") {
    if (o.idCount > 1) return UsageError(err, o.command + " takes one --id");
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
  if (o.command == "search") return RunSearch(o, std::move(search), sims, row, out, err);
  if (o.command == "places") return RunPlaces(o, sims, row, out, err);
  return RunAirportCommand(o, sims, row, out, err);
}

}  // namespace wexo::cli
