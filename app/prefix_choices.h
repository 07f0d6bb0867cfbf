#pragma once
// The simulators the window can switch to: those of every Wine prefix found
// on the machine (game managers give each game a prefix of its own), each
// labelled by the prefix it lives in, and where the window starts.
#include <QString>
#include <string>
#include <vector>

#include "platform/host_path.h"
#include "sim/prefix_discovery.h"
#include "sim/sim_table.h"

namespace wexo::ui {

// One simulator of one prefix, as the simulator dialog offers it.
struct SimChoice {
  WinePrefix prefix;
  std::string label;  // where the prefix was found, UTF-8 ("Lutris: FS2002")
  int row = -1;       // the simulator's row
};

// True when two folders are the same prefix: the same name, or the same
// folder reached by another name (a link).
bool SamePrefixFolder(const WinePrefix& a, const WinePrefix& b);

// The label of `prefix` among what discovery found, else its folder, with
// the home folder written "~".
std::string PrefixLabel(const WinePrefix& prefix, const std::vector<FoundPrefix>& found, const std::string& home);

// Every simulator of `found` in its order (so $WINEPREFIX, when set, comes
// first), rows in row order; the prefix in use takes the place discovery gives
// it with the simulators of `currentSims`, or comes last when discovery did
// not find it (a prefix named with --prefix or chosen as another prefix).
std::vector<SimChoice> ListSimChoices(const std::vector<FoundPrefix>& found, const WinePrefix& current,
                                      const std::string& currentLabel, const SimInstall* currentSims);

// How many prefixes the choices come from.
int PrefixCount(const std::vector<SimChoice>& choices);

// The text of a choice: the simulator's name, followed by its prefix's label
// when `labelled` ("Flight Simulator 2002 — Lutris: FS2002").
QString SimChoiceText(const SimChoice& choice, bool labelled);

// The prefix the window starts on: `named` (--prefix) when given, else
// $WINEPREFIX when set, else the remembered one ("DefaultPrefix") when it
// still holds Combat Flight Simulator 2 or Flight Simulator 2002, else the
// first prefix found that does, else ~/.wine.
WinePrefix StartPrefix(const WinePrefix* named = nullptr);

// The lines of the "cannot be located" message that name every prefix
// searched: `searched` (the prefix in use) and every other prefix discovery
// found, each with its label and the simulators it holds; or, when discovery
// found no other, the places it looked in. Then how to start on another
// prefix. Windows-1252, lines ended by "\r\n".
std::string SearchedPrefixesText(const WinePrefix& searched, const std::vector<FoundPrefix>& found);

}  // namespace wexo::ui
