// Discovery of the Wine prefixes game managers make: a scratch home with one
// prefix in each manager's layout, and the ways a home can be untidy.
#include "sim/prefix_discovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/test_support.h"
#include "format_writer/wine_prefix_writer.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using formats::RegistryKey;
using formats::StringValue;

const RegistryKey kFs2002{"Software\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0",
                          {StringValue("EXE PATH", "C:\\FS2002\\")}};
const RegistryKey kCfs2{"Software\\Microsoft\\Microsoft Games\\Combat Flight Simulator\\2.0",
                        {StringValue("EXE PATH", "C:\\CFS2\\")}};
const RegistryKey kFs2004{"Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0",
                          {StringValue("EXE PATH", "C:\\FS9\\")}};

void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// "label<TAB>folder<TAB>short names of the simulators found", the folder
// relative to the scratch folder.
std::vector<std::string> Table(const PrefixDiscovery& found, const std::string& root) {
  std::vector<std::string> rows;
  for (const FoundPrefix& p : found.prefixes) {
    std::string sims;
    for (int row = 0; row < kSimCount; ++row)
      if (SimPath(p.sims, row)) sims += std::string(sims.empty() ? "" : ",") + p.sims[row].shortName;
    std::string folder = p.prefix.Root();
    if (folder.rfind(root, 0) == 0) folder = folder.substr(root.size() + 1);
    rows.push_back(p.label + "\t" + folder + "\t" + sims);
  }
  return rows;
}

class PrefixDiscovery_ : public ::testing::Test {
 protected:
  void SetUp() override {
    home = scratch / "home";
    places.home = home;
    places.dataHome = home + "/.local/share";
    places.configHome = home + "/.config";
  }
  testing::TempDir scratch;
  std::string home;
  DiscoveryPlaces places;
};

