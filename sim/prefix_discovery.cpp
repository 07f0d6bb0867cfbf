#include "sim/prefix_discovery.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "platform/read_file.h"
#include "sim/sim_choice.h"

namespace wexo {
namespace {

// The files that name prefixes are a few KB; anything larger is not one.
constexpr size_t kMaxNamingFileBytes = 256u << 10;

// Filesystems whose folders are not listed: each entry can cost a round trip
// to another machine, or wait on one that is gone.
bool IsNetworkFilesystem(const std::string& folder) {
  struct statfs fs;
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x73757245UL:  // Coda
    case 0x5346414FUL:  // AFS
    case 0x01021997UL:  // 9P
    case 0x564C0000UL:  // NCP
      return true;
    default: return false;
  }
}

std::string BaseName(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const size_t slash = path.rfind('/', end - 1);
  return path.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1));
}

// The value of the first `"key" "value"` line of a Valve key-value text, its
// escapes undone; every such value when `all`.
std::vector<std::string> VdfValues(std::string_view text, std::string_view key, bool all) {
  std::vector<std::string> values;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Two quoted strings: the key, then the value.
    std::string parts[2];
    size_t i = 0;
    int got = 0;
    while (got < 2) {
      while (i < line.size() && line[i] != '"') ++i;
      if (i >= line.size()) break;
      ++i;
      std::string s;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '\\' && i < line.size()) {
          s += line[i++];
          continue;
        }
        if (c == '"') {
          closed = true;
          break;
        }
        s += c;
      }
      if (!closed) break;
      parts[got++] = std::move(s);
    }
    if (got < 2) continue;
    if (parts[0].size() != key.size() || !std::equal(key.begin(), key.end(), parts[0].begin(), [](char a, char b) {
          return (a >= 'A' && a <= 'Z' ? a + 32 : a) == (b >= 'A' && b <= 'Z' ? b + 32 : b);
        }))
      continue;
    values.push_back(std::move(parts[1]));
    if (!all) break;
  }
  return values;
}

class Discovery {
 public:
  Discovery(size_t budget, PrefixDiscovery* out) : m_budget(budget), m_out(out) {}

  // Counts one folder or file looked at; false once the budget is spent.
  bool Spend(const std::string& path) {
    if (m_out->foldersLooked >= m_budget) {
      m_out->budgetSpent = true;
      return false;
    }
    ++m_out->foldersLooked;
    m_out->looked.push_back(path);
    return true;
  }

  // Checks one candidate folder and keeps it when it is a prefix.
  void Candidate(const std::string& folder, const std::string& label) {
    if (folder.empty() || !Spend(folder)) return;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    if (!m_seen.insert({st.st_dev, st.st_ino}).second) return;
    if (!IsWinePrefixFolder(folder)) return;
    FoundPrefix found;
    found.prefix = WinePrefix(folder);
    found.label = label;
    DetectSupportedSims(found.sims, found.prefix, &found.registry);
    m_out->prefixes.push_back(std::move(found));
  }

  // The names in `folder` that `keep` takes, in byte order; none when it
  // cannot be listed, lies on a network filesystem or the budget is spent.
  template <typename Keep>
  std::vector<std::string> Names(const std::string& folder, Keep keep) {
    std::vector<std::string> names;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return names;
    if (IsNetworkFilesystem(folder) || !Spend(folder)) return names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d))
      if (keep(std::string_view(e->d_name), e->d_type)) names.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }

  // The folders in `folder`: only folders (or links, which stat decides
  // later) can be prefixes.
  std::vector<std::string> List(const std::string& folder) {
    return Names(folder, [](std::string_view n, unsigned char type) {
      return n != "." && n != ".." && (type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN);
    });
  }

  // Every folder of `parent` as a candidate labelled "<manager>: <name>".
  void EachIn(const std::string& parent, const std::string& manager) {
    for (const std::string& name : List(parent)) Candidate(parent + "/" + name, manager + ": " + name);
  }

  // A small text file, read whole; empty when it cannot be.
  std::string Read(const std::string& path) {
    std::string text;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !Spend(path)) return text;
    if (!ReadHostFile(path, kMaxNamingFileBytes, &text, false, kMaxNamingFileBytes)) text.clear();
    return text;
  }

  // Lutris game files: each names its prefix on a `prefix:` line.
  void LutrisGames(const std::string& gamesFolder, const std::string& home) {
    for (const std::string& file : ListFiles(gamesFolder, ".yml")) {
      const std::string prefix = LutrisGamePrefix(Read(gamesFolder + "/" + file), home);
      if (!prefix.empty()) Candidate(prefix, "Lutris: " + BaseName(prefix));
    }
  }

  // The names of the regular files (or links) of `folder` ending in `suffix`.
  std::vector<std::string> ListFiles(const std::string& folder, std::string_view suffix) {
    return Names(folder, [suffix](std::string_view n, unsigned char type) {
      return type != DT_DIR && n.size() > suffix.size() && n.substr(n.size() - suffix.size()) == suffix;
    });
  }

  // Steam: the prefixes of every library its library list names.
  void Steam(const std::vector<std::string>& steamRoots) {
    std::vector<std::string> libraries;
    for (const std::string& root : steamRoots) {
      libraries.push_back(root);
      const std::string vdf = Read(root + "/steamapps/libraryfolders.vdf");
      for (std::string& lib : SteamLibraryPaths(vdf)) libraries.push_back(std::move(lib));
    }
    std::set<std::pair<dev_t, ino_t>> seenLibraries;
    for (const std::string& lib : libraries) {
      struct stat st;
      if (::stat(lib.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      if (!seenLibraries.insert({st.st_dev, st.st_ino}).second) continue;
      const std::string apps = lib + "/steamapps";
      for (const std::string& appid : List(apps + "/compatdata")) {
        const std::vector<std::string> names = VdfValues(Read(apps + "/appmanifest_" + appid + ".acf"), "name", false);
        const std::string title = names.empty() || names[0].empty() ? "app " + appid : names[0];
        Candidate(apps + "/compatdata/" + appid + "/pfx", "Steam: " + title);
      }
    }
  }

 private:
  size_t m_budget;
  PrefixDiscovery* m_out;
  std::set<std::pair<dev_t, ino_t>> m_seen;
};

}  // namespace

