#pragma once
// What the benchmarks run on: the sample simulator's Flight Simulator 2002
// airport directory (43,710 airports), the same directory grown to a larger
// number of airports, and the equivalent SQLite database of either.
//
// The grown directory keeps the sample's regions, countries, states and
// cities and lists its airports again and again with suffixed names and
// identifiers ("Seattle-Tacoma International Airport 2", "KSEA-2"), so that
// its questions have answers of the same shape, only more of them. It is
// generated at each run, never kept in the repository.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wexo::bench {

// The sizes a benchmark runs at: --airports=N[,M...] taken out of the
// command line, else 43,710 (the sample) and 1,000,000.
std::vector<size_t> TakeAirportCounts(int* argc, char** argv);

// A new folder under /tmp named after `what`, removed when the process ends.
std::string TempFolder(const char* what);

// The sample prefix: <build>/sample when the build generated it, else a copy
// generated into a temporary folder that lives until the process ends.
const std::string& SamplePrefix();

// The Flight Simulator 2002 folder of a prefix, as the registry names it.
std::string Fs2002Folder();
// Its host path inside `prefix`.
std::string Fs2002HostFolder(const std::string& prefix);

// The airports' identifiers, as the grown directory writes them.
enum class Identifiers {
  kUnique,   // each airport its own, as the sample's are
  kShared,   // every fourth airport takes the identifier of the one before it
  kMissing,  // ten airports, spread through the table, have none
};
// "unique", "shared", "missing"; false for any other text.
const char* IdentifiersName(Identifiers idents);
bool ParseIdentifiers(const std::string& text, Identifiers* idents);

// Writes a Wine prefix into `prefix` (created when missing) holding only
// Flight Simulator 2002, whose airport directory lists `airports` airports:
// the sample's own in table order, then the suffixed copies. The scenery
// library is left out (a search needs none). Throws std::runtime_error.
void WriteGrownPrefix(size_t airports, const std::string& prefix, Identifiers idents = Identifiers::kUnique);

// A prefix of `airports` airports in a temporary folder removed when the
// process ends; the sample prefix itself for the sample's own count (or 0)
// with unique identifiers.
const std::string& PrefixWithAirports(size_t airports, Identifiers idents = Identifiers::kUnique);

// Writes the SQLite database of the Flight Simulator 2002 directory of
// `prefix` into `path` (replaced): one table `airports` with the six cells of
// each airport in UTF-8 and its INDEX_FILE offset, one row per airport keyed
// by its table position `pos` (the rowid; it orders airports of equal name), the
// texts compared without regard to ASCII case; `nkey` and `ikey`, the name
// and identifier as BLOBs that order as the program orders them (the
// Windows-1252 bytes, 'A'-'Z' folded; `ikey` NULL for an airport without
// an identifier); one covering index for each question asked of it: by
// name key, by identifier key and name key, by country, region, state and
// city and name key.
//
// With `facts` (a prefix whose scenery library CopySceneryLibrary put
// there), also what each airport offers and where it lies, as read from
// its scenery file: `facts(pos, lat, lon, longest, surfaces, ils, services,
// several)` for each airport whose record was read (the surface class bits,
// the ILS count, the service bits, 1 when it has several runways),
// `runways(pos, length, class, ils)` for the runways of those with several
// (indexed by pos), and the R*Tree `facts_box(pos, min_lat, max_lat,
// min_lon, max_lon)` over the positions.
void WriteSqliteDatabase(const std::string& prefix, const std::string& path, bool facts = false);

// Copies the sample's Flight Simulator 2002 scenery library (Scenery.cfg
// and the folders it names) into `prefix`, beside an airport directory
// WriteGrownPrefix wrote: its airports keep the sample's scenery files and
// offsets, so their facts are the sample's.
void CopySceneryLibrary(const std::string& prefix);

// The upper end of the range of texts that begin with `prefix` under SQLite's
// NOCASE comparison (ASCII letters folded to lower case): "san" -> "sao".
// Empty when there is none (a prefix of 0xFF bytes only). `end` false: the
// prefix folded alone, the range's start.
std::string NoCasePrefixEnd(const std::string& prefix, bool end = true);

}  // namespace wexo::bench
