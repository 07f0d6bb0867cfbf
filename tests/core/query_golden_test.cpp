// wexo_airports_query end to end on a small prefix described here by hand,
// against the texts under tests/golden/query/: each file holds a command
// line, the exit status and the standard output and error expected of it,
// written out by hand from the prefix below. Nothing of the program's own
// code works the expected texts out, so a fault in the core shows here even
// when the core's own tests share it.
//
// A golden file reads:
//   args: <one argument per line>
//   status: <exit status>
//   stdout:
//   <the lines expected on standard output>
//   stderr:
//   <the lines expected on standard error, to the end of the file>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "format_writer/airport_record_writer.h"
#include "format_writer/byte_buffer.h"
#include "format_writer/index_writer.h"
#include "format_writer/scenery_writer.h"
#include "format_writer/wine_prefix_writer.h"
#include "sim/scenery_library.h"

extern char** environ;

namespace wexo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const std::string kTool = WEXO_QUERY_TOOL;
const std::string kGoldenDir = WEXO_GOLDEN_DIR;

// The simulator's folder in the prefix: Flight Simulator 2002, alone.
const std::string kFs8Key = "Software\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0";
const std::string kFs8Folder = "C:\\Program Files\\Microsoft Games\\FS2002\\";
const std::string kFs8Host = "drive_c/Program Files/Microsoft Games/FS2002";

// The scenery file that holds Brest's record, and the GUID the catalogue
// gives it. Rennes points at a GUID no catalogue lists.
constexpr uint32_t kBrestGuid[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
constexpr uint32_t kUnknownGuid[4] = {0xDEADBEEF, 1, 2, 3};

// Six airports in two regions. The entries lie in INDEX_FILE in the order
// they are added, after the writer's 16-byte header, each 32 bytes, its name
// and zero rounded up to 4 bytes, and 20 bytes of file reference for an
// airport; an airport's identifier entry comes just before it. The offsets
// the golden files print follow from that: Brest Bretagne 220, Rennes St
// Jacques 368, Köln Bonn 612, Seattle-Tacoma Intl 896, Boeing Field 1008,
// Seattle Heliport 1076.
void WriteIndex(const std::string& folder) {
  formats::IndexWriter w;
  formats::FileRefSpec brest;
  std::copy(std::begin(kBrestGuid), std::end(kBrestGuid), brest.guid);
  brest.airportOffset = 12;  // the record after the scenery file's 12-byte header
  formats::FileRefSpec unknown;
  std::copy(std::begin(kUnknownGuid), std::end(kUnknownGuid), unknown.guid);
  unknown.airportOffset = 0x1234;

  const uint32_t europe = w.AddRegion("Europe");
  const uint32_t france = w.AddCountry("France", europe);
  const uint32_t bretagne = w.AddState("Bretagne", france);
  w.AddAirport("Brest Bretagne", "LFRB", w.AddCity("Brest", bretagne), brest);
  w.AddAirport("Rennes St Jacques", "LFRN", w.AddCity("Rennes", bretagne), unknown);
  const uint32_t germany = w.AddCountry("Germany", europe);
  const uint32_t nrw = w.AddState("Nordrhein-Westfalen", germany);
  w.AddAirport("K\xF6ln Bonn", "EDDK", w.AddCity("K\xF6ln", nrw), unknown);
  const uint32_t america = w.AddRegion("North America");
  const uint32_t us = w.AddCountry("United States", america);
  const uint32_t seattle = w.AddCity("Seattle", w.AddState("Washington", us));
  w.AddAirport("Seattle-Tacoma Intl", "KSEA", seattle, unknown);
  w.AddAirport("Boeing Field", "KBFI", seattle, unknown);
  w.AddAirport("Seattle Heliport", "", seattle, unknown);
  w.WriteTo(folder);
}

// Brest: N48:26:51, W004:25:06, 99 m; a tower on 118.5; runway 07/25,
// 10171 feet of asphalt, without ILS.
formats::AirportRecordSpec BrestRecord() {
  formats::AirportRecordSpec a;
  a.position = formats::AirportRecordSpec::Position{48 + 26 / 60.0 + 51 / 3600.0, -(4 + 25 / 60.0 + 6 / 3600.0), 99};
  a.ident = "LFRB";
  a.frequencies.push_back({6, 118.5});
  formats::AirportRecordSpec::Runway runway;
  runway.number = 7;
  runway.length = 10171;
  runway.surface = 3;
  runway.headingDeg = 70;
  a.runways.push_back(runway);
  return a;
}

class GoldenPrefix {
 public:
  GoldenPrefix() {
    formats::WriteWinePrefix(m_prefix.path(), {{kFs8Key, {formats::StringValue("EXE PATH", kFs8Folder)}}});
    const std::string sim = m_prefix / kFs8Host;
    fs::create_directories(sim);
    WriteIndex(sim);
    formats::SceneryArea area;
    area.number = 1;
    area.local = "Scenery\\World";
    formats::WriteFileText(sim + "/Scenery.cfg", formats::SceneryCfgText({area}));
    formats::CatalogueEntry entry;
    std::copy(std::begin(kBrestGuid), std::end(kBrestGuid), entry.guid);
    entry.name = "Scenery\\World\\scenery\\brest";
    const int kind = CatalogueKindForSim(5);
    const std::string catalogue = kind == 9 ? "/Scenery/World/Scenery/FILELIST.DAT" : "/Scenery/World/SCENERY.DAT";
    formats::WriteFileBytes(sim + catalogue, formats::CatalogueFileBytes(kind, {entry}));
    formats::WriteFileBytes(sim + "/Scenery/World/scenery/brest.bgl",
                            formats::SceneryFileBytes({BrestRecord()}, nullptr));
    // A pair changed within 2 seconds gets no cache (it could still change
    // unseen): the files are let age past that, as an installed simulator's are.
    testing::WaitUntilPairSettled(sim);
  }
  const std::string& prefix() const { return m_prefix.path(); }
  const std::string& home() const { return m_home.path(); }

 private:
  TempDir m_prefix;
  TempDir m_home;  // HOME and the config and cache folders
};

using Outcome = testing::ProgramRun;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the program on the prefix with its settings and cache under the
// prefix's own home, and nothing else of the caller's environment it reads.
Outcome RunTool(const GoldenPrefix& p, const std::vector<std::string>& args) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("WINEPREFIX=", 0) && v.rfind("XDG_", 0) && v.rfind("HOME=", 0)) env.push_back(v);
  }
  env.push_back("WINEPREFIX=" + p.prefix());
  env.push_back("HOME=" + p.home());
  return testing::RunProgram(kTool, args, env);
}

