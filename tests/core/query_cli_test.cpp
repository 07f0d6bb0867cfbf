// wexo_airports_query end to end: the built program run on the generated
// sample prefix and on prefixes made from it (some simulators only, a
// deleted scenery file, a missing catalogue or index file), and on prefixes
// without simulators. Expected rows and locations are read from the same
// files through the core, so the tests check the program's texts, not the
// dataset.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/test_support.h"
#include "facility/airport_facts.h"
#include "facility/facts_filter.h"
#include "format_writer/byte_buffer.h"
#include "format_writer/wine_prefix_writer.h"
#include "index/airport_search.h"
#include "index/facility_index.h"
#include "index/search_cache.h"
#include "platform/windows1252.h"
#include "sim/scenery_catalogue.h"
#include "sim/scenery_library.h"
#include "sim/sim_table.h"

extern char** environ;

namespace wexo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const std::string kTool = WEXO_QUERY_TOOL;
const std::string kSample = WEXO_SAMPLE_PREFIX;
const std::string kGames = "drive_c/Program Files/Microsoft Games";
const std::string kCfs2Key = "Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Combat Flight Simulator\\2.0";
const std::string kFs8Key = "Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0";
const std::string kFs9Key = "Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0";
const std::string kCfs2Folder = "C:\\Program Files\\Microsoft Games\\Combat Flight Simulator 2\\";
const std::string kFs8Folder = "C:\\Program Files\\Microsoft Games\\FS2002\\";
const std::string kFs9Folder = "C:\\Program Files\\Microsoft Games\\Flight Simulator 9\\";

// The lines `sims` and `start-sim` print for the sample's three simulators.
const std::string kCfs2Line = "4\tCFS2\tCombat Flight Simulator Version 2\t" + kCfs2Folder + "\n";
const std::string kFs8Line = "5\tFS22\tFlight Simulator 2002\t" + kFs8Folder + "\n";
const std::string kFs9Line = "6\tFS24\tFlight Simulator 2004\t" + kFs9Folder + "\n";

const std::string kCannotLocate =
    "ERROR:2 Flight Simulator cannot be located.\n\nThe system cannot find the file specified.\n";
const std::string kTryHelp = "Try 'wexo_airports_query --help'.\n";

using ToolResult = testing::ProgramRun;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program's environment: the caller's, but WINEPREFIX = prefix (unset
// for an empty one) and its settings and search cache under `configHome`
// (its home folder).
std::vector<std::string> ToolEnvironment(const std::string& prefix, const std::string& configHome) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("WINEPREFIX=", 0) && v.rfind("XDG_CONFIG_HOME=", 0) && v.rfind("XDG_CACHE_HOME=", 0) &&
        v.rfind("HOME=", 0))
      env.push_back(v);
  }
  if (!prefix.empty()) env.push_back("WINEPREFIX=" + prefix);
  env.push_back("XDG_CONFIG_HOME=" + configHome);
  env.push_back("HOME=" + configHome);
  return env;
}

// Runs the program with WINEPREFIX = prefix and its settings and search
// cache under `configHome` (its home folder), nothing else of the caller's
// own environment that it reads.
ToolResult RunTool(const std::vector<std::string>& args, const std::string& prefix, const std::string& configHome) {
  return testing::RunProgram(kTool, args, ToolEnvironment(prefix, configHome));
}

std::string Utf8(const char* windows1252) { return Windows1252ToUtf8(windows1252); }

std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Reads the sample's own files through the core, for the expected texts.
class SampleIndex {
 public:
  explicit SampleIndex(int row) : m_prefix(kSample) {
    DetectSupportedSims(m_sims, m_prefix);
    EXPECT_EQ(wexo::testing::OpenPairMessage(m_prefix, *SimPath(m_sims, row), m_index), "");
    m_row = row;
  }
  const FacilityIndex& index() const { return m_index; }
  uint32_t Entry(const std::string& ident) const {
    AirportQuery q;
    q.id = ident;
    for (uint32_t a : SearchAirports(m_index, q).rows)
      if (AirportIdentText(m_index.indexFile.get(), a) == ident) return a;
    ADD_FAILURE() << "no " << ident;
    return 0;
  }
  // A TSV row as the program prints it.
  std::string Row(const std::string& ident) const { return RowAt(Entry(ident)); }
  std::string RowAt(uint32_t a) const {
    const AirportRowCells c = ReadAirportRow(m_index, a);
    return Utf8(c.name) + "\t" + Utf8(c.ident) + "\t" + Utf8(c.city) + "\t" + Utf8(c.state) + "\t" + Utf8(c.country) +
           "\t" + Utf8(c.region) + "\t" + std::to_string(a) + "\n";
  }
  AirportFileRef Ref(const std::string& ident) const {
    return ReadAirportFileRef(m_index.indexFile.get(), Entry(ident));
  }
  std::string SceneryName(const std::string& ident) {
    SceneryCatalogue catalogue;
    EXPECT_EQ(LoadSceneryLibrary(m_prefix, m_sims, m_row, catalogue), 1);
    const AirportFileRef ref = Ref(ident);
    const char* name = FindSceneryFileName(catalogue, ref.fileGuid);
    return name ? name : "";
  }
  int32_t AirportTotal() const { return AirportCount(m_index.strIndex.get()); }

 private:
  WinePrefix m_prefix;
  SimTable m_sims;
  FacilityIndex m_index;
  int m_row = 0;
};

std::string GuidText(const AirportFileRef& ref, const char* open, const char* close) {
  char text[80];
  std::snprintf(text, sizeof text, "%s%08X, %08X, %08X, %08X%s", open, ref.fileGuid[0], ref.fileGuid[1],
                ref.fileGuid[2], ref.fileGuid[3], close);
  return text;
}

const std::string kHeading = "Airport Name\tID\tCity\tState/Prov.\tCountry/Region\tGlobal\tEntry\n";

class QueryTool : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(kSample + "/system.reg")) << "the build generates " << kSample; }

  ToolResult RunSample(const std::vector<std::string>& args) { return RunTool(args, kSample, config.path()); }

  void StoreDefaultSim(const std::string& value) {
    formats::WriteFileText(config / "quorvent/wexo_airports.conf", "[General]\nDefaultSim=" + value + "\n");
  }

  // A prefix whose registry names only the given simulators; drive C: is the
  // sample's own.
  std::string PrefixWith(const TempDir& dir, const std::vector<formats::RegistryKey>& keys) {
    const std::string prefix = dir / "prefix";
    formats::WriteWinePrefix(prefix, keys);
    fs::remove(prefix + "/dosdevices/c:");
    fs::create_directory_symlink(fs::absolute(kSample + "/drive_c"), prefix + "/dosdevices/c:");
    return prefix;
  }

  // A prefix holding its own copy of the Flight Simulator 2002 installation,
  // for changing its files.
  std::string CopyOfFs2002(const TempDir& dir) {
    const std::string prefix = dir / "prefix";
    formats::WriteWinePrefix(prefix, {{kFs8Key, {formats::StringValue("EXE PATH", kFs8Folder)}}});
    fs::create_directories(prefix + "/" + kGames);
    const std::string folder = prefix + "/" + kGames + "/FS2002";
    fs::copy(kSample + "/" + kGames + "/FS2002", folder, fs::copy_options::recursive);
    // Files changed within 2 seconds get no cache (they could still change
    // unseen): the copy, pair and scenery, is let age past that before the
    // tool reads it, as the files of an installed simulator are.
    std::vector<std::string> copied = {folder};
    for (const auto& e : fs::recursive_directory_iterator(folder)) copied.push_back(e.path());
    testing::WaitUntilSettled(copied);
    return prefix;
  }

  TempDir config;
};

TEST_F(QueryTool, SimsListsTheFoundSimulators) {
  const ToolResult r = RunSample({"sims"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kCfs2Line + kFs8Line + kFs9Line);
  EXPECT_EQ(r.err, "");
}

// Without $WINEPREFIX the prefixes of the home folder are found; --prefix
// names one outright, in place of $WINEPREFIX and of those found.
TEST_F(QueryTool, PrefixesFoundAndChosen) {
  const std::string home = config.path();
  auto prefixAt = [&](const std::string& folder, const std::vector<formats::RegistryKey>& keys) {
    formats::WriteWinePrefix(folder, keys);
    fs::remove(folder + "/dosdevices/c:");
    fs::create_directory_symlink(fs::absolute(kSample + "/drive_c"), folder + "/dosdevices/c:");
  };
  prefixAt(home + "/.wine", {{kCfs2Key, {formats::StringValue("EXE PATH", kCfs2Folder)}}});
  prefixAt(home + "/Games/FS2002", {{kFs8Key, {formats::StringValue("EXE PATH", kFs8Folder)}}});
  fs::create_directories(home + "/Games/Music");

  ToolResult r = RunTool({"prefixes"}, "", home);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Prefix\tFolder\tSimulators\nWine default\t" + home + "/.wine\tCFS2\nLutris: FS2002\t" + home +
                       "/Games/FS2002\tFS22\n");
  EXPECT_EQ(r.err, "(2 Wine prefixes found, 4 folders looked at)\n");
  r = RunTool({"prefixes", "--format", "json"}, "", home);
  EXPECT_EQ(r.out, "[\n{\"label\": \"Wine default\", \"folder\": \"" + home +
                       "/.wine\", \"simulators\": [\"CFS2\"]},\n{\"label\": \"Lutris: FS2002\", \"folder\": \"" + home +
                       "/Games/FS2002\", \"simulators\": [\"FS22\"]}\n]\n");
  r = RunTool({"prefixes", "--format", "csv"}, "", home);
  EXPECT_EQ(r.out, "Prefix,Folder,Simulators\nWine default," + home + "/.wine,CFS2\nLutris: FS2002," + home +
                       "/Games/FS2002,FS22\n");

  auto chomp = [](std::string line) {
    line.pop_back();
    return line;
  };
  r = RunTool({"sims", "--all"}, "", home);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, chomp(kCfs2Line) + "\tWine default\t" + home + "/.wine\n" + chomp(kFs8Line) + "\tLutris: FS2002\t" +
                       home + "/Games/FS2002\n");

  // The first prefix holding either simulator, then the one remembered.
  r = RunTool({"start-sim"}, "", home);
  EXPECT_EQ(r.out, kCfs2Line);
  formats::WriteFileText(config / "quorvent/wexo_airports.conf",
                         "[General]\nDefaultSim=5\nDefaultPrefix=" + home + "/Games/FS2002\n");
  r = RunTool({"start-sim"}, "", home);
  EXPECT_EQ(r.out, kFs8Line);
  r = RunTool({"search", "--id", "KSEA"}, "", home);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\tKSEA\t"), std::string::npos) << r.out;

  // --prefix wins over $WINEPREFIX, for every command.
  const std::string missing = home + "/nowhere";
  r = RunTool({"--prefix", home + "/.wine", "sims"}, missing, home);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kCfs2Line);
  r = RunTool({"sims", "--prefix", home + "/Games/FS2002", "--all"}, missing, home);
  EXPECT_EQ(r.out, chomp(kFs8Line) + "\t--prefix\t" + home + "/Games/FS2002\n");
  r = RunTool({"--prefix", home + "/.wine", "search", "--sim", "FS22"}, "", home);
  EXPECT_EQ(r.status, 3);
  r = RunTool({"sims"}, missing, home);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, kCannotLocate);
  r = RunTool({"prefixes", "--sim", "4"}, "", home);
  EXPECT_EQ(r.status, 2);
  r = RunTool({"prefixes", "--all"}, "", home);
  EXPECT_EQ(r.status, 2);
}

