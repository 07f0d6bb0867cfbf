#pragma once
// The scenery library of a simulator: the areas listed in its "Scenery.cfg"
// ("Area.000" to "Area.999", key "Local": the area's folder relative to the
// simulator folder) and the catalogue file of each, read into a scenery
// catalogue the caller owns.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/scenery_catalogue.h"
#include "sim/sim_table.h"

namespace wexo {

// The catalogue kind of a simulator row: 22 for Flight Simulator 2002, 27 for
// Flight Simulator 2004, 9 for every other row.
int CatalogueKindForSim(int simIndex);

// The area folder a "Local" value names, ending in a backslash: a value that
// mentions ".CAB" (any case) keeps only its part up to the last backslash.
// None when the area is skipped: the value is empty, is "ERROR:2" in any case,
// is longer than 259 characters, or has no room left for its backslash.
std::optional<std::string> SceneryAreaFolder(std::string_view local);

// Throws away what `catalogue` held and reads every area of the
// configuration file "<simFolder>\<configFileName>" into it, by catalogue
// `kind`. 1 (even when nothing was read), or 0: ERROR_INVALID_PARAMETER for a
// missing folder or file name, or the slot array could not be allocated (the
// catalogue is then empty). A configuration path over 259 characters is not
// opened (ERROR_FILENAME_EXCED_RANGE) and reads no area, nor does a "Local"
// value the profile reader had to cut. With `read`, every file it reads or
// tries to read (the configuration file, each area's catalogue file) is
// appended to it, as a Windows path in `prefix`: what the catalogue depends on.
int ReadSceneryLibrary(SceneryCatalogue& catalogue, int kind, const WinePrefix& prefix, const char* simFolder,
                       const char* configFileName, std::vector<std::string>* read = nullptr);

// The first place in `text` where `pattern` occurs, ASCII letters compared
// without regard to case; null when it does not occur, or with
// ERROR_INVALID_PARAMETER when an argument is missing. An empty pattern is
// found at the start.
const char* ContainsNoCase(const char* text, const char* pattern);

// Reads the scenery library of row `simIndex` of the simulator table found in
// `prefix` from its "Scenery.cfg" into `catalogue`. 1 when at least one catalogue record was
// read; else 0 with
// ERROR_INVALID_PARAMETER (no table, a row outside 0 to 6, or a row without a
// folder) or ERROR_FILE_NOT_FOUND (no record read in any area). `read` as
// for ReadSceneryLibrary.
int LoadSceneryLibrary(const WinePrefix& prefix, const SimInstall* table, int simIndex, SceneryCatalogue& catalogue,
                       std::vector<std::string>* read = nullptr);

}  // namespace wexo