struct Golden {
  std::string name;
  std::vector<std::string> args;
  Outcome expected;
};

Golden ReadGolden(const fs::path& file) {
  Golden g;
  g.name = file.stem().string();
  std::istringstream in(ReadAll(file.string()));
  std::string line;
  std::string* into = nullptr;
  while (std::getline(in, line)) {
    if (into) {
      if (into == &g.expected.out && line == "stderr:") {
        into = &g.expected.err;
        continue;
      }
      *into += line + "\n";
    } else if (line.rfind("args: ", 0) == 0) {
      g.args.push_back(line.substr(6));
    } else if (line.rfind("status: ", 0) == 0) {
      g.expected.status = std::stoi(line.substr(8));
    } else if (line == "stdout:") {
      into = &g.expected.out;
    } else {
      ADD_FAILURE() << file << ": unexpected line '" << line << "'";
    }
  }
  return g;
}

std::vector<Golden> AllGolden() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(kGoldenDir))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<Golden> all;
  for (const fs::path& f : files) all.push_back(ReadGolden(f));
  return all;
}

TEST(QueryGolden, EveryCommandPrintsItsHandWrittenText) {
  const std::vector<Golden> all = AllGolden();
  ASSERT_GE(all.size(), 10u) << "golden files in " << kGoldenDir;
  GoldenPrefix prefix;
  // Twice over: searches are answered from the files the first time and
  // from the cache that leaves the second.
  for (int pass = 1; pass <= 2; ++pass) {
    for (const Golden& g : all) {
      SCOPED_TRACE(g.name + ", pass " + std::to_string(pass));
      const Outcome got = RunTool(prefix, g.args);
      EXPECT_EQ(got.status, g.expected.status);
      EXPECT_EQ(got.out, g.expected.out);
      EXPECT_EQ(got.err, g.expected.err);
    }
  }
  // The second pass read the cache the first one left.
  const fs::path cache = fs::path(prefix.home()) / ".cache/quorvent/wexo_airports";
  std::error_code ec;
  EXPECT_FALSE(fs::is_empty(cache, ec) || ec) << "the searches left no cache under " << cache;
}

}  // namespace
}  // namespace wexo