TEST_F(PrefixDiscovery_, FindsEveryManagersPrefixesAndTheirSimulators) {
  const std::string& h = home;
  formats::WriteWinePrefix(scratch / "env-prefix", {kFs2002});
  formats::WriteWinePrefix(h + "/.wine", {kCfs2});
  // Lutris: a game file naming a prefix outside its games folder, quoted and
  // from the home folder, and a prefix in ~/Games.
  formats::WriteWinePrefix(h + "/Prefixes/FS2004 Box", {kFs2004});
  WriteText(
      h + "/.config/lutris/games/fs2004-1700000000.yml",
      "game:\n  exe: drive_c/FS9/fs9.exe\n  prefix: '~/Prefixes/FS2004 Box'\nsystem: {}\nwine:\n  version: lutris\n");
  WriteText(h + "/.local/share/lutris/games/notes.yml", "game:\n  exe: /usr/bin/true\n");
  formats::WriteWinePrefix(h + "/Games/FS2002", {kFs2002, kCfs2});
  formats::WriteWinePrefix(h + "/.local/share/bottles/bottles/Sims", {kCfs2});
  formats::WriteWinePrefix(h + "/.var/app/com.usebottles.bottles/data/bottles/bottles/Flight", {kFs2004});
  formats::WriteWinePrefix(h + "/.PlayOnLinux/wineprefix/CFS2", {kCfs2});
  formats::WriteWinePrefix(h + "/.cxoffice/FS9", {kFs2004});
  // Steam: two libraries, the first listing itself and the second.
  const std::string lib1 = h + "/.local/share/Steam";
  const std::string lib2 = scratch / "games-disk/SteamLibrary";
  WriteText(lib1 + "/steamapps/libraryfolders.vdf",
            "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + lib1 +
                "\"\n\t\t\"label\"\t\t\"\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + lib2 + "\"\n\t}\n}\n");
  formats::WriteWinePrefix(lib1 + "/steamapps/compatdata/100/pfx", {kFs2002});
  WriteText(lib1 + "/steamapps/appmanifest_100.acf",
            "\"AppState\"\n{\n\t\"appid\"\t\t\"100\"\n\t\"name\"\t\t\"Flight One\"\n}\n");
  formats::WriteWinePrefix(lib2 + "/steamapps/compatdata/200/pfx", {kCfs2});
  // The untidy: a registry file that is not one, a prefix with nothing
  // installed, a link to itself, a link back to its own folder, a folder
  // nobody may read, a folder without system.reg, a plain file.
  fs::create_directories(h + "/Games/Broken");
  WriteText(h + "/Games/Broken/system.reg", "this is not a registry\n[\x01\x02\n");
  formats::WriteWinePrefix(h + "/.PlayOnLinux/wineprefix/Empty", {});
  fs::create_symlink(h + "/Games/Loop", h + "/Games/Loop");
  fs::create_directory_symlink(h + "/.cxoffice", h + "/.cxoffice/Again");
  formats::WriteWinePrefix(h + "/Games/Locked", {kFs2002});
  ::chmod((h + "/Games/Locked").c_str(), 0);
  fs::create_directories(h + "/Games/Music/drive_c");
  WriteText(h + "/Games/readme.txt", "not a folder\n");
  // A system.reg deep inside a prefix is never looked for.
  WriteText(h + "/Games/FS2002/drive_c/users/system.reg", "WINE REGISTRY Version 2\n");
  places.winePrefixEnv = scratch / "env-prefix";

  const PrefixDiscovery found = DiscoverWinePrefixes(places);
  ::chmod((h + "/Games/Locked").c_str(), 0755);

  std::vector<std::string> expected = {
      "WINEPREFIX\tenv-prefix\tFS22",
      "Wine default\thome/.wine\tCFS2",
      "Lutris: FS2004 Box\thome/Prefixes/FS2004 Box\tFS24",
      "Lutris: Broken\thome/Games/Broken\t",
      "Lutris: FS2002\thome/Games/FS2002\tCFS2,FS22",
      "Bottles: Sims\thome/.local/share/bottles/bottles/Sims\tCFS2",
      "Bottles (Flatpak): Flight\thome/.var/app/com.usebottles.bottles/data/bottles/bottles/Flight\tFS24",
      "PlayOnLinux: CFS2\thome/.PlayOnLinux/wineprefix/CFS2\tCFS2",
      "PlayOnLinux: Empty\thome/.PlayOnLinux/wineprefix/Empty\t",
      "CrossOver: FS9\thome/.cxoffice/FS9\tFS24",
      "Steam: Flight One\thome/.local/share/Steam/steamapps/compatdata/100/pfx\tFS22",
      "Steam: app 200\tgames-disk/SteamLibrary/steamapps/compatdata/200/pfx\tCFS2",
  };
  // Permissions do not hold for the superuser, who reads the locked folder.
  if (::geteuid() == 0) expected.insert(expected.begin() + 5, "Lutris: Locked\thome/Games/Locked\tFS22");
  EXPECT_EQ(Table(found, scratch.path()), expected);

  // What was looked at, and nothing more: the two candidates named outright,
  // the Lutris game folders and their one .yml each, the six entries of
  // ~/Games (the loop, Locked and Music included; readme.txt is no folder),
  // the folders of the other managers and their entries, Steam's library
  // list and manifest, the two compatdata folders and their prefixes.
  EXPECT_FALSE(found.budgetSpent);
  const std::vector<std::string> looked = {
      scratch / "env-prefix",
      h + "/.wine",
      h + "/.config/lutris/games",
      h + "/.config/lutris/games/fs2004-1700000000.yml",
      h + "/Prefixes/FS2004 Box",
      h + "/.local/share/lutris/games",
      h + "/.local/share/lutris/games/notes.yml",
      h + "/Games",
      h + "/Games/Broken",
      h + "/Games/FS2002",
      h + "/Games/Locked",
      h + "/Games/Loop",
      h + "/Games/Music",
      h + "/.local/share/bottles/bottles",
      h + "/.local/share/bottles/bottles/Sims",
      h + "/.var/app/com.usebottles.bottles/data/bottles/bottles",
      h + "/.var/app/com.usebottles.bottles/data/bottles/bottles/Flight",
      h + "/.PlayOnLinux/wineprefix",
      h + "/.PlayOnLinux/wineprefix/CFS2",
      h + "/.PlayOnLinux/wineprefix/Empty",
      h + "/.cxoffice",
      h + "/.cxoffice/Again",
      h + "/.cxoffice/FS9",
      lib1 + "/steamapps/libraryfolders.vdf",
      lib1 + "/steamapps/compatdata",
      lib1 + "/steamapps/appmanifest_100.acf",
      lib1 + "/steamapps/compatdata/100/pfx",
      lib2 + "/steamapps/compatdata",
      lib2 + "/steamapps/compatdata/200/pfx",
  };
  EXPECT_EQ(found.looked, looked);
  EXPECT_EQ(found.foldersLooked, looked.size());
}