TEST_F(QueryTool, WithoutUsableSimulator) {
  TempDir dir;
  const std::string missing = dir / "no-such-prefix";
  TempDir emptyDir, fs9Dir, fs95Dir;
  const std::string empty = PrefixWith(emptyDir, {});
  const std::string onlyFs9 = PrefixWith(fs9Dir, {{kFs9Key, {formats::StringValue("EXE PATH", kFs9Folder)}}});
  const std::string onlyFs95 = PrefixWith(fs95Dir, {{"Software\\Microsoft\\Microsoft Games\\Flight Simulator\\6.0",
                                                     {formats::StringValue("PATH", "C:\\")}}});
  struct Case {
    const char* what;
    std::string prefix;
    std::string simsOut;  // what `sims` lists; empty: it fails as well
  };
  const Case cases[] = {
      {"no prefix at all", missing, ""},
      {"a prefix without simulators", empty, ""},
      {"a simulator the program does not look for", onlyFs95, ""},
      {"Flight Simulator 2004 alone", onlyFs9, kFs9Line},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"search"}, {"search", "--sim", "FS24"}, {"report", "--id", "KSEA"}, {"properties", "--entry", "0x10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& args : commands) {
      const ToolResult r = RunTool(args, c.prefix, config.path());
      EXPECT_EQ(r.status, 3) << args[0];
      EXPECT_EQ(r.out, "") << args[0];
      EXPECT_EQ(r.err, kCannotLocate) << args[0];
    }
    const ToolResult sims = RunTool({"sims"}, c.prefix, config.path());
    EXPECT_EQ(sims.status, c.simsOut.empty() ? 3 : 0);
    EXPECT_EQ(sims.out, c.simsOut);
    EXPECT_EQ(sims.err, c.simsOut.empty() ? kCannotLocate : "");
  }
}

// A system.reg that is a named pipe or a huge sparse file is refused at once
// and named with its cause, for every command.
TEST_F(QueryTool, RegistryFileThatCannotBeRead) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    std::string head;
    std::string cause;
  } cases[] = {
      {"named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "ERROR:32 Flight Simulator cannot be located.\n\nThe request is not supported.\n",
       ": a named pipe, not a regular file\n"},
      {"sparse 64 GiB",
       [](const std::string& p) {
         formats::WriteFileText(p, "");
         fs::resize_file(p, uint64_t(64) << 30);
       },
       "ERROR:DF Flight Simulator cannot be located.\n\nThe file size exceeds the limit allowed and cannot be saved.\n",
       ": too large (68719476736 bytes; at most 67108864 are read)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string prefix = PrefixWith(dir, {{kFs8Key, {formats::StringValue("EXE PATH", kFs8Folder)}}});
    const std::string reg = prefix + "/system.reg";
    fs::remove(reg);
    c.make(reg);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"sims"}, std::vector<std::string>{"search"}}) {
      const ToolResult r = RunTool(args, prefix, config.path());
      EXPECT_EQ(r.status, 3) << args[0];
      EXPECT_EQ(r.err, c.head + reg + c.cause) << args[0];
    }
  }
}

// The row in use shows in the scenery file's full path of an airport all
// three simulators hold.
TEST_F(QueryTool, ChoosesTheSimulatorAsTheWindowDoes) {
  TempDir partDir;
  const std::string cfs2AndFs9 = PrefixWith(partDir, {{kCfs2Key, {formats::StringValue("EXE PATH", kCfs2Folder)}},
                                                      {kFs9Key, {formats::StringValue("EXE PATH", kFs9Folder)}}});
  TempDir cfs2Dir;
  const std::string onlyCfs2 = PrefixWith(cfs2Dir, {{kCfs2Key, {formats::StringValue("EXE PATH", kCfs2Folder)}}});
  struct Case {
    const char* what;
    std::string prefix;
    const char* stored;  // DefaultSim, or null for no settings file
    std::vector<std::string> sim;
    std::string folder;
  };
  const Case cases[] = {
      {"nothing stored", kSample, nullptr, {}, kFs8Folder},
      {"stored 4", kSample, "4", {}, kCfs2Folder},
      {"stored 6", kSample, "6", {}, kFs9Folder},
      {"stored row never looked for", kSample, "2", {}, kFs8Folder},
      {"stored row outside the table", kSample, "9", {}, kFs8Folder},
      {"stored text", kSample, "six", {}, kFs8Folder},
      {"nothing stored, no FS2002", cfs2AndFs9, nullptr, {}, kCfs2Folder},
      {"stored 6, no FS2002", cfs2AndFs9, "6", {}, kFs9Folder},
      {"stored 5, CFS2 alone", onlyCfs2, "5", {}, kCfs2Folder},
      {"--sim by short name", kSample, "4", {"--sim", "fs24"}, kFs9Folder},
      {"--sim by row", kSample, nullptr, {"--sim", "4"}, kCfs2Folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(config / "quorvent");
    if (c.stored) StoreDefaultSim(c.stored);
    std::vector<std::string> args = c.sim;
    args.insert(args.end(), {"properties", "--id", "PHNL"});
    const ToolResult r = RunTool(args, c.prefix, config.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Full path: " + c.folder + "Scenery\\"), std::string::npos) << r.out;
  }

  const ToolResult missing = RunTool({"--sim", "FS22", "search"}, cfs2AndFs9, config.path());
  EXPECT_EQ(missing.status, 3);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "wexo_airports_query: Flight Simulator 2002 (FS22) was not found in this Wine prefix.\n");
}

// start-sim names the simulator the window would start on, from the same
// settings file; start.sh starts the window on that prefix only when it
// answers.
TEST_F(QueryTool, StartSimAsTheWindowChooses) {
  TempDir emptyDir, fs9Dir, cfs2Fs8Dir, cfs2Dir;
  const std::string empty = PrefixWith(emptyDir, {});
  const std::string onlyFs9 = PrefixWith(fs9Dir, {{kFs9Key, {formats::StringValue("EXE PATH", kFs9Folder)}}});
  const std::string cfs2AndFs8 = PrefixWith(cfs2Fs8Dir, {{kCfs2Key, {formats::StringValue("EXE PATH", kCfs2Folder)}},
                                                         {kFs8Key, {formats::StringValue("EXE PATH", kFs8Folder)}}});
  const std::string onlyCfs2 = PrefixWith(cfs2Dir, {{kCfs2Key, {formats::StringValue("EXE PATH", kCfs2Folder)}}});
  const std::string settings = config / "quorvent/wexo_airports.conf";
  const std::function<void()> nothing = [] {};
  // A program's bytes where the settings belong: no section holds the key.
  const char kBinary[] =
      "\x7f"
      "ELF\0\0\xff\nDefaultSim=4\n";
  auto stored = [&](const std::string& text) { return [&settings, text] { formats::WriteFileText(settings, text); }; };
  struct Case {
    const char* what;
    std::string prefix;
    std::function<void()> makeSettings;
    std::string line;  // empty: no simulator to start on
  };
  const Case cases[] = {
      {"no simulator", empty, nothing, ""},
      {"no simulator, stored 5", empty, stored("[General]\nDefaultSim=5\n"), ""},
      {"FS2004 alone", onlyFs9, nothing, ""},
      {"FS2004 alone, stored 6", onlyFs9, stored("[General]\nDefaultSim=6\n"), ""},
      {"CFS2 and FS2002, nothing stored", cfs2AndFs8, nothing, kFs8Line},
      {"CFS2 and FS2002, stored 4", cfs2AndFs8, stored("[General]\nDefaultSim=4\n"), kCfs2Line},
      {"CFS2 and FS2002, stored 6 not found", cfs2AndFs8, stored("[General]\nDefaultSim=6\n"), kFs8Line},
      {"CFS2 alone, stored 5 not found", onlyCfs2, stored("[General]\nDefaultSim=5\n"), kCfs2Line},
      {"all three, stored 4", kSample, stored("[General]\nDefaultSim=4\n"), kCfs2Line},
      {"all three, stored 5", kSample, stored("[General]\nDefaultSim=5\n"), kFs8Line},
      {"all three, stored 6", kSample, stored("[General]\nDefaultSim=6\n"), kFs9Line},
      {"all three, stored in lower case", kSample, stored("[general]\ndefaultsim=6\n"), kFs9Line},
      {"broken: stored text", kSample, stored("[General]\nDefaultSim=six\n"), kFs8Line},
      {"broken: binary bytes", kSample, stored(std::string(kBinary, sizeof kBinary - 1)), kFs8Line},
      {"broken: a folder in its place", kSample, [&] { fs::create_directories(settings); }, kFs8Line},
      {"broken: a named pipe in its place", kSample,
       [&] {
         fs::create_directories(fs::path(settings).parent_path());
         ASSERT_EQ(::mkfifo(settings.c_str(), 0644), 0);
       },
       kFs8Line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(config / "quorvent");
    c.makeSettings();
    const ToolResult r = RunTool({"start-sim"}, c.prefix, config.path());
    EXPECT_EQ(r.status, c.line.empty() ? 3 : 0);
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.err, c.line.empty() ? kCannotLocate : "");
  }
}

TEST_F(QueryTool, SearchRowsInTheWindowsOrder) {
  const SampleIndex fs22(5);
  const std::string total = std::to_string(fs22.AirportTotal());
  const std::vector<std::string> seattle = {"seattle", "--state", "WASHINGTON", "--country", "united states"};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> idents;  // the rows, in order
  };
  const Case cases[] = {
      {"by name after the search",
       {"search", "--city", "Seattle", "--state", "Washington"},
       {"W55", "KBFI", "0W0", "KSEA"}},
      {"by name, descending", {"search", "--city", "seattle", "--descending"}, {"KSEA", "0W0", "KBFI", "W55"}},
      {"by ID",
       {"search", "--city", "SEATTLE", "--region", "north america", "--sort", "id"},
       {"0W0", "KBFI", "KSEA", "W55"}},
      {"by ID, descending",
       {"search", "--city=seattle", "--country=United States", "--sort=id", "--descending"},
       {"W55", "KSEA", "KBFI", "0W0"}},
      {"name prefix and city", {"search", "--name", "SEATTLE", "--city", "seattle"}, {"0W0", "KSEA"}},
      {"ID prefix and city", {"search", "--id", "k", "--city", "seattle"}, {"KBFI", "KSEA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolResult r = RunSample(c.args);
    std::string expected = kHeading;
    for (const std::string& ident : c.idents) expected += fs22.Row(ident);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "(" + std::to_string(c.idents.size()) + " of " + total + " airports found)\n");
  }
}

// Names as a reader types them: case and accents folded, words split at
// any punctuation, several identifiers at once; the rows in the window's
// order. The airports and their names are the real ones the sample holds.
TEST_F(QueryTool, SearchFindsNamesHoweverTheyAreTyped) {
  const SampleIndex fs22(5);
  const std::string total = std::to_string(fs22.AirportTotal());
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> idents;  // the rows, in order
  };
  const Case cases[] = {
      {{"--name", "zurich"}, {"LSZH"}},
      {{"--name", "ZÜRICH"}, {"LSZH"}},
      {{"--name", "Zür"}, {"LSZH"}},
      {{"--name", "straß"}, {"DE-0381"}},  // Straßham; "Strasbourg" is no "Strass..."
      {{"--name", "STRASSHAM"}, {"DE-0381"}},
      {{"--name", "strasbourg"}, {"LFST", "LFGC"}},
      {{"--name", "seattle–tacoma"}, {"KSEA"}},
      {{"--name", "st. john's int"}, {"CYYT"}},
      {{"--name", "st john's"}, {}},
      {{"--words", "--name", "tacoma"}, {"KSEA", "KTIW", "60W"}},
      {{"--words", "--name", "TACOMA seattle-international"}, {"KSEA"}},
      {{"--words", "--name", "sao paulo guarulhos"}, {"SBGR"}},
      {{"--words", "--name", "são paulo/guarulhos"}, {"SBGR"}},
      {{"--words", "--name", "charles gaulle"}, {"LFPG"}},
      {{"--words", "--name", "john's international st"}, {"CYYT"}},
      {{"--words", "--name", "aulle"}, {}},
      {{"--id", "KSEA KBFI, KPAE"}, {"KBFI", "KPAE", "KSEA"}},
      {{"--id", "kpae", "--id", "KBFI,KSEA"}, {"KBFI", "KPAE", "KSEA"}},
      {{"--id", "KSEA", "--id", "ksea", "--id", "kbfi"}, {"KBFI", "KSEA"}},
      {{"--id", "KSEA, LSZH", "--name", "z"}, {"LSZH"}},
      {{"--id", "k", "--id", "0W0", "--city", "seattle"}, {"KBFI", "0W0", "KSEA"}},
  };
  for (const Case& c : cases) {
    for (const char* cache : {"--no-cache", ""}) {
      std::vector<std::string> args = {"search"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      if (*cache) args.push_back(cache);
      std::string what;
      for (const std::string& a : args) what += a + " ";
      SCOPED_TRACE(what);
      // Twice without --no-cache: the second answer comes from the cache.
      for (int run = 0; run < (*cache ? 1 : 2); ++run) {
        const ToolResult r = RunSample(args);
        std::string expected = kHeading;
        for (const std::string& ident : c.idents) expected += fs22.Row(ident);
        EXPECT_EQ(r.status, c.idents.empty() ? 3 : 0);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "(" + std::to_string(c.idents.size()) + " of " + total + " airports found)\n");
      }
    }
  }
}

