#pragma once
// The Wine prefixes on this machine that may hold a simulator. Game managers
// give each game a prefix of its own, so an old simulator rarely lives in
// ~/.wine: discovery looks where Lutris, Bottles, PlayOnLinux, CrossOver and
// Steam's Proton keep theirs, and asks each prefix found what it holds
// through the same detection as a single prefix.
//
// It reads only what it needs: it lists a manager's own folder of prefixes,
// looks for system.reg in each entry (never into drive_c), reads the small
// files that name prefixes (Lutris game files, Steam's library list), and
// stops after a budget of folders. Folders on network filesystems are not
// listed.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/host_path.h"
#include "platform/open_file.h"
#include "sim/sim_table.h"

namespace wexo {

// Where discovery looks, as the front end read it from the environment: the
// core reads no variable itself.
struct DiscoveryPlaces {
  std::string home;           // $HOME
  std::string dataHome;       // $XDG_DATA_HOME (absolute), else <home>/.local/share
  std::string configHome;     // $XDG_CONFIG_HOME (absolute), else <home>/.config
  std::string winePrefixEnv;  // $WINEPREFIX; empty when unset
};
DiscoveryPlaces DiscoveryPlacesFromEnvironment();

// The most folders discovery looks at (a folder listed, a candidate checked
// for system.reg, a file read): a few hundred, so a home full of games costs
// a few milliseconds at most.
inline constexpr size_t kDiscoveryFolderBudget = 300;

// One prefix found: a folder holding system.reg.
struct FoundPrefix {
  WinePrefix prefix;
  // Where it was found, for people: "WINEPREFIX", "Wine default",
  // "Lutris: FS2002", "Bottles: Sims", "Steam: <game>"... UTF-8.
  std::string label;
  SimTable sims;         // the supported simulators detected in it
  FileFailure registry;  // its system.reg, when there but unreadable
};

struct PrefixDiscovery {
  std::vector<FoundPrefix> prefixes;  // in the order of the places above, each folder once
  size_t foldersLooked = 0;           // what the budget counted
  bool budgetSpent = false;           // true when it stopped for the budget
  std::vector<std::string> looked;    // every host path looked at, in order
};

// Lists the prefixes of `places`, in this order: $WINEPREFIX, ~/.wine,
// Lutris (the `prefix:` of its game files, then ~/Games/<name>), Bottles
// (native, then Flatpak), PlayOnLinux, CrossOver, Steam (compatdata/<app>/pfx
// in every library of libraryfolders.vdf). Within a place, names in byte
// order. A folder reached twice (a link, a library listed twice) is kept
// once, under its first label.
PrefixDiscovery DiscoverWinePrefixes(const DiscoveryPlaces& places, size_t folderBudget = kDiscoveryFolderBudget);

// Where the window and the query tool start: a prefix and a row of its
// simulators (-1 when none is usable).
struct StartLocation {
  FoundPrefix where;
  int row = -1;
};

// The prefix and simulator to start on, from the prefix named outright
// (--prefix or $WINEPREFIX: that prefix alone, labelled `explicitLabel`),
// else the remembered prefix ("DefaultPrefix") when it holds Combat Flight
// Simulator 2 or Flight Simulator 2002, else the first prefix discovery finds
// that holds one of them; the row as ChooseStartSim picks it from
// `storedRow`. Without any, row -1 and `where` the prefix named outright, or
// else the default one (~/.wine). *discovered (if given) receives the
// discovery when one was run.
StartLocation ChooseStartLocation(const WinePrefix* explicitPrefix, const std::string& explicitLabel,
                                  const std::string& rememberedPrefix, int storedRow, const DiscoveryPlaces& places,
                                  PrefixDiscovery* discovered = nullptr);

// True when `folder` holds a regular file system.reg (the link to one
// counts): what makes a folder a Wine prefix here.
bool IsWinePrefixFolder(const std::string& folder);

// The library folders a Steam libraryfolders.vdf lists: every "path" value,
// its escapes (\\ and \") undone. Lines it cannot read are skipped.
std::vector<std::string> SteamLibraryPaths(std::string_view vdfText);

// The `prefix:` value of a Lutris game file (YAML), quotes removed and a
// leading "~/" made `home`; empty when there is none.
std::string LutrisGamePrefix(std::string_view yamlText, const std::string& home);

}  // namespace wexo