DiscoveryPlaces DiscoveryPlacesFromEnvironment() {
  DiscoveryPlaces places;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') places.home = home;
  auto xdg = [&](const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    if (v && v[0] == '/') return std::string(v);
    return places.home.empty() ? std::string() : places.home + fallback;
  };
  places.dataHome = xdg("XDG_DATA_HOME", "/.local/share");
  places.configHome = xdg("XDG_CONFIG_HOME", "/.config");
  if (const char* p = std::getenv("WINEPREFIX"); p && *p) places.winePrefixEnv = p;
  return places;
}

bool IsWinePrefixFolder(const std::string& folder) {
  struct stat st;
  return !folder.empty() && ::stat((folder + "/system.reg").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> SteamLibraryPaths(std::string_view vdfText) { return VdfValues(vdfText, "path", true); }

std::string LutrisGamePrefix(std::string_view yamlText, const std::string& home) {
  size_t pos = 0;
  while (pos < yamlText.size()) {
    size_t end = yamlText.find('\n', pos);
    if (end == std::string_view::npos) end = yamlText.size();
    std::string_view line = yamlText.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    constexpr std::string_view kKey = "prefix:";
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.size() >= 2 && (line.front() == '\'' || line.front() == '"') && line.back() == line.front())
      line = line.substr(1, line.size() - 2);
    if (line.empty()) return {};
    std::string value(line);
    if (value == "~" || value.rfind("~/", 0) == 0) {
      if (home.empty()) return {};
      value = home + value.substr(1);
    }
    // Only an absolute folder names a prefix: a relative one would depend on
    // where the program was started.
    return value[0] == '/' ? value : std::string();
  }
  return {};
}

namespace {

FoundPrefix DetectIn(const WinePrefix& prefix, const std::string& label) {
  FoundPrefix found;
  found.prefix = prefix;
  found.label = label;
  DetectSupportedSims(found.sims, prefix, &found.registry);
  return found;
}

}  // namespace

StartLocation ChooseStartLocation(const WinePrefix* explicitPrefix, const std::string& explicitLabel,
                                  const std::string& rememberedPrefix, int storedRow, const DiscoveryPlaces& places,
                                  PrefixDiscovery* discovered) {
  StartLocation start;
  if (explicitPrefix) {
    start.where = DetectIn(*explicitPrefix, explicitLabel);
    start.row = ChooseStartSim(start.where.sims, storedRow);
    return start;
  }
  if (!rememberedPrefix.empty() && IsWinePrefixFolder(rememberedPrefix)) {
    start.where = DetectIn(WinePrefix(rememberedPrefix), "Remembered");
    start.row = ChooseStartSim(start.where.sims, storedRow);
    if (start.row >= 0) return start;
  }
  PrefixDiscovery found = DiscoverWinePrefixes(places);
  for (const FoundPrefix& p : found.prefixes) {
    // The remembered prefix keeps the label discovery gives it.
    if (p.prefix == start.where.prefix) start.where.label = p.label;
    const int row = ChooseStartSim(p.sims, storedRow);
    if (row >= 0 && start.row < 0) {
      start.where = p;
      start.row = row;
    }
  }
  if (start.row < 0) {
    start.where =
        DetectIn(WinePrefix(places.home.empty() ? std::string("./.wine") : places.home + "/.wine"), "Wine default");
  }
  if (discovered) *discovered = std::move(found);
  return start;
}

PrefixDiscovery DiscoverWinePrefixes(const DiscoveryPlaces& places, size_t folderBudget) {
  PrefixDiscovery out;
  Discovery d(folderBudget, &out);
  if (!places.winePrefixEnv.empty()) d.Candidate(places.winePrefixEnv, "WINEPREFIX");
  const std::string& home = places.home;
  if (!home.empty()) d.Candidate(home + "/.wine", "Wine default");

  // Lutris: the prefixes its game files name, then its default games folder.
  if (!places.configHome.empty()) d.LutrisGames(places.configHome + "/lutris/games", home);
  if (!places.dataHome.empty()) d.LutrisGames(places.dataHome + "/lutris/games", home);
  if (!home.empty()) d.EachIn(home + "/Games", "Lutris");

  if (!places.dataHome.empty()) d.EachIn(places.dataHome + "/bottles/bottles", "Bottles");
  if (!home.empty()) {
    d.EachIn(home + "/.var/app/com.usebottles.bottles/data/bottles/bottles", "Bottles (Flatpak)");
    d.EachIn(home + "/.PlayOnLinux/wineprefix", "PlayOnLinux");
    d.EachIn(home + "/.cxoffice", "CrossOver");
  }

  std::vector<std::string> steamRoots;
  if (!places.dataHome.empty()) steamRoots.push_back(places.dataHome + "/Steam");
  if (!home.empty()) {
    steamRoots.push_back(home + "/.steam/steam");
    steamRoots.push_back(home + "/.var/app/com.valvesoftware.Steam/.local/share/Steam");
  }
  d.Steam(steamRoots);
  return out;
}

}  // namespace wexo