// The places command and the places of a search, named as the name field
// names airports; a place that names none is told with the nearest names.
TEST_F(QueryTool, PlacesAndTheirNames) {
  auto column = [](const std::string& out) {
    std::vector<std::string> first;
    for (size_t at = 0; at < out.size();) {
      const size_t end = out.find('\n', at);
      first.push_back(out.substr(at, out.find('\t', at) - at));
      at = end == std::string::npos ? out.size() : end + 1;
    }
    return first;
  };
  ToolResult r = RunSample({"places"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(column(r.out), (std::vector<std::string>{"Global", "Africa", "Antarctica", "Asia", "Europe",
                                                     "North America", "Oceania", "South America"}));
  r = RunSample({"places", "--level", "country", "--country", "UNITED"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(column(r.out), (std::vector<std::string>{"Country/Region", "United Arab Emirates", "United Kingdom",
                                                     "United States", "United States Minor Outlying Islands"}));
  r = RunSample({"places", "--level", "state", "--country", "united states", "--format", "csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "State/Prov.,Country/Region,Global,Entry");
  EXPECT_NE(r.out.find("\nWashington,United States,North America,"), std::string::npos);
  EXPECT_EQ(r.out.find("Ontario"), std::string::npos);
  r = RunSample({"places", "--level", "city", "--region", "europe", "--country", "switzerland", "--state",
                 "canton of zürich", "--format", "json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("{\"city\": \"Zurich\", \"state\": \"Canton of Zurich\", \"country\": "
                       "\"Switzerland\", \"region\": \"Europe\", \"entry\": "),
            std::string::npos);
  EXPECT_EQ(r.out.find("Geneva"), std::string::npos);

  struct Miss {
    std::vector<std::string> args;
    std::string message;
  };
  const Miss misses[] = {
      {{"search", "--country", "USA"}, "no country 'USA'; did you mean 'United States'?"},
      {{"search", "--country", "germny", "--name", "a"}, "no country 'germny'; did you mean 'Germany'?"},
      {{"search", "--city", "zurch"}, "no city 'zurch'; did you mean 'Zurich'?"},
      {{"places", "--level", "state", "--country", "Swizterland"},
       "no country 'Swizterland'; did you mean 'Switzerland'?"},
  };
  for (const Miss& m : misses) {
    SCOPED_TRACE(m.message);
    for (int run = 0; run < 2; ++run) {  // the second search finds a cache
      r = RunSample(m.args);
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "wexo_airports_query: " + m.message + "\n");
    }
  }
  // A search's places as the places command names them: every airport of
  // Washington state is a row of "--state wash --country united states".
  r = RunSample({"search", "--state", "WASH", "--country", "united states"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\tKSEA\tSeattle\tWashington\tUnited States\tNorth America\t"), std::string::npos);
  EXPECT_EQ(r.out.find("\tUnited Kingdom\t"), std::string::npos);
}

TEST_F(QueryTool, SearchPrefixesAndFiltersAgreeWithTheCore) {
  struct Case {
    const char* what;
    int row;
    std::vector<std::string> args;
    AirportQuery query;
  };
  const Case cases[] = {
      {"everything", 5, {"search"}, {}},
      {"name san", 5, {"search", "--name", "san"}, {"san", "", {}}},
      {"ID K", 5, {"search", "--id", "K"}, {"", "K", {}}},
      {"Pacific sample", 4, {"--sim", "CFS2", "search", "--name", "S"}, {"S", "", {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SampleIndex sample(c.row);
    const AirportSearchResult expected = SearchAirports(sample.index(), c.query);
    const ToolResult r = RunSample(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, expected.countText + "\n");
    std::string rows = kHeading;
    for (uint32_t a : expected.rows) rows += sample.RowAt(a);
    EXPECT_TRUE(r.out == rows) << r.out.substr(0, 400);
  }

  // A country: the Pacific sample's Japan is the whole world's Japan, row
  // for row but for the entry offsets of the other index.
  const ToolResult world = RunSample({"search", "--country", "japan", "--format", "csv"});
  const ToolResult pacific = RunSample({"--sim", "CFS2", "search", "--country", "JAPAN", "--format", "csv"});
  auto withoutEntries = [](const std::string& csv) {
    std::string out;
    for (size_t at = 0; at < csv.size();) {
      const size_t end = csv.find('\n', at);
      const std::string line = csv.substr(at, end - at);
      out += line.substr(0, line.rfind(',')) + "\n";
      at = end + 1;
    }
    return out;
  };
  EXPECT_EQ(world.status, 0);
  EXPECT_EQ(pacific.status, 0);
  EXPECT_GT(world.out.size(), 1000u);
  EXPECT_EQ(withoutEntries(world.out), withoutEntries(pacific.out));
  EXPECT_EQ(world.err.substr(0, 5), pacific.err.substr(0, 5));  // the same number of rows
}

// A JSON listing far longer than what the tool gathers before writing: one
// array, one object a line in the search's order, a comma after each but the
// last.
// The search cache gives what the files give, cold and warm, is not used
// once the files are others or it is damaged, and is written anew then.
TEST_F(QueryTool, SearchCacheAnswersAsTheFiles) {
  TempDir dir;
  const std::string prefix = CopyOfFs2002(dir);
  const std::string folder = prefix + "/" + kGames + "/FS2002";
  const std::string cacheFolder = config / ".cache/quorvent/wexo_airports";
  const std::vector<std::vector<std::string>> questions = {
      {"search", "--name", "san"},
      {"search", "--id", "K"},
      {"search", "--country", "france", "--format", "csv"},
      {"search", "--format", "json"},
      {"search", "--region", "North America", "--state", "washington", "--id", "k", "--sort", "name"},
      {"search", "--city", "Seattle", "--name", "s"},
      {"search", "--country", "Japan", "--state", "Washington"},
      {"search", "--name", "\xC3\xA9"},  // an accented letter: outside ASCII in either code
      // Facts, distances and positions: from the facts file beside the cache.
      {"search", "--near", "KSEA", "--radius", "50"},
      {"search", "--near", "ksea", "--min-radius", "20", "--radius", "60", "--format", "csv"},
      {"search", "--min-runway", "10000", "--country", "united states"},
      {"search", "--surface", "water", "--service", "tower"},
      {"search", "--surface", "hard", "--ils", "--id", "K", "--sort", "id"},
      {"search", "--near", "47.45,-122.31", "--radius", "100", "--service", "atis", "--sort", "name", "--descending"},
      {"search", "--near", "KSEA", "--radius", "80", "--sort", "distance", "--descending", "--format", "json"},
      {"search", "--near", "KBFI", "--city", "seattle", "--format", "geojson"},
      {"search", "--near", "NOSUCH", "--radius", "10"},
  };
  auto same = [](const ToolResult& a, const ToolResult& b, const std::string& what) {
    EXPECT_EQ(a.status, b.status) << what;
    EXPECT_TRUE(a.out == b.out) << what << ": " << a.out.size() << " against " << b.out.size() << " bytes";
    EXPECT_EQ(a.err, b.err) << what;
  };
  auto withoutCache = [&](std::vector<std::string> args) {
    args.push_back("--no-cache");
    return RunTool(args, prefix, config.path());
  };
  for (const auto& q : questions) {
    const ToolResult files = withoutCache(q);
    same(RunTool(q, prefix, config.path()), files, q[1] + " " + q[2] + " cold");
    same(RunTool(q, prefix, config.path()), files, q[1] + " " + q[2] + " warm");
  }
  // The search cache, and the facts and order files beside it.
  std::vector<fs::path> caches;
  for (const auto& e : fs::directory_iterator(cacheFolder)) caches.push_back(e.path());
  std::sort(caches.begin(), caches.end());
  ASSERT_EQ(caches.size(), 3u);
  EXPECT_EQ(caches[0].filename().string().substr(caches[0].filename().string().size() - 12), "-facts.cache");
  EXPECT_EQ(caches[1].filename().string().substr(caches[1].filename().string().size() - 12), "-order.cache");
  std::swap(caches[0], caches[2]);
  EXPECT_EQ(fs::status(cacheFolder).permissions() & fs::perms::all, fs::perms::owner_all);
  std::vector<std::string> simFiles;
  for (const auto& e : fs::directory_iterator(folder)) simFiles.push_back(e.path().filename());
  EXPECT_EQ(std::count_if(simFiles.begin(), simFiles.end(),
                          [](const std::string& f) { return f.find("cache") != std::string::npos; }),
            0);

  // Damaged in its middle, then cut short: the files answer, and the cache
  // is whole again after.
  const std::string cache = caches[0];
  const std::vector<std::string> q = {"search", "--name", "s"};
  const ToolResult files = withoutCache(q);
  for (int damage = 0; damage < 2; ++damage) {
    std::string bytes = ReadFile(cache);
    if (damage == 0)
      for (size_t at = 4096; at < bytes.size(); at += 4096) bytes[at] = char(~bytes[at]);
    else
      bytes.resize(bytes.size() / 2);
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << bytes;
    same(RunTool(q, prefix, config.path()), files, damage == 0 ? "damaged" : "cut short");
    same(RunTool(q, prefix, config.path()), files, "after the damage");
    EXPECT_EQ(ReadFile(cache).substr(0, 6), "WXSRCH");
  }

  // Another simulator's pair in place of this one's: the stale cache gives
  // none of the old rows.
  const std::string pacific = kSample + "/" + kGames + "/Combat Flight Simulator 2";
  for (const char* f : {"INDEX_FILE", "STR_INDEX"})
    fs::copy_file(pacific + "/" + f, folder + "/" + f, fs::copy_options::overwrite_existing);
  const ToolResult fresh = withoutCache(q);
  EXPECT_NE(fresh.out, files.out);
  same(RunTool(q, prefix, config.path()), fresh, "another pair");
  same(RunTool(q, prefix, config.path()), fresh, "another pair, warm");

  // No cache folder can be made: the search is answered all the same.
  fs::remove_all(config / ".cache");
  formats::WriteFileText(config / ".cache", "not a folder");
  same(RunTool(q, prefix, config.path()), fresh, "no cache folder");
}

// The facts file is trusted only while every file its facts were read from
// is the very file it was: a scenery file or Scenery.cfg changed, touched or
// gone makes it stale (the answer comes from the files, and the file is
// written anew once they have settled); a damaged one is not used either.
TEST_F(QueryTool, FactsFileFollowsTheSceneryFiles) {
  TempDir dir;
  const std::string prefix = CopyOfFs2002(dir);
  const std::string folder = prefix + "/" + kGames + "/FS2002";
  const std::string cacheFolder = config / ".cache/quorvent/wexo_airports";
  const std::vector<std::string> q = {"search", "--near", "KSEA", "--radius", "50", "--min-runway", "8000"};
  auto withoutCache = [&] {
    std::vector<std::string> args = q;
    args.push_back("--no-cache");
    return RunTool(args, prefix, config.path());
  };
  auto factsFile = [&] {
    for (const auto& e : fs::directory_iterator(cacheFolder))
      if (e.path().string().find("-facts.cache") != std::string::npos) return e.path().string();
    return std::string();
  };
  // The file's identity: a rewrite replaces it.
  auto identity = [](const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::string();
    return std::to_string(st.st_ino) + "/" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
  };
  auto ids = [](const std::string& out) {
    std::string list;
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
      const size_t tab = line.find('\t');
      list += line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1) + " ";
    }
    return list;
  };
  // Written by the first search, used by the second.
  ASSERT_EQ(RunTool(q, prefix, config.path()).status, 0);
  ASSERT_FALSE(factsFile().empty());
  const std::string written = identity(factsFile());
  const ToolResult warm = RunTool(q, prefix, config.path());
  EXPECT_EQ(ids(warm.out), "KSEA KBFI 0W0 S60 KTCM KPAE ");
  EXPECT_EQ(warm.err, "(6 of 43703 airports found)\n");
  EXPECT_EQ(identity(factsFile()), written);

  const std::string washington = folder + "/Scenery/name/scenery/ap_us_wa.bgl";
  const std::string config_ = folder + "/Scenery.cfg";
  const std::string cfgText = ReadFile(config_);
  struct Case {
    const char* what;
    std::function<void()> change;
    bool rowsChange;  // the facts themselves change: the rows before are wrong now
  };
  const std::vector<Case> cases = {
      {"scenery file touched",
       [&] { fs::last_write_time(washington, fs::last_write_time(washington) - std::chrono::hours(1)); }, false},
      {"Scenery.cfg touched",
       [&] { fs::last_write_time(config_, fs::last_write_time(config_) - std::chrono::hours(1)); }, false},
      {"scenery file gone", [&] { fs::rename(washington, washington + ".away"); }, true},
      {"scenery file back", [&] { fs::rename(washington + ".away", washington); }, true},
      {"area left out of Scenery.cfg",
       [&] {
         std::string text = cfgText;
         const std::string area = "Local=Scenery\\NAme";
         const size_t at = text.find(area);
         ASSERT_NE(at, std::string::npos);
         text.replace(at, area.size(), "Local=Scenery\\None");
         formats::WriteFileText(config_, text);
       },
       true},
      {"Scenery.cfg as it was", [&] { formats::WriteFileText(config_, cfgText); }, true},
  };
  ToolResult before = withoutCache();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string old = identity(factsFile());
    c.change();
    const ToolResult files = withoutCache();
    EXPECT_EQ(files.out != before.out || files.status != before.status, c.rowsChange);
    // Each change undone gives the first answer again; each other one none.
    EXPECT_EQ(files.status == 0, files.out == warm.out);
    for (const char* run : {"just changed", "settled"}) {
      if (std::string(run) == "settled")
        testing::WaitUntilSettled({washington, config_, folder + "/Scenery/name/scenery"});
      const ToolResult r = RunTool(q, prefix, config.path());
      EXPECT_EQ(r.status, files.status) << run;
      EXPECT_TRUE(r.out == files.out) << run;
      EXPECT_EQ(r.err, files.err) << run;
    }
    // Read from the files, and written anew for the next search.
    if (files.status == 0) {
      EXPECT_NE(identity(factsFile()), old);
    }
    before = files;
  }

  // Damaged in its facts, then cut short: the files answer, and the file is
  // whole again after.
  const std::string path = factsFile();
  for (int damage = 0; damage < 2; ++damage) {
    std::string bytes = ReadFile(path);
    if (damage == 0)
      for (size_t at = 4096 + 100; at < bytes.size(); at += 4096) bytes[at] = char(~bytes[at]);
    else
      bytes.resize(bytes.size() / 2);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    for (const char* run : {"damaged", "after the damage"}) {
      const ToolResult r = RunTool(q, prefix, config.path());
      EXPECT_EQ(r.status, 0) << run;
      EXPECT_TRUE(r.out == before.out) << run;
      EXPECT_EQ(r.err, before.err) << run;
    }
    EXPECT_EQ(ReadFile(path).substr(0, 6), "WXSRCH");
    EXPECT_NE(ReadFile(path), bytes);
  }
}

// A search cache that another user could have written is neither read nor
// replaced: the rows come from the files and one line says why. The cache
// planted here would answer with another simulator's airports: Combat
// Flight Simulator 2's cache sealed as Flight Simulator 2002's, as anyone
// who can stat the files can seal one.
TEST_F(QueryTool, SearchCacheOnlyTheUsersOwn) {
  const std::vector<std::string> q = {"search", "--name", "s"};
  std::vector<std::string> noCache = q;
  noCache.push_back("--no-cache");
  const ToolResult files = RunSample(noCache);
  ASSERT_EQ(files.status, 0);
  const std::string cacheFolder = config / ".cache/quorvent/wexo_airports";
  // The names of the two simulators' caches (not the orders beside them),
  // and the planted bytes.
  auto cacheFiles = [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(cacheFolder))
      if (e.path().filename().string().find("-order.") == std::string::npos) names.insert(e.path().filename());
    return names;
  };
  ASSERT_EQ(RunSample(q).status, 0);
  const std::set<std::string> fs22Only = cacheFiles();
  ASSERT_EQ(fs22Only.size(), 1u);
  const std::string name = *fs22Only.begin();
  ASSERT_EQ(RunSample({"--sim", "CFS2", "search"}).status, 0);
  std::string cfs2Name;
  for (const std::string& n : cacheFiles())
    if (n != name) cfs2Name = n;
  ASSERT_FALSE(cfs2Name.empty());
  std::vector<uint8_t> planted;
  {
    const std::string bytes = ReadFile(cacheFolder + "/" + cfs2Name);
    planted.assign(bytes.begin(), bytes.end());
    SealSearchCache(planted, WinePrefix(kSample), kFs8Folder);
  }
  const std::string path = cacheFolder + "/" + name;
  auto plant = [&] {
    fs::remove_all(config / ".cache");
    fs::create_directories(cacheFolder);
    fs::permissions(cacheFolder, fs::perms::owner_all);
    formats::WriteFileBytes(path, planted);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  };
  // Trusted, the planted cache fools the search: what the cases guard.
  plant();
  const ToolResult fooled = RunSample(q);
  ASSERT_EQ(fooled.status, 0);
  ASSERT_NE(fooled.out, files.out);

  const std::string otherUser = "owned by another user (uid 65534)";
  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::string why;  // after "<what is not trusted>: "
    std::string where;
  };
  std::vector<Case> cases = {
      {"folder writable by all", [&] { fs::permissions(cacheFolder, fs::perms::all); },
       "writable by other users (mode 0777)", cacheFolder},
      {"file writable by all",
       [&] {
         fs::permissions(
             path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
       },
       "writable by other users (mode 0622)", path},
      {"file a link",
       [&] {
         fs::rename(path, config / "elsewhere.cache");
         fs::create_symlink(config / "elsewhere.cache", path);
       },
       "a symbolic link, not a file", path},
      {"folder a link",
       [&] {
         fs::rename(cacheFolder, config / "elsewhere");
         fs::create_directory_symlink(config / "elsewhere", cacheFolder);
       },
       "a symbolic link, not a folder", cacheFolder},
  };
  // Only the superuser can give a file to another user.
  if (geteuid() == 0) {
    cases.push_back({"folder of another user", [&] { ASSERT_EQ(chown(cacheFolder.c_str(), 65534, 65534), 0); },
                     otherUser, cacheFolder});
    cases.push_back(
        {"file of another user", [&] { ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0); }, otherUser, path});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plant();
    c.spoil();
    for (const char* run : {"first", "second"}) {
      const ToolResult r = RunSample(q);
      EXPECT_EQ(r.status, 0) << run;
      EXPECT_TRUE(r.out == files.out) << run;
      EXPECT_EQ(r.err,
                "wexo_airports_query: the search cache is not used: " + c.where + ": " + c.why + "\n" + files.err)
          << run;
    }
    // Left as it was: nothing written over it or beside it.
    EXPECT_EQ(ReadFile(path), std::string(planted.begin(), planted.end()));
    EXPECT_EQ(cacheFiles(), std::set<std::string>{name});
  }
}

// Spawns the program with its standard output on a pipe; the read end in
// *out, its messages into `errPath`.
pid_t SpawnToPipe(const std::vector<std::string>& args, const std::string& prefix, const std::string& configHome,
                  const std::string& errPath, int* out) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> env = ToolEnvironment(prefix, configHome);
  std::vector<char*> envp, argv;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> all = {kTool};
  all.insert(all.end(), args.begin(), args.end());
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Whatever the test runner ignores, the program gets the usual signals.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  if (posix_spawn(&pid, kTool.c_str(), &actions, &attr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(fds[1]);
  *out = fds[0];
  return pid;
}

// The rows are out of the program, whole, before it starts writing the
// cache: the moment its new file appears in the cache folder, the program
// is stopped by SIGINT or SIGTERM, and what the pipe held by then is every
// row; nothing half-written is left in the folder.
TEST_F(QueryTool, RowsAreOutWholeBeforeTheCacheIsWritten) {
  const std::vector<std::string> q = {"search", "--format", "csv"};
  std::vector<std::string> noCache = q;
  noCache.push_back("--no-cache");
  const ToolResult files = RunSample(noCache);
  ASSERT_EQ(files.status, 0);
  ASSERT_GT(files.out.size(), 1u << 20);  // far more than a pipe holds
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    TempDir home, io;
    const std::string cacheFolder = home / ".cache/quorvent/wexo_airports";
    fs::create_directories(cacheFolder);
    fs::permissions(cacheFolder, fs::perms::owner_all);
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, cacheFolder.c_str(), IN_CREATE), 0);
    int out = -1;
    const pid_t pid = SpawnToPipe(q, kSample, home.path(), io / "err", &out);
    ASSERT_GT(pid, 0);
    std::string rows;
    bool stopped = false, open = true;
    while (open) {
      pollfd fds[2] = {{out, POLLIN, 0}, {watch, POLLIN, 0}};
      ASSERT_GT(poll(fds, stopped ? 1 : 2, 60000), 0);
      if (!stopped && (fds[1].revents & POLLIN)) {
        // The new file of the cache's write: stop the program there.
        char events[4096];
        if (read(watch, events, sizeof events) > 0) {
          kill(pid, signal);
          stopped = true;
        }
      }
      if (fds[0].revents & (POLLIN | POLLHUP)) {
        char buffer[65536];
        const ssize_t n = read(out, buffer, sizeof buffer);
        if (n <= 0) open = false;
        if (n > 0) rows.append(buffer, size_t(n));
      }
    }
    close(out);
    close(watch);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(stopped);
    // Stopped during the write, or (on a machine slow to deliver it) just
    // after it: by the signal either way.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(rows == files.out) << rows.size() << " bytes against " << files.out.size();
    for (const auto& e : fs::directory_iterator(cacheFolder)) {
      const std::string n = e.path().filename();
      EXPECT_EQ(n.substr(n.size() - 6), ".cache") << n;
    }
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WEXO_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define WEXO_UNDER_SANITIZER 1
#endif
#endif

// Runs the program with a resource (RLIMIT_AS, RLIMIT_FSIZE) limited to
// `bytes`.
ToolResult RunToolLimited(const std::vector<std::string>& args, const std::string& configHome, int resource,
                          rlim_t bytes) {
  const testing::ProgramLimit limit{resource, uint64_t(bytes)};
  return testing::RunProgram(kTool, args, ToolEnvironment(kSample, configHome), &limit);
}

// Memory that runs out while the cache is made is no failure of the search:
// at every limit under which the files alone answer, the search that would
// write the cache answers the same, count line and exit status 0 included.
TEST_F(QueryTool, CacheThatCannotBeWrittenIsNoError) {
#ifdef WEXO_UNDER_SANITIZER
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any limit here";
#else
  const std::vector<std::string> q = {"search", "--format", "csv"};
  std::vector<std::string> noCache = q;
  noCache.push_back("--no-cache");
  int answered = 0, withoutCache = 0;
  // Half a megabyte a step where the search starts to answer: the cache
  // of the sample takes about one more than the search alone.
  for (rlim_t kb = 10 << 10; kb <= 40 << 10; kb += kb < (24 << 10) ? 512 : 2048) {
    SCOPED_TRACE(std::to_string(kb) + " KB");
    TempDir home;
    const ToolResult files = RunToolLimited(noCache, home.path(), RLIMIT_AS, kb << 10);
    if (files.status != 0) continue;
    ++answered;
    const ToolResult r = RunToolLimited(q, home.path(), RLIMIT_AS, kb << 10);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == files.out);
    EXPECT_EQ(r.err, files.err);
    if (!fs::exists(home / ".cache/quorvent/wexo_airports") || fs::is_empty(home / ".cache/quorvent/wexo_airports"))
      ++withoutCache;
  }
  EXPECT_GT(answered, 0);
  // Some limit left room for the search but not for the cache.
  EXPECT_GT(withoutCache, 0);
#endif
}

// A file size limit met while the cache is written (as a full disk would
// stop it) is no failure either: the rows, the count line, exit status 0.
TEST_F(QueryTool, CacheCutByAFileSizeLimitIsNoError) {
  const std::vector<std::string> q = {"search", "--id", "KSEA"};
  std::vector<std::string> noCache = q;
  noCache.push_back("--no-cache");
  TempDir home;
  const ToolResult files = RunToolLimited(noCache, home.path(), RLIMIT_FSIZE, 64 << 10);
  ASSERT_EQ(files.status, 0) << files.err;
  const ToolResult r = RunToolLimited(q, home.path(), RLIMIT_FSIZE, 64 << 10);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, files.out);
  EXPECT_EQ(r.err, files.err);
  // Nothing cut short is left behind.
  const std::string folder = home / ".cache/quorvent/wexo_airports";
  EXPECT_TRUE(fs::exists(folder));
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(QueryTool, SearchJsonListingOfEveryAirport) {
  const SampleIndex fs22(5);
  const std::vector<uint32_t> expected = SearchAirports(fs22.index(), {}).rows;
  const ToolResult r = RunSample({"search", "--format", "json"});
  EXPECT_EQ(r.status, 0);
  ASSERT_GT(r.out.size(), 1000000u);
  std::vector<std::string> lines;
  for (size_t at = 0; at < r.out.size();) {
    const size_t end = r.out.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the last line ends in a line break";
    lines.push_back(r.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), expected.size() + 2);
  EXPECT_EQ(lines.front(), "[");
  EXPECT_EQ(lines.back(), "]");
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string& line = lines[i + 1];
    const std::string end = "\"entry\": " + std::to_string(expected[i]) + (i + 1 < expected.size() ? "}," : "}");
    ASSERT_EQ(line.rfind("  {\"name\": ", 0), 0u) << line;
    ASSERT_TRUE(line.size() > end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0)
        << "row " << i << ": " << line;
  }
}

TEST_F(QueryTool, SearchWithoutRows) {
  const std::string total = std::to_string(SampleIndex(5).AirportTotal());
  const std::vector<std::vector<std::string>> cases = {
      {"search", "--name", "zzzzzzzz"},
      {"search", "--country", "Japan", "--state", "Washington"},
      {"search", "--name", "Seattle-Tacoma", "--city", "Seattle"},  // the name has an en dash
  };
  for (const auto& args : cases) {
    const ToolResult r = RunSample(args);
    EXPECT_EQ(r.status, 3) << args[2];
    EXPECT_EQ(r.out, kHeading) << args[2];
    EXPECT_EQ(r.err, "(0 of " + total + " airports found)\n") << args[2];
  }
  const ToolResult json = RunSample({"search", "--name", "zzzzzzzz", "--format", "json"});
  EXPECT_EQ(json.status, 3);
  EXPECT_EQ(json.out, "[]\n");
  // A place the index does not know: no rows at all, and the nearest names.
  const ToolResult unknown = RunSample({"search", "--country", "Atlantis"});
  EXPECT_EQ(unknown.status, 3);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err.rfind("wexo_airports_query: no country 'Atlantis'; did you mean '", 0), 0u) << unknown.err;
}

// Names with quotes, commas and letters outside ASCII, and an empty city
// cell (ES-0114 has no city), in each format.
TEST_F(QueryTool, SearchOutputEscaping) {
  const SampleIndex fs22(5);
  auto e = [&](const char* ident) { return std::to_string(fs22.Entry(ident)); };
  struct Case {
    const char* ident;
    const char* format;
    std::string row;
  };
  const Case cases[] = {
      {"26AR", "csv",
       "\"Fly \"\"N\"\" K Airport\",26AR,Searcy,Arkansas,United States,North America," + e("26AR") + "\n"},
      {"26AR", "json",
       "  {\"name\": \"Fly \\\"N\\\" K Airport\", \"id\": \"26AR\", \"city\": \"Searcy\", \"state\": \"Arkansas\", "
       "\"country\": \"United States\", \"region\": \"North America\", \"entry\": " +
           e("26AR") + "}\n"},
      {"26AR", "tsv", "Fly \"N\" K Airport\t26AR\tSearcy\tArkansas\tUnited States\tNorth America\t" + e("26AR") + "\n"},
      {"0GA2", "csv",
       "\"Airnautique, Inc. Airport\",0GA2,Hartwell,Georgia,United States,North America," + e("0GA2") + "\n"},
      {"AR-0387", "csv",
       "Buenos Aires Airport,AR-0387,\"Pueblo Alsina, Baradero\",Buenos Aires Province,Argentina,South America," +
           e("AR-0387") + "\n"},
      {"ES-0114", "csv",
       "\"Aer\xC3\xB3"
       "dromo \"\"Puente de Genave\"\"\",ES-0114,,Andaluc\xC3\xAD"
       "a,Spain,Europe," +
           e("ES-0114") + "\n"},
      {"ES-0114", "json",
       "  {\"name\": \"Aer\xC3\xB3"
       "dromo \\\"Puente de Genave\\\"\", \"id\": \"ES-0114\", \"city\": \"\", "
       "\"state\": \"Andaluc\xC3\xAD"
       "a\", \"country\": \"Spain\", \"region\": \"Europe\", \"entry\": " +
           e("ES-0114") + "}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ident) + " " + c.format);
    const ToolResult r = RunSample({"search", "--id", c.ident, "--format", c.format});
    EXPECT_EQ(r.status, 0);
    const std::string f = c.format;
    const std::string expected =
        f == "json"
            ? "[\n" + c.row + "]\n"
            : (f == "csv" ? "Airport Name,ID,City,State/Prov.,Country/Region,Global,Entry\n" : kHeading) + c.row;
    EXPECT_EQ(r.out, expected);
  }
}

const std::string kSeattleHead =
    "Seattle\xE2\x80\x93Tacoma International Airport (KSEA)\n"
    "\n"
    "Latitude:  N47:26:52.59\n"
    "Longitude: W122:18:36.99\n"
    "Elevation: 433.07 feet (132.00 meters)\n"
    "\n"
    "ATIS Frequency:    118.000\n"
    "Clearance Delivery:    128.000\n"
    "CTAF Frequency:    ***\n"
    "Ground Frequency:    121.700\n"
    "Tower Frequency:    119.900\n"
    "Departure Frequency:    ***\n"
    "Approach Frequency:    119.200\n"
    "Approach Frequency:    120.100\n"
    "Center Frequency:    ***\n"
    "FSS Frequency:    ***\n"
    "MULTICOM Frequency:    ***\n"
    "UNICOM Frequency:    122.950\n"
    "AWOS Frequency:    ***\n"
    "\n"
    "Runway     Length  Surface      ILS ID    ILS Freq.  ILS Hdg.\n"
    "16L         11901  Cement       ISNQ      110.300    180\n"
    "34R         11901  Cement       ISEA      110.300    360\n"
    "16C          9427  Cement       ISZI      111.700    180\n"
    "34C          9427  Cement       ITUC      111.700    360\n"
    "16R          8501  Cement       ICJL      110.750    180\n"
    "34L          8501  Cement       IBEJ      110.750    360\n"
    "\n"
    "Gates/Parking Areas:\n"
    "PARKING 0 -- RAMP GA\n";

TEST_F(QueryTool, ReportByIdentifierAndByEntry) {
  const uint32_t entry = SampleIndex(5).Entry("KSEA");
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", entry);
  const ToolResult byId = RunSample({"report", "--id", "ksea"});
  EXPECT_EQ(byId.status, 0);
  EXPECT_EQ(byId.err, "");
  EXPECT_EQ(byId.out.substr(0, kSeattleHead.size()), kSeattleHead);
  const std::string tail = "\nTaxiways:\nA\nB\nC\nD\nE\nF\nH\nJ\nK\nL\nM\nN\nP\nQ\nR\nS\nT\nZ\n";
  ASSERT_GT(byId.out.size(), tail.size());
  EXPECT_EQ(byId.out.substr(byId.out.size() - tail.size()), tail);
  EXPECT_EQ(byId.out.find('\r'), std::string::npos);

  for (const std::string& offset : {std::to_string(entry), std::string(hex)}) {
    const ToolResult r = RunSample({"report", "--entry", offset});
    EXPECT_EQ(r.status, 0) << offset;
    EXPECT_EQ(r.out, byId.out) << offset;
  }
  const ToolResult crlf = RunSample({"report", "--crlf", "--entry", hex});
  EXPECT_EQ(crlf.status, 0);
  EXPECT_EQ(crlf.out, Crlf(byId.out));

  // Another simulator's report of the same airport is the same text.
  const ToolResult fs24 = RunSample({"--sim", "6", "report", "--id", "KSEA"});
  EXPECT_EQ(fs24.out, byId.out);
}

// A simulator in a folder with an accent, an area folder with one and a
// scenery file with one, as Wine keeps them: names in UTF-8 on disk, the
// registry value in Unicode, Scenery.cfg and the catalogue in Windows-1252.
TEST_F(QueryTool, AccentedFoldersAndFilesEndToEnd) {
  TempDir dir;
  const std::string folder = "C:\\Program Files\\Microsoft Games\\FS2002 \u00dcber\\";  // UTF-8 here
  const std::string prefix = dir / "prefix";
  formats::WriteWinePrefix(prefix, {{kFs8Key, {formats::StringValue("EXE PATH", folder)}}});
  const std::string sim = prefix + "/" + kGames + "/FS2002 \u00dcber";
  fs::create_directories(prefix + "/" + kGames);
  fs::copy(kSample + "/" + kGames + "/FS2002", sim, fs::copy_options::recursive);
  // The area NAme becomes N\xC4me, its folder on disk n\u00c4me; the scenery file
  // AP_US_WA becomes AP_US_W\xC4, on disk ap_us_w\u00e4.bgl.
  auto replaceAll = [](std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
      text.replace(at, from.size(), to);
    return text;
  };
  formats::WriteFileText(sim + "/Scenery.cfg",
                         replaceAll(ReadFile(sim + "/Scenery.cfg"), "Scenery\\NAme", "Scenery\\N\xC4me"));
  fs::rename(sim + "/Scenery/name", sim + "/Scenery/n\u00c4me");
  const std::string catalogue = sim + "/Scenery/n\u00c4me/Scenery.dat";
  std::string bytes = replaceAll(ReadFile(catalogue), "Scenery\\NAme\\", "Scenery\\N\xC4me\\");
  bytes = replaceAll(bytes, "\\AP_US_WA", "\\AP_US_W\xC4");
  formats::WriteFileBytes(catalogue, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  fs::rename(sim + "/Scenery/n\u00c4me/scenery/ap_us_wa.bgl", sim + "/Scenery/n\u00c4me/scenery/ap_us_w\u00e4.bgl");

  const ToolResult sims = RunTool({"sims"}, prefix, config.path());
  EXPECT_EQ(sims.status, 0);
  EXPECT_EQ(sims.out, "5\tFS22\tFlight Simulator 2002\t" + folder + "\n");
  const ToolResult search = RunTool({"search", "--id", "KSEA"}, prefix, config.path());
  EXPECT_EQ(search.status, 0) << search.err;
  EXPECT_EQ(search.out, kHeading + SampleIndex(5).Row("KSEA"));
  const ToolResult report = RunTool({"report", "--id", "KSEA"}, prefix, config.path());
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.out, RunSample({"report", "--id", "KSEA"}).out);
  const ToolResult properties = RunTool({"properties", "--id", "KSEA"}, prefix, config.path());
  EXPECT_EQ(properties.status, 0);
  EXPECT_NE(properties.out.find("File name: AP_US_W\u00c4.bgl\n"), std::string::npos) << properties.out;
  EXPECT_NE(properties.out.find("Full path: " + folder + "Scenery\\N\u00c4me\\Scenery\\AP_US_W\u00c4.bgl\n"),
            std::string::npos)
      << properties.out;
}

// A folder whose name Windows-1252 cannot hold reads back with '?' for the
// characters lost: the program names it and opens nothing under it.
TEST_F(QueryTool, FolderNameTheCodePageCannotHold) {
  TempDir dir;
  const std::string prefix = dir / "prefix";
  formats::WriteWinePrefix(prefix, {{kFs8Key, {formats::StringValue("EXE PATH", "C:\\\u0141\u00f3d\u017a\\")}}});
  fs::create_directories(prefix + "/drive_c/\u0141\u00f3d\u017a");
  const std::string shown = Utf8(
      "C:\\?\xF3"
      "d?\\");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"search"}, std::vector<std::string>{"report", "--id", "KSEA"}}) {
    const ToolResult r = RunTool(args, prefix, config.path());
    EXPECT_EQ(r.status, 4) << args[0];
    EXPECT_EQ(r.err, "ERROR:7B Cannot open the simulator folder(" + shown +
                         ").\n\nThe filename, directory name, or volume label syntax is incorrect.\n"
                         "The folder's name holds characters that Windows-1252 cannot hold.\n")
        << args[0];
  }
}

TEST_F(QueryTool, ReportOfAnAirportWithoutRunways) {
  const ToolResult r = RunSample({"report", "--id", "00AA"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Aero B Ranch Airport (00AA)\n\n"
            "Latitude:  N38:42:14.48\nLongitude: W101:28:26.08\nElevation: 3435.00 feet (1047.00 meters)\n\n"
            "ATIS Frequency:    ***\nClearance Delivery:    ***\nCTAF Frequency:    ***\nGround Frequency:    ***\n"
            "Tower Frequency:    ***\nDeparture Frequency:    ***\nApproach Frequency:    ***\n"
            "Center Frequency:    ***\nFSS Frequency:    ***\nMULTICOM Frequency:    ***\n"
            "UNICOM Frequency:    ***\nAWOS Frequency:    ***\n\n"
            "Runway     Length  Surface      ILS ID    ILS Freq.  ILS Hdg.\n\n\n");
}

// An airport named with 295 characters, with a nameLength of 0x7FFFFFFF,
// added to a copy of the sample: its rows, from the files and from the
// cache, and its report heading show the name cut at 259 characters.
TEST_F(QueryTool, ANameLongerThanACellIsCutInRowsAndReport) {
  const uint32_t ksea = SampleIndex(5).Entry("KSEA");
  TempDir dir;
  const std::string prefix = CopyOfFs2002(dir);
  const std::string folder = prefix + "/" + kGames + "/FS2002";
  std::string index = ReadFile(folder + "/INDEX_FILE"), str = ReadFile(folder + "/STR_INDEX");
  auto u32At = [](const std::string& b, size_t at) { return ReadU32(reinterpret_cast<const uint8_t*>(b.data()) + at); };
  // 'Longacres Field ' then 'a' to 'z' over and over: character 259 is 'i'.
  std::string name = "Longacres Field ";
  while (name.size() < 295) name += char('a' + (name.size() - 16) % 26);
  const std::string shown = name.substr(0, 259);
  ASSERT_EQ(shown.substr(255), "fghi");

  // The new entry under KSEA's city, sharing its identifier entry, with a
  // copy of its file reference after the name.
  const uint32_t entry = uint32_t(index.size());
  const uint64_t ref = uint64_t(ksea) + u32At(index, ksea + 16);
  formats::ByteBuffer e;
  e.u32(u32At(index, ksea));
  e.u32(u32At(index, ksea + 4));
  e.u32(0);
  e.u32(0);
  e.u32(uint32_t(32 + name.size() + 1));
  e.u32(0);
  e.u32(0x7FFFFFFFu);
  e.u32(0);
  e.raw(name);
  e.u8(0);
  e.raw(index.substr(ref, 20));
  const std::vector<uint8_t> added = e.take();
  index.append(added.begin(), added.end());
  // Listed last in the airport table.
  const uint32_t tableEnd = u32At(str, 20);
  formats::ByteBuffer element;
  element.u32(entry);
  const std::vector<uint8_t> four = element.take();
  str.insert(tableEnd, std::string(four.begin(), four.end()));
  formats::ByteBuffer header;
  header.u32(tableEnd + 4);
  const std::vector<uint8_t> end = header.take();
  str.replace(20, 4, std::string(end.begin(), end.end()));
  formats::WriteFileText(folder + "/INDEX_FILE", index);
  formats::WriteFileText(folder + "/STR_INDEX", str);

  const std::string row = Utf8(shown.c_str()) + "\tKSEA\tSeattle\tWashington\tUnited States\tNorth America\t" +
                          std::to_string(entry) + "\n";
  for (const char* from : {"the files", "the cache"}) {
    SCOPED_TRACE(from);
    const ToolResult r = RunTool({"search", "--name", "longacres field"}, prefix, config.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kHeading + row);
  }
  const ToolResult byName = RunTool({"search", "--name", shown}, prefix, config.path());
  EXPECT_EQ(byName.out, kHeading + row);

  const ToolResult report = RunTool({"report", "--entry", std::to_string(entry)}, prefix, config.path());
  EXPECT_EQ(report.status, 0) << report.err;
  const std::string seattleTail = kSeattleHead.substr(kSeattleHead.find('\n'));
  EXPECT_EQ(report.out.substr(0, shown.size() + 7 + seattleTail.size()), shown + " (KSEA)" + seattleTail);
}

TEST_F(QueryTool, PropertiesLines) {
  SampleIndex fs22(5);
  const AirportFileRef ref = fs22.Ref("KSEA");
  const std::string name = fs22.SceneryName("KSEA");
  ASSERT_EQ(name, "Scenery\\NAme\\Scenery\\AP_US_WA");
  char offset[64];
  std::snprintf(offset, sizeof offset, "%08X, %d decimal", ref.airportOffset, int32_t(ref.airportOffset));
  const std::string expected = "File name: AP_US_WA.bgl\nFile guid: " + GuidText(ref, "{", "}") +
                               "\nAirport offset: " + offset + "\nFull path: " + kFs8Folder + name + ".bgl\n";
  const ToolResult r = RunSample({"properties", "--id", "KSEA"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
}

TEST_F(QueryTool, DeletedSceneryFile) {
  TempDir dir;
  const std::string prefix = CopyOfFs2002(dir);
  ASSERT_TRUE(fs::remove(prefix + "/" + kGames + "/FS2002/Scenery/name/scenery/ap_us_wa.bgl"));
  const std::string path = kFs8Folder + "Scenery\\NAme\\Scenery\\AP_US_WA.bgl";

  const ToolResult report = RunTool({"report", "--id", "KSEA"}, prefix, config.path());
  EXPECT_EQ(report.status, 4);
  EXPECT_EQ(report.out, "");
  EXPECT_EQ(report.err, "ERROR:2 Cannot open file(" + path + ").\n\nThe system cannot find the file specified.\n");
  // The properties open no file; another file's airports are untouched.
  const ToolResult properties = RunTool({"properties", "--id", "KSEA"}, prefix, config.path());
  EXPECT_EQ(properties.status, 0);
  EXPECT_NE(properties.out.find("Full path: " + path + "\n"), std::string::npos);
  const ToolResult other = RunTool({"report", "--id", "CYVR"}, prefix, config.path());
  EXPECT_EQ(other.status, 0);
  EXPECT_EQ(other.out.rfind("Vancouver International Airport (CYVR)\n\n", 0), 0u) << other.out.substr(0, 80);
}

TEST_F(QueryTool, SceneryFileNameUnknown) {
  const AirportFileRef ref = SampleIndex(5).Ref("KSEA");
  const std::string guidMessage = "ERROR:2 Cannot get file name for " + GuidText(ref, "GUID<", ">.") +
                                  "\n\nThe system cannot find the file specified.\n";
  struct Case {
    const char* what;
    const char* remove;  // inside the FS2002 folder
    std::string libraryLine;
  };
  const Case cases[] = {
      {"the area's catalogue is gone", "Scenery/name/Scenery.dat", ""},
      {"the library configuration is gone", "Scenery.cfg", "ERROR:2 Cannot find afd files.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string prefix = CopyOfFs2002(dir);
    ASSERT_TRUE(fs::remove(prefix + "/" + kGames + "/FS2002/" + c.remove));
    const ToolResult report = RunTool({"report", "--id", "KSEA"}, prefix, config.path());
    EXPECT_EQ(report.status, 3);
    EXPECT_EQ(report.out, "");
    EXPECT_EQ(report.err, c.libraryLine + guidMessage);
    const ToolResult properties = RunTool({"properties", "--id", "KSEA"}, prefix, config.path());
    EXPECT_EQ(properties.status, 0);
    char offset[64];
    std::snprintf(offset, sizeof offset, "%08X, %d decimal", ref.airportOffset, int32_t(ref.airportOffset));
    EXPECT_EQ(properties.out, "File name: ERROR.bgl\nFile guid: " + GuidText(ref, "{", "}") +
                                  "\nAirport offset: " + offset + "\nFull path: " + kFs8Folder + "ERROR.bgl\n");
    EXPECT_EQ(properties.err, c.libraryLine);
  }
}

// Every way INDEX_FILE or STR_INDEX cannot be opened or read gives the
// Windows text and then, as for the registry file, a line naming the host
// path and the cause; a pair that fails its checks names the folder and the
// file with one backslash between them.
TEST_F(QueryTool, IndexFilesThatCannotBeRead) {
  struct Case {
    const char* what;
    const char* file;
    std::function<void(const std::string& path)> spoil;
    std::string windowsText;
    std::string cause;  // after "<host path>: "; empty: no host path line
  };
  const std::string noFile = "The system cannot find the file specified.\n";
  const std::string denied = "Access is denied.\n";
  const std::string invalid = "The data is invalid.\n";
  std::vector<Case> cases = {
      {"STR_INDEX missing", "STR_INDEX", [](const std::string& p) { fs::remove(p); },
       "ERROR:2 Cannot open STR_INDEX.\n\n" + noFile, "the file does not exist"},
      {"INDEX_FILE missing", "INDEX_FILE", [](const std::string& p) { fs::remove(p); },
       "ERROR:2 Cannot open INDEX_FILE.\n\n" + noFile, "the file does not exist"},
      {"INDEX_FILE a folder", "INDEX_FILE",
       [](const std::string& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       "ERROR:5 Cannot open INDEX_FILE.\n\n" + denied, "a folder, not a file"},
      {"STR_INDEX a named pipe", "STR_INDEX",
       [](const std::string& p) {
         fs::remove(p);
         ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
       },
       "ERROR:32 Cannot open STR_INDEX.\n\n", "a named pipe, not a regular file"},
      {"INDEX_FILE empty", "INDEX_FILE", [](const std::string& p) { fs::resize_file(p, 0); },
       "ERROR:3EE Cannot open INDEX_FILE.\n\n", "the file is empty"},
      {"INDEX_FILE cut short", "INDEX_FILE", [](const std::string& p) { fs::resize_file(p, 100); },
       "ERROR:D Cannot open INDEX_FILE.\n\n" + invalid + "\n" + kFs8Folder + "INDEX_FILE at offset ", ""},
  };
  // Permissions keep nothing from the superuser.
  if (geteuid() != 0)
    cases.push_back({"STR_INDEX unreadable", "STR_INDEX",
                     [](const std::string& p) { fs::permissions(p, fs::perms::none); },
                     "ERROR:5 Cannot open STR_INDEX.\n\n" + denied, "access is denied"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string prefix = CopyOfFs2002(dir);
    const std::string file = prefix + "/" + kGames + "/FS2002/" + c.file;
    c.spoil(file);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"search"}, std::vector<std::string>{"report", "--id", "KSEA"}}) {
      const ToolResult r = RunTool(args, prefix, config.path());
      EXPECT_EQ(r.status, 4) << args[0];
      EXPECT_EQ(r.out, "") << args[0];
      if (c.cause.empty()) {
        EXPECT_EQ(r.err.substr(0, c.windowsText.size()), c.windowsText) << args[0] << ": " << r.err;
      } else {
        // The Windows text of codes without one is left to the system's
        // table; the lines around it are the program's.
        EXPECT_EQ(r.err.substr(0, c.windowsText.size()), c.windowsText) << args[0] << ": " << r.err;
        // The path the file was opened by: drive C: through the prefix.
        const std::string hostLine =
            prefix + "/dosdevices/c:/Program Files/Microsoft Games/FS2002/" + c.file + ": " + c.cause + "\n";
        ASSERT_GE(r.err.size(), hostLine.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - hostLine.size()), hostLine) << args[0] << ": " << r.err;
      }
      EXPECT_EQ(r.err.find("\\\\"), std::string::npos) << r.err;
    }
  }
}

// What the rows and the report print can drive no terminal: control bytes
// in a name (C0, DEL, and the bytes the code page leaves undefined, which
// would come out as C1 controls) are each printed as U+FFFD, in every format
// a terminal shows; JSON escapes them.
TEST_F(QueryTool, ControlBytesNeverReachTheTerminal) {
  TempDir dir;
  const std::string prefix = CopyOfFs2002(dir);
  const std::string indexPath = prefix + "/" + kGames + "/FS2002/INDEX_FILE";
  const std::string original = ReadFile(indexPath);
  const std::string seattle = "Seattle\x96Tacoma International Airport";
  const size_t at = original.find(seattle);
  ASSERT_NE(at, std::string::npos);
  // No byte a terminal takes as a control: C0 but the format's own
  // separators and line ends, DEL, and C1 (0xC2 0x80 to 0xC2 0x9F in UTF-8).
  auto controlIn = [](const std::string& text, const std::string& allowed) -> std::string {
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if ((c < 0x20 && allowed.find(char(c)) == std::string::npos) || c == 0x7F)
        return "byte " + std::to_string(c) + " at " + std::to_string(i);
      if (c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80)
        return "C1 control at " + std::to_string(i);
    }
    return {};
  };
  const char kReplacement[] = "\xEF\xBF\xBD";
  struct Format {
    std::vector<std::string> args;
    const char* allowed;
  };
  const Format formats[] = {
      {{"search", "--id", "KSEA"}, "\t\n"},
      {{"search", "--id", "KSEA", "--format", "csv"}, "\n"},
      {{"report", "--id", "KSEA"}, "\n"},
      {{"report", "--id", "KSEA", "--crlf"}, "\r\n"},
  };
  for (const char control : {'\x1B', '\x07', '\x7F', '\x81', '\x9D'}) {
    std::string patched = original;
    patched[at + 7] = control;  // in place of the dash
    std::ofstream(indexPath, std::ios::binary | std::ios::trunc) << patched;
    for (const Format& f : formats) {
      SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(control)) + " in " + f.args[0] + " " +
                   f.args.back());
      const ToolResult r = RunTool(f.args, prefix, config.path());
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(controlIn(r.out, f.allowed), "");
      EXPECT_NE(r.out.find(std::string("Seattle") + kReplacement + "Tacoma"), std::string::npos) << r.out;
    }
    const ToolResult json = RunTool({"search", "--id", "KSEA", "--format", "json"}, prefix, config.path());
    EXPECT_EQ(controlIn(json.out, "\n"), "");
    char escape[16];
    const unsigned char code = static_cast<unsigned char>(control);
    // The undefined bytes are their own code points, as C1 controls.
    std::snprintf(escape, sizeof escape, "Seattle\\u%04x", unsigned(code));
    EXPECT_NE(json.out.find(escape), std::string::npos) << json.out;
  }
}

