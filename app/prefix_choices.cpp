/*
 * Builds the simulator choices across Wine prefixes and the texts that describe them.
 * SamePrefixFolder is the identity test throughout: ListSimChoices uses it to put the current
 * prefix where discovery found it, PrefixLabel to find a discovered label, and
 * SearchedPrefixesText to leave the searched prefix out of the others. StartPrefix picks the
 * opening prefix from the named one, the environment, then settings and discovery, in that order.
 */
#include "app/prefix_choices.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/windows1252.h"
#include "sim/sim_choice.h"

namespace wexo::ui {

// Equal prefixes match without touching the disk. Otherwise both roots must exist and share device
// and inode, so a link and its target match, while a missing folder matches nothing.
bool SamePrefixFolder(const WinePrefix& a, const WinePrefix& b) {
  if (a == b) return true;
  if (a.Empty() || b.Empty()) return false;
  struct stat sa, sb;
  return ::stat(a.Root().c_str(), &sa) == 0 && ::stat(b.Root().c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string PrefixLabel(const WinePrefix& prefix, const std::vector<FoundPrefix>& found, const std::string& home) {
  for (const FoundPrefix& p : found)
    if (SamePrefixFolder(p.prefix, prefix)) return p.label;
  const std::string& root = prefix.Root();
  // The home part is replaced only up to a separator. With home /home/a, /home/a/.wine gives
  // ~/.wine, while /home/ab/.wine is left as it is.
  if (!home.empty() && root.size() > home.size() && root.compare(0, home.size(), home) == 0 && root[home.size()] == '/')
    return "~" + root.substr(home.size());
  return root;
}

std::vector<SimChoice> ListSimChoices(const std::vector<FoundPrefix>& found, const WinePrefix& current,
                                      const std::string& currentLabel, const SimInstall* currentSims) {
  std::vector<SimChoice> choices;
  auto add = [&choices](const WinePrefix& prefix, const std::string& label, const SimInstall* sims) {
    for (int row = 0; row < kSimCount; ++row)
      if (sims && sims[row].path) choices.push_back({prefix, label, row});
  };
  bool currentListed = false;
  // Only the first discovered entry that is the current prefix takes the current simulators; any
  // later such entry is listed with its own.
  for (const FoundPrefix& p : found) {
    if (!currentListed && SamePrefixFolder(p.prefix, current)) {
      currentListed = true;
      add(current, p.label, currentSims);
    } else {
      add(p.prefix, p.label, p.sims);
    }
  }
  if (!currentListed) add(current, currentLabel, currentSims);
  return choices;
}

// Prefixes are counted by equality, not by SamePrefixFolder, so two names for one folder count as
// two.
int PrefixCount(const std::vector<SimChoice>& choices) {
  std::vector<const WinePrefix*> seen;
  for (const SimChoice& c : choices) {
    bool known = false;
    for (const WinePrefix* p : seen) known = known || *p == c.prefix;
    if (!known) seen.push_back(&c.prefix);
  }
  return static_cast<int>(seen.size());
}

QString SimChoiceText(const SimChoice& choice, bool labelled) {
  SimTable names;
  InitSimTable(names);
  const QString name =
      choice.row >= 0 && choice.row < kSimCount ? QString::fromLatin1(names[choice.row].displayName) : QString();
  if (!labelled) return name;
  return name + QStringLiteral(" \u2014 ") + QString::fromStdString(choice.label);
}

WinePrefix StartPrefix(const WinePrefix* named) {
  if (named) return *named;
  // An empty WINEPREFIX counts as unset.
  if (const char* env = std::getenv("WINEPREFIX"); env && *env) return WinePrefix(env);
  const std::string settings = UserSettingsPath();
  return ChooseStartLocation(nullptr, std::string(), ReadDefaultPrefix(settings), ReadDefaultSim(settings),
                             DiscoveryPlacesFromEnvironment())
      .where.prefix;
}

std::string SearchedPrefixesText(const WinePrefix& searched, const std::vector<FoundPrefix>& found) {
  auto line = [](const FoundPrefix& p) {
    std::string text = p.prefix.Root() + " (" + p.label + ")";
    std::string names;
    for (const SimInstall& sim : p.sims)
      if (sim.path) names += std::string(names.empty() ? "" : ", ") + sim.displayName;
    if (!names.empty()) text += ": " + names;
    return Utf8ToWindows1252(text) + "\r\n";
  };
  std::string others;
  for (const FoundPrefix& p : found)
    if (!SamePrefixFolder(p.prefix, searched)) others += line(p);
  std::string text = "The simulators were searched for in the Wine prefix " + Utf8ToWindows1252(searched.Root()) + ".";
  if (others.empty()) {
    text +=
        " No other Wine prefix was found in ~/.wine, ~/Games or the prefixes of Lutris, Bottles, PlayOnLinux, "
        "CrossOver and Steam.\r\n";
  } else {
    text += " Other Wine prefixes found:\r\n" + others;
  }
  text +=
      "\r\nTo use another prefix, start Wexo Airports on its folder, for example:\r\n"
      "wexo_airports --prefix $HOME/.wine-fs2002\r\n"
      "WINEPREFIX=$HOME/.wine-fs2002 wexo_airports\r\n";
  return text;
}

}  // namespace wexo::ui