TEST_F(PrefixDiscovery_, StopsAtTheBudget) {
  for (int i = 0; i < 40; ++i) fs::create_directories(home + "/Games/game" + std::to_string(100 + i));
  formats::WriteWinePrefix(home + "/Games/zz-FS2002", {kFs2002});
  const PrefixDiscovery found = DiscoverWinePrefixes(places, 25);
  EXPECT_TRUE(found.budgetSpent);
  EXPECT_EQ(found.foldersLooked, 25u);
  EXPECT_EQ(found.looked.size(), 25u);
  // The prefix past the budget is not found: the budget is a bound, not a hint.
  EXPECT_TRUE(found.prefixes.empty());
}

TEST_F(PrefixDiscovery_, AFolderReachedTwiceIsListedOnce) {
  formats::WriteWinePrefix(home + "/.wine", {kFs2002});
  places.winePrefixEnv = home + "/.wine/";
  fs::create_directories(home + "/Games");
  fs::create_directory_symlink(home + "/.wine", home + "/Games/Default");
  const PrefixDiscovery found = DiscoverWinePrefixes(places);
  EXPECT_EQ(Table(found, scratch.path()), std::vector<std::string>{"WINEPREFIX\thome/.wine/\tFS22"});
}

TEST(PrefixDiscoveryFiles, SteamLibraryListAndLutrisGameFile) {
  EXPECT_EQ(SteamLibraryPaths("\"libraryfolders\"\n{\n \"0\"\n {\n  \"path\"  \"/mnt/games\"\n  \"apps\"\n  {\n   "
                              "\"228980\" \"1\"\n  }\n }\n \"1\"\n {\n  \"PATH\" \"/data/Steam \\\"B\\\"\\\\x\" }\n"
                              " \"path\" \"unterminated\n}\n"),
            (std::vector<std::string>{"/mnt/games", "/data/Steam \"B\"\\x"}));
  EXPECT_TRUE(SteamLibraryPaths("").empty());

  struct Case {
    const char* yaml;
    const char* expected;
  };
  const Case cases[] = {
      {"game:\n  prefix: /home/u/Games/fs2002\n", "/home/u/Games/fs2002"},
      {"game:\r\n  prefix: \"~/Games/FS 2002\"\r\n", "/home/u/Games/FS 2002"},
      {"game:\n  prefix: ~\n", "/home/u"},
      {"game:\n  prefix: relative/folder\n", ""},
      {"game:\n  prefix:\n", ""},
      {"game:\n  exe: x\n", ""},
      {"wine:\n  version: 8\ngame:\n  prefix: '/p'\n  prefix: /q\n", "/p"},
  };
  for (const Case& c : cases) EXPECT_EQ(LutrisGamePrefix(c.yaml, "/home/u"), c.expected) << c.yaml;
  EXPECT_EQ(LutrisGamePrefix("game:\n  prefix: ~/x\n", ""), "");
}

}  // namespace
}  // namespace wexo