TEST_F(QueryTool, AirportNotFound) {
  const SampleIndex fs22(5);
  const uint32_t region = TableElement(RegionTable(fs22.index().strIndex.get()), 0);
  char regionLine[128];
  std::snprintf(regionLine, sizeof regionLine,
                "wexo_airports_query: no airport entry at INDEX_FILE offset %u (0x%08X).\n", region, region);
  const uint32_t ksea = fs22.Entry("KSEA");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"report", "--id", "XXXX"}, "wexo_airports_query: no airport has the identifier 'XXXX'.\n"},
      {{"properties", "--id", "KSE"}, "wexo_airports_query: no airport has the identifier 'KSE'.\n"},
      {{"report", "--entry", std::to_string(region)}, regionLine},
      {{"report", "--entry", std::to_string(ksea + 4)},
       "wexo_airports_query: no airport entry at INDEX_FILE offset " + std::to_string(ksea + 4) + " (0x" +
           [&] {
             char h[16];
             std::snprintf(h, sizeof h, "%08X", ksea + 4);
             return std::string(h);
           }() +
           ").\n"},
      {{"properties", "--entry", "0xFFFFFFFF"},
       "wexo_airports_query: no airport entry at INDEX_FILE offset 4294967295 (0xFFFFFFFF).\n"},
      {{"--sim", "CFS2", "report", "--id", "KSEA"}, "wexo_airports_query: no airport has the identifier 'KSEA'.\n"},
  };
  for (const Case& c : cases) {
    const ToolResult r = RunSample(c.args);
    EXPECT_EQ(r.status, 3) << c.args.back();
    EXPECT_EQ(r.out, "") << c.args.back();
    EXPECT_EQ(r.err, c.err) << c.args.back();
  }
}

