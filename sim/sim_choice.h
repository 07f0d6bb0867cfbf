#pragma once
// Which simulator the program starts on, and the one setting it keeps: the
// row in use when the user last closed the window, "DefaultSim". The window
// and the query tool both read the setting and choose through these
// functions, so the same hand-edited settings file starts both on the same
// simulator.
#include <string>
#include <string_view>

#include "platform/host_path.h"
#include "sim/sim_table.h"

namespace wexo {

// The per-user settings store: organisation and application names, and the
// key of the setting, at the top level of the store.
inline constexpr char kSettingsOrganization[] = "quorvent";
inline constexpr char kSettingsApplication[] = "wexo_airports";
inline constexpr char kDefaultSimKey[] = "DefaultSim";
// Beside it, the host folder of the Wine prefix that simulator was found in.
inline constexpr char kDefaultPrefixKey[] = "DefaultPrefix";
// The section a top-level key is kept in, in the store's INI file.
inline constexpr char kSettingsSection[] = "General";

// The row used when nothing (or nothing readable) is stored: Flight Simulator 2002.
inline constexpr int kDefaultSimRow = kSimFs2002;

// The host path of the settings file: <config>/quorvent/wexo_airports.conf,
// <config> being the user's config folder (UserFolder: $XDG_CONFIG_HOME when
// absolute, or ~/.config). Empty without one: nothing is read or stored then.
std::string UserSettingsPath();

// The folder the sample simulator is written into, a Wine prefix of its own
// under the user's data folder; empty when the user has none.
std::string SampleSimulatorFolder();

// The host path of the query tool's cache of a simulator folder's search
// rows: <cache>/quorvent/wexo_airports/search-<16 hex digits>.cache, the
// digits a hash of the Wine prefix and the folder's name, <cache> being the
// user's cache folder (UserFolder: $XDG_CACHE_HOME when absolute, or
// ~/.cache). Empty without one: no cache is kept then.
std::string SearchCachePath(const WinePrefix& prefix, const std::string& simFolder);
// The files kept beside the search cache at `cachePath`, in the same folder:
// the facts the query tool read, and the airport order an open worked out.
std::string FactsCachePath(const std::string& cachePath);
std::string OrderCachePath(const std::string& cachePath);

// True when the settings file can be read and written without waiting: it
// is a regular file, or there is none yet. A named pipe, a folder or a device
// in its place is left alone (the setting is then neither read nor stored),
// and so is an empty path, when there is no config folder.
bool SettingsFileUsable(const std::string& settingsPath);

// The stored "DefaultSim" text as a row: a whole decimal number, an optional
// '-' and digits only (blanks around it were dropped by the reader), else
// kDefaultSimRow. The row itself is not checked here.
int ParseDefaultSim(std::string_view stored);

// "DefaultSim" as read from a settings file (host path) through the
// private-profile reader: sections and keys without regard to ASCII case, the
// first [General] section and in it the first DefaultSim key; a ';' after the
// value is part of it. kDefaultSimRow when the file, the key or a number is
// missing.
int ReadDefaultSim(const std::string& settingsPath);
// The same for the user's own settings file.
int ReadDefaultSim();

// "DefaultPrefix" as read from a settings file (host path), or empty.
std::string ReadDefaultPrefix(const std::string& settingsPath);

// The row to start on, from what was stored: -1 when neither Flight
// Simulator 2002 nor Combat Flight Simulator 2 was found (Flight Simulator
// 2004 alone is not enough); else the stored row when it was found, else
// Flight Simulator 2002 when found, else Combat Flight Simulator 2.
int ChooseStartSim(const SimInstall* table, int storedRow);

// The one decision of what to start on in a prefix's detected simulators,
// which the window, the sample offer and the query tool all make: the row
// ChooseStartSim picks, or -1 with the error code their "Flight Simulator
// cannot be located." message shows: the registry file's when it is there
// but could not be read, else ERROR_FILE_NOT_FOUND (nothing found, or
// Flight Simulator 2004 alone, where detection itself succeeded).
struct StartDecision {
  int row = -1;
  uint32_t code = 0;
};
StartDecision DecideStartSim(const SimInstall* table, int storedRow, const FileFailure& registryFailure);
// The simulators detected in `prefix`, into `table`, and that decision over
// them; *registryFailure (if given) tells why the registry file could not
// be read.
StartDecision DetectStartSim(SimInstall* table, const WinePrefix& prefix, int storedRow,
                             FileFailure* registryFailure = nullptr);

}  // namespace wexo