// Usage errors are found before anything is read: a prefix without
// simulators gives them all the same.
TEST_F(QueryTool, UsageErrors) {
  TempDir dir;
  const std::string empty = PrefixWith(dir, {});
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  const Case cases[] = {
      {{}, "no command given"},
      {{"find"}, "unknown command 'find'"},
      {{"search", "--bogus"}, "unknown option '--bogus'"},
      {{"search", "-x"}, "unexpected argument '-x'"},
      {{"search", "extra"}, "unexpected argument 'extra'"},
      {{"search", "--format", "xml"}, "--format takes tsv, csv, json or geojson, not 'xml'"},
      {{"places", "--format", "geojson"}, "places --format takes tsv, csv or json, not 'geojson'"},
      {{"search", "--sort", "city"}, "--sort takes name, id or distance, not 'city'"},
      {{"search", "--name"}, "option --name needs a value"},
      {{"search", "--descending=yes"}, "option --descending takes no value"},
      {{"search", "--crlf"}, "search takes no option --crlf"},
      {{"search", "--entry", "12"}, "search takes no option --entry"},
      {{"report"}, "report takes either --id IDENT or --entry OFFSET"},
      {{"properties", "--id", "KSEA", "--entry", "12"}, "properties takes either --id IDENT or --entry OFFSET"},
      {{"report", "--id", ""}, "--id needs an identifier"},
      {{"report", "--entry", "0x"}, "--entry takes an INDEX_FILE offset in decimal or 0x-hexadecimal, not '0x'"},
      {{"report", "--entry", "-5"}, "--entry takes an INDEX_FILE offset in decimal or 0x-hexadecimal, not '-5'"},
      {{"report", "--entry", "12k"}, "--entry takes an INDEX_FILE offset in decimal or 0x-hexadecimal, not '12k'"},
      {{"report", "--entry", "4294967296"},
       "--entry takes an INDEX_FILE offset in decimal or 0x-hexadecimal, not '4294967296'"},
      {{"properties", "--crlf", "--id", "KSEA"}, "properties takes no option --crlf"},
      {{"--sim", "FS99", "search"}, "--sim takes a row or a short name (CFS2, FS22, FS24), not 'FS99'"},
      {{"--sim", "7", "search"}, "--sim takes a row or a short name (CFS2, FS22, FS24), not '7'"},
      {{"sims", "--sim", "4"}, "sims takes no option --sim"},
      {{"sims", "--name", "x"}, "sims takes no option --name"},
      {{"--sim", "5", "start-sim"}, "start-sim takes no option --sim"},
      {{"start-sim", "--format", "csv"}, "start-sim takes no option --format"},
      {{"report", "--id", "KSEA", "--id", "KBFI"}, "report takes one --id"},
      {{"places", "--level", "airport"}, "--level takes region, country, state or city, not 'airport'"},
      {{"places", "--level", "country", "--state", "x"}, "places --level country takes no --state: it lies below"},
      {{"places", "--city", "x"}, "places --level region takes no --city: it lies below"},
      {{"places", "--name", "x"}, "places takes no option --name"},
      {{"search", "--level", "city"}, "search takes no option --level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    for (const std::string& prefix : {kSample, empty}) {
      const ToolResult r = RunTool(c.args, prefix, config.path());
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "wexo_airports_query: " + c.problem + "\n" + kTryHelp);
    }
  }
}

TEST_F(QueryTool, Help) {
  for (const char* flag : {"--help", "-h"}) {
    const ToolResult r = RunSample({flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage: wexo_airports_query [--prefix DIR] [--sim ROW|NAME] COMMAND [OPTIONS]\n", 0), 0u);
    for (const char* part :
         {"\n  prefixes [--format tsv|csv|json]\n", "\n  sims [--all]\n", "\n  --prefix DIR", "\n  start-sim\n",
          "\n  search [--name PREFIX] [--id PREFIX]", "\n  report (--id IDENT | --entry OFFSET) [--crlf]\n",
          "\n  properties (--id IDENT | --entry OFFSET)\n", "\n  --sim ROW|NAME", "Exit status:"})
      EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
  // Help wins over everything else on the line, even a prefix without simulators.
  TempDir dir;
  const ToolResult r = RunTool({"report", "--help"}, PrefixWith(dir, {}), config.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u);
  EXPECT_NE(RunSample({"--help"}).out.find("\n  --version "), std::string::npos);
}

TEST_F(QueryTool, Version) {
  // The name and the version the package and the about box carry, also with
  // a command beside it and without any simulator.
  TempDir dir;
  const std::string empty = PrefixWith(dir, {});
  const std::vector<std::vector<std::string>> lines = {{"--version"}, {"search", "--version"}, {"--version", "sims"}};
  for (const auto& args : lines) {
    const ToolResult r = RunTool(args, empty, config.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Wexo Airports 1.0.0\n");
    EXPECT_EQ(r.err, "");
  }
  const ToolResult withValue = RunTool({"--version=1"}, empty, config.path());
  EXPECT_EQ(withValue.status, 2);
  EXPECT_EQ(withValue.err, "wexo_airports_query: option --version takes no value\n" + kTryHelp);
}

// ---------------------------------------------------------------------------
// Search by facts and place: the rows agree with the core's facts search over
// the same files, the distance cells with the core's placement.

class QueryToolFacts : public QueryTool {
 protected:
  // The facts of the sample's Flight Simulator 2002, read through the core.
  struct Fs2002Facts {
    Fs2002Facts() : fs22(5) {
      const WinePrefix prefix(kSample);
      SimTable sims;
      DetectSupportedSims(sims, prefix);
      SceneryCatalogue catalogue;
      EXPECT_EQ(LoadSceneryLibrary(prefix, sims, 5, catalogue), 1);
      table = ReadAirportFacts(PlanFactsRead(fs22.index(), catalogue, prefix, *SimPath(sims, 5)));
    }
    SampleIndex fs22;
    AirportFactsTable table;
  };

  static std::string Cells(const SampleIndex& s, const AirportFactsTable& t, uint32_t a, const GeoPoint& near) {
    std::string row = s.RowAt(a);
    row.pop_back();
    const std::optional<Placement> p = PlaceFrom(near, t.ForEntry(a));
    char place[48] = "\t\t";
    if (p) std::snprintf(place, sizeof place, "\t%.1f\t%d", p->distanceNm, p->bearingDeg);
    return row + place + "\n";
  }
};

TEST_F(QueryToolFacts, OptionsAgreeWithTheCoreFactsSearch) {
  const Fs2002Facts f;
  const AirportFacts* sea = f.table.ForEntry(f.fs22.Entry("KSEA"));
  ASSERT_TRUE(sea && sea->hasPosition());
  const GeoPoint ksea{sea->latDeg, sea->lonDeg};
  const std::string total = std::to_string(f.fs22.AirportTotal());
  struct Case {
    const char* what;
    std::vector<std::string> args;
    FactsQuery query;
  };
  auto q = [](auto set) {
    FactsQuery x;
    set(x);
    return x;
  };
  const Case cases[] = {
      {"hard 6000 ft ILS within 60 nm of KSEA",
       {"search", "--near", "ksea", "--radius", "60", "--min-runway", "6000", "--surface", "hard", "--ils"},
       q([&](FactsQuery& x) {
         x.facts.near = ksea;
         x.facts.radiusNm = 60;
         x.facts.minRunway = 6000;
         x.facts.surface = kSurfaceHard;
         x.facts.ils = true;
       })},
      {"within 25 nm", {"search", "--near", "KSEA", "--radius", "25"}, q([&](FactsQuery& x) {
         x.facts.near = ksea;
         x.facts.radiusNm = 25;
       })},
      {"water in Washington", {"search", "--surface", "water", "--state", "washington"}, q([](FactsQuery& x) {
         x.facts.surface = kSurfaceWater;
       })},
      {"soft runways named Lake", {"search", "--surface", "soft", "--name", "lake"}, q([](FactsQuery& x) {
         x.facts.surface = kSurfaceSoft;
         x.base.name = "lake";
       })},
      {"long runways", {"search", "--min-runway", "13000"}, q([](FactsQuery& x) { x.facts.minRunway = 13000; })},
      {"ILS, K identifiers", {"search", "--ils", "--id", "KS"}, q([](FactsQuery& x) {
         x.facts.ils = true;
         x.base.id = "KS";
       })},
      {"tower and atis", {"search", "--service", "tower", "--service=ATIS", "--id", "KB"}, q([](FactsQuery& x) {
         x.facts.services = ServiceBit(FrequencyService::kTower) | ServiceBit(FrequencyService::kAtis);
         x.base.id = "KB";
       })},
      {"words", {"search", "--words", "--name", "heathrow"}, q([](FactsQuery& x) {
         x.words = true;
         x.base.name = "heathrow";
       })},
      {"words in any order", {"search", "--words", "--name", "int san"}, q([](FactsQuery& x) {
         x.words = true;
         x.base.name = "int san";
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AirportSearchResult expected = SearchAirportsWithFacts(f.fs22.index(), &f.table, c.query);
    // The region filters of the tool apply to the rows afterwards, by name.
    if (c.what == std::string("water in Washington")) {
      std::vector<uint32_t> kept;
      for (uint32_t a : expected.rows)
        if (std::string(ReadAirportRow(f.fs22.index(), a).state) == "Washington") kept.push_back(a);
      expected.rows = kept;
    }
    ASSERT_FALSE(expected.rows.empty());
    ASSERT_LT(expected.rows.size(), size_t(f.fs22.AirportTotal()));
    const ToolResult r = RunSample(c.args);
    const bool placed = c.query.facts.near.has_value();
    // With a centre the tool lists the nearest first.
    if (placed) SortRowsByDistance(expected.rows, f.table, ksea, true);
    std::string out =
        placed ? "Airport Name\tID\tCity\tState/Prov.\tCountry/Region\tGlobal\tEntry\tDistance (nm)\tBearing\n"
               : kHeading;
    for (uint32_t a : expected.rows) out += placed ? Cells(f.fs22, f.table, a, ksea) : f.fs22.RowAt(a);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, AirportCountText(int32_t(expected.rows.size()), f.fs22.AirportTotal()) + "\n");
  }
}

// The Seattle question, its answer written by hand from the airports' real
// positions: a hard runway of 6,000 ft or more with an ILS within 60 nm of
// KSEA, nearest first, distance in nm and initial bearing in degrees.
TEST_F(QueryToolFacts, TheSeattleQuestionNearestFirst) {
  const ToolResult r =
      RunSample({"search", "--near", "KSEA", "--radius", "60", "--min-runway", "6000", "--surface", "hard", "--ils"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> got;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 9u) << line;
    got.push_back(cells[1] + " " + cells[7] + " " + cells[8]);
  }
  const std::vector<std::string> expected = {"KSEA 0.0 0",    "KBFI 4.8 5",  "KTCM 19.8 200",
                                             "KGRF 24.7 207", "KPAE 27.5 2", "KNUW 56.0 346"};
  EXPECT_EQ(got, expected);
}

TEST_F(QueryToolFacts, NearestFirstFromAPoint) {
  const Fs2002Facts f;
  const GeoPoint point{47.449, -122.309};
  const ToolResult r = RunSample({"search", "--near", "47.449,-122.309", "--radius", "30", "--sort", "distance"});
  ASSERT_EQ(r.status, 0);
  FactsQuery query;
  query.facts.near = point;
  query.facts.radiusNm = 30;
  std::vector<uint32_t> rows = SearchAirportsWithFacts(f.fs22.index(), &f.table, query).rows;
  ASSERT_GT(rows.size(), 2u);
  SortRowsByDistance(rows, f.table, point, true);
  std::string out = "Airport Name\tID\tCity\tState/Prov.\tCountry/Region\tGlobal\tEntry\tDistance (nm)\tBearing\n";
  for (uint32_t a : rows) out += Cells(f.fs22, f.table, a, point);
  EXPECT_EQ(r.out, out);
  // A centre alone orders them so, as the window does; another order asked
  // for wins.
  EXPECT_EQ(RunSample({"search", "--near", "47.449,-122.309", "--radius", "30"}).out, out);
  const std::string byName = RunSample({"search", "--near", "47.449,-122.309", "--radius", "30", "--sort", "name"}).out;
  EXPECT_NE(byName, out);
  EXPECT_EQ(byName.size(), out.size());
  // Nearest first: the distances never fall and stay within the radius.
  double last = -1;
  size_t at = r.out.find('\n') + 1;
  while (at < r.out.size()) {
    const size_t end = r.out.find('\n', at);
    const std::string line = r.out.substr(at, end - at);
    const size_t bearingTab = line.rfind('\t');
    const double nm = std::stod(line.substr(line.rfind('\t', bearingTab - 1) + 1));
    EXPECT_GE(nm, last);
    EXPECT_LE(nm, 30.0);
    last = nm;
    at = end + 1;
  }
  const ToolResult down =
      RunSample({"search", "--near", "47.449,-122.309", "--radius", "30", "--sort", "distance", "--descending"});
  std::reverse(rows.begin(), rows.end());
  std::string reversed = out.substr(0, out.find('\n') + 1);
  for (uint32_t a : rows) reversed += Cells(f.fs22, f.table, a, point);
  EXPECT_EQ(down.out, reversed);
  EXPECT_EQ(RunSample({"search", "--near", "47.449,-122.309", "--radius", "30", "--descending"}).out, reversed);
}

// Length, surface and ILS are asked of one runway. UNCC has a hard runway
// of 5,494 ft and a grass one of 8,174 ft; PANA a gravel strip of 2,151 ft
// and a water lane of 10,007 ft; KSEA long hard runways with ILS.
TEST_F(QueryToolFacts, OneRunwayMeetsEveryRunwayCriterion) {
  struct Case {
    std::vector<std::string> filters;
    const char* near;
    bool kept;
  };
  const Case cases[] = {
      {{"--min-runway", "8000", "--surface", "hard"}, "UNCC", false},
      {{"--min-runway", "8000", "--surface", "soft"}, "UNCC", true},
      {{"--min-runway", "5000", "--surface", "hard"}, "UNCC", true},
      {{"--min-runway", "8000", "--surface", "soft"}, "PANA", false},
      {{"--min-runway", "10000", "--surface", "water"}, "PANA", true},
      {{"--min-runway", "2000", "--surface", "soft"}, "PANA", true},
      {{"--min-runway", "8000"}, "PANA", true},
      {{"--min-runway", "6000", "--surface", "hard", "--ils"}, "KSEA", true},
      {{"--surface", "soft", "--ils"}, "KSEA", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"search", "--near", c.near, "--radius", "0.5"};
    args.insert(args.end(), c.filters.begin(), c.filters.end());
    const ToolResult r = RunSample(args);
    SCOPED_TRACE(std::string(c.near) + " " + ::testing::PrintToString(c.filters));
    EXPECT_EQ(r.status, c.kept ? 0 : 3);
    EXPECT_EQ(r.out.find(std::string("\t") + c.near + "\t") != std::string::npos, c.kept) << r.out;
  }
}

TEST_F(QueryToolFacts, JsonAndCsvCarryTheDistance) {
  const ToolResult json = RunSample({"search", "--near", "KSEA", "--id", "KSEA", "--format", "json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"distance_nm\": 0.0, \"bearing\": 0}"), std::string::npos) << json.out;
  const ToolResult csv = RunSample({"search", "--near", "KSEA", "--id", "KSEA", "--format", "csv"});
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
            "Airport Name,ID,City,State/Prov.,Country/Region,Global,Entry,Distance (nm),Bearing");
  EXPECT_NE(csv.out.find(",0.0,0\n"), std::string::npos) << csv.out;
  // Without --near the rows keep their seven cells.
  const ToolResult plain = RunSample({"search", "--ils", "--id", "KSEA", "--format", "json"});
  EXPECT_EQ(plain.out.find("distance_nm"), std::string::npos);
}

TEST_F(QueryToolFacts, BadValues) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string help = kTryHelp;
  const Case cases[] = {
      {{"search", "--radius", "10"}, 2, "wexo_airports_query: --radius needs --near\n" + help},
      {{"search", "--near", "KSEA", "--radius", "ten"},
       2,
       "wexo_airports_query: --radius takes a distance above 0 in nautical miles, not 'ten'\n" + help},
      {{"search", "--near", "KSEA", "--radius", "-1"},
       2,
       "wexo_airports_query: --radius takes a distance above 0 in nautical miles, not '-1'\n" + help},
      {{"search", "--near", "KSEA", "--radius", "0"},
       2,
       "wexo_airports_query: --radius takes a distance above 0 in nautical miles, not '0'\n" + help},
      {{"search", "--near", "KSEA", "--min-radius", "0"},
       2,
       "wexo_airports_query: --min-radius takes a distance above 0 in nautical miles, not '0'\n" + help},
      {{"search", "--min-radius", "10"}, 2, "wexo_airports_query: --min-radius needs --near\n" + help},
      {{"search", "--near", "KSEA", "--min-radius", "30", "--radius", "20"},
       2,
       "wexo_airports_query: --min-radius must not be more than --radius\n" + help},
      {{"search", "--near", "95,10"},
       2,
       "wexo_airports_query: --near takes an airport identifier or LAT,LON in decimal degrees, not '95,10'\n" + help},
      {{"search", "--min-runway", "6000ft"},
       2,
       "wexo_airports_query: --min-runway takes a length in feet, not '6000ft'\n" + help},
      {{"search", "--surface", "paved"},
       2,
       "wexo_airports_query: --surface takes hard, soft or water, not 'paved'\n" + help},
      {{"search", "--service", "tower", "--service", "radar"},
       2,
       "wexo_airports_query: --service takes atis, multicom, unicom, ctaf, ground, tower, clearance, approach, "
       "departure, center, fss or awos, not 'radar'\n" +
           help},
      {{"search", "--sort", "distance"}, 2, "wexo_airports_query: --sort distance needs --near\n" + help},
      {{"search", "--ils=yes"}, 2, "wexo_airports_query: option --ils takes no value\n" + help},
      {{"report", "--id", "KSEA", "--words"}, 2, "wexo_airports_query: report takes no option --words\n" + help},
      {{"search", "--near", "QQQQ"}, 3, "wexo_airports_query: no airport has the identifier 'QQQQ'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const ToolResult r = RunSample(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace wexo
