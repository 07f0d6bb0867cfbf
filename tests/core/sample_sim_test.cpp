// The sample simulator: the dataset reader, the conversion of an airport to
// its record, and the generated prefix (the one the build writes), read back
// through the program's own core: detection, index, scenery library,
// catalogue, records and reports.
#include "sample_sim/sample_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "facility/airport_record.h"
#include "facility/facility_report.h"
#include "index/airport_search.h"
#include "index/facility_index.h"
#include "platform/host_path.h"
#include "platform/private_profile.h"
#include "platform/windows1252.h"
#include "sim/scenery_catalogue.h"
#include "sim/scenery_library.h"
#include "sim/sim_table.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using sample::Dataset;
using sample::DatasetAirport;

// Path of the prefix the build generates. The fixture's SetUp requires its system.reg, and the
// determinism test compares a fresh generation against it file by file.
const std::string kPrefix = WEXO_SAMPLE_PREFIX;

// The dataset, read once per test program.
const Dataset& Data() {
  // A function-local static is built on the first call only. Should loading throw, it stays
  // unbuilt and the next call tries again, so each test that uses Data() fails on its own.
  static const Dataset data = sample::LoadDataset(WEXO_SAMPLE_DATA_DIR);
  return data;
}

// ---------------------------------------------------------------------------
// Dataset reader

const char* kCountries = "US\tUnited States\tNA\nJP\tJapan\tAS\n";
// Region lines hold the code, the name and the code of a country that kCountries must list;
// country lines end in a continent code.
const char* kRegions = "US-WA\tWashington\tUS\nJP-13\tTokyo\tJP\n";
const char* kAirports =
    "A\tKSEA\tSeattle Tacoma\tSeattle\tUS-WA\tUS\t47.447943\t-122.310276\t132.0\n"
    "R\t16L\t34R\t11901\t2\t180\n"
    "I\t34R\t110300\t0\tISEA\n"
    "F\t1\t118000\n"
    "P\t12\t1\t9\tA1\n"
    "T\tA\n"
    "A\tRJTT\tHaneda\tTokyo\tJP-13\tJP\t35.552299\t139.779999\t10.5\n";

TEST(SampleDataset, ReadsEveryKindOfLine) {
  const Dataset d = sample::ParseDataset(kAirports, kCountries, kRegions);
  ASSERT_EQ(d.airports.size(), 2u);
  const DatasetAirport& a = d.airports[0];
  EXPECT_EQ(a.ident, "KSEA");
  EXPECT_EQ(a.city, "Seattle");
  EXPECT_EQ(a.regionCode, "US-WA");
  EXPECT_DOUBLE_EQ(a.latitude, 47.447943);
  EXPECT_DOUBLE_EQ(a.longitude, -122.310276);
  EXPECT_DOUBLE_EQ(a.elevationMeters, 132.0);
  ASSERT_EQ(a.runways.size(), 1u);
  EXPECT_EQ(a.runways[0].end1, "16L");
  EXPECT_EQ(a.runways[0].end2, "34R");
  EXPECT_EQ(a.runways[0].lengthFeet, 11901);
  EXPECT_EQ(a.runways[0].surface, 2u);
  EXPECT_EQ(a.runways[0].heading, 180);
  ASSERT_EQ(a.ils.size(), 1u);
  EXPECT_EQ(a.ils[0].runwayEnd, "34R");
  EXPECT_EQ(a.ils[0].frequencyKhz, 110300u);
  EXPECT_EQ(a.ils[0].ident, "ISEA");
  ASSERT_EQ(a.frequencies.size(), 1u);
  EXPECT_EQ(a.frequencies[0].kind, 1u);
  ASSERT_EQ(a.parking.size(), 1u);
  EXPECT_EQ(a.parking[0].nameCode, 12u);
  EXPECT_EQ(a.parking[0].label, "A1");
  EXPECT_EQ(a.taxiways, std::vector<std::string>{"A"});
  // Haneda's A line is the last line, with no detail lines after it, so its lists stay empty.
  EXPECT_TRUE(d.airports[1].runways.empty());
  EXPECT_EQ(d.countries.at("JP").continent, "AS");
  EXPECT_EQ(d.regions.at("JP-13").name, "Tokyo");
}

// The airports text is passed in directly, yet its messages still name it "airports.txt.gz", while
// the other two files are named without ".gz".
TEST(SampleDataset, RefusesBrokenLinesNamingFileAndLine) {
  struct Case {
    const char* what;
    std::string airports, countries, regions;
    std::string message;
  };
  const std::string a = kAirports;
  // The EXPECT turns a pattern that is missing from the text into a failure that names the
  // pattern, instead of a case that silently tests the unchanged text.
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const Case cases[] = {
      {"runway line short of a field", replace(a, "\t2\t180\n", "\t2\n"), kCountries, kRegions,
       "airports.txt.gz line 2: expected 6 fields, found 5"},
      {"length not a number", replace(a, "11901", "11,901"), kCountries, kRegions,
       "airports.txt.gz line 2: bad length '11,901'"},
      {"latitude not a number", replace(a, "47.447943", "N47"), kCountries, kRegions,
       "airports.txt.gz line 1: bad latitude 'N47'"},
      {"unknown country", replace(a, "\tJP\t35", "\tXX\t35"), kCountries, kRegions,
       "airports.txt.gz line 7: unknown country 'XX'"},
      {"unknown region", replace(a, "US-WA\tUS", "US-OR\tUS"), kCountries, kRegions,
       "airports.txt.gz line 1: unknown region 'US-OR'"},
      {"detail before any airport", "F\t1\t118000\n" + a, kCountries, kRegions,
       "airports.txt.gz line 1: detail line before the first airport"},
      {"unknown kind", replace(a, "T\tA\n", "X\tA\n"), kCountries, kRegions,
       "airports.txt.gz line 6: unknown record kind 'X'"},
      {"unknown continent", a, "US\tUnited States\tXY\n", kRegions, "countries.txt line 1: unknown continent 'XY'"},
      {"region of an unknown country", a, kCountries, "US-WA\tWashington\tUS\nFR-75\tParis\tFR\n",
       "regions.txt line 2: unknown country 'FR'"},
  };
  // A parse that succeeds counts as a failure. Only std::runtime_error is caught, so any other
  // exception ends the test with gtest's own report.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      sample::ParseDataset(c.airports, c.countries, c.regions);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(SampleDataset, ContinentNames) {
  const std::map<std::string, std::string> expected = {
      {"AF", "Africa"},        {"AN", "Antarctica"}, {"AS", "Asia"},          {"EU", "Europe"},
      {"NA", "North America"}, {"OC", "Oceania"},    {"SA", "South America"}, {"XX", ""}};
  // Any code outside the seven listed continents, here "XX", is expected to give an empty name.
  for (const auto& [code, name] : expected) EXPECT_EQ(sample::ContinentName(code), name) << code;
}

// Every text of the shipped dataset that reaches the simulator's files fits
// their code page, so none of them is written with a '?' standing in for a
// letter.
TEST(SampleDataset, ShippedTextsFitWindows1252) {
  // Each entry is "where: text", so the failure message can point at the airport or the list the
  // text came from.
  std::vector<std::string> misfits;
  auto check = [&](const std::string& where, const std::string& text) {
    // The second argument is the character put in for a letter the code page lacks. With '\0' as
    // that character, any NUL in the result shows that the text did not fit.
    if (Utf8ToWindows1252(text, '\0').find('\0') != std::string::npos) misfits.push_back(where + ": " + text);
  };
  // Only the texts that are written into the simulator's files are checked: identifier, name,
  // city, landing-aid identifiers, parking labels, taxiways, countries and regions.
  for (const DatasetAirport& a : Data().airports) {
    check(a.ident + " identifier", a.ident);
    check(a.ident + " name", a.name);
    check(a.ident + " city", a.city);
    for (const auto& ils : a.ils) check(a.ident + " landing aid", ils.ident);
    for (const auto& p : a.parking) check(a.ident + " parking", p.label);
    for (const std::string& t : a.taxiways) check(a.ident + " taxiway", t);
  }
  for (const auto& [code, c] : Data().countries) check("country " + code, c.name);
  for (const auto& [code, r] : Data().regions) check("region " + code, r.name);
  EXPECT_TRUE(misfits.empty()) << misfits.size() << " texts, the first: " << (misfits.empty() ? "" : misfits[0]);
}

// ---------------------------------------------------------------------------
// Conversion of one airport

TEST(SampleConversion, RunwayDesignators) {
  // Code 0 is a plain number, 1 to 3 are L, R and C, and 4 is a designator that starts with H. For
  // a designator without digits, the expected number is the heading divided by ten and rounded,
  // with 0 written as 36. For example, 315 gives 32, 175 gives 18 and 4 gives 36.
  struct Case {
    const char* end1;
    int heading;
    int number;
    uint32_t code;
  };
  const Case cases[] = {
      {"16L", 163, 16, 1}, {"34R", 343, 34, 2}, {"18C", 180, 18, 3}, {"09", 90, 9, 0},
      {"9", 90, 9, 0},     {"H1", 0, 1, 4},     {"H02", 0, 2, 4},    {"H", 0, 0, 4},
      {"Hel", 30, 0, 4},   {"13T", 127, 13, 0}, {"3W", 31, 3, 0},    {"015", 151, 15, 0},
      {"NW", 315, 32, 0},  {"N", 4, 36, 0},     {"S", 175, 18, 0},   {"ATC", 356, 36, 0},
  };
  for (const Case& c : cases) {
    // The heading only matters for the lettered cases. "Hel" with heading 30 still gives 0, and
    // "13T" keeps 13 even though its heading is 127.
    const sample::RunwayDesignator d = sample::ParseRunwayDesignator(c.end1, c.heading);
    EXPECT_EQ(d.number, c.number) << c.end1;
    EXPECT_EQ(d.code, c.code) << c.end1;
  }
}

// Covers the edge cases the conversion must handle: an identifier longer than four characters, a
// helipad with no second end, and a taxiway name that holds a non-ASCII letter and is longer than
// eight bytes.
DatasetAirport SmallAirport() {
  DatasetAirport a;
  a.ident = "NZ-0042";
  a.name = "Lake Field";
  a.city = "Taupo";
  a.regionCode = "NZ-WKO";
  a.countryCode = "NZ";
  a.latitude = -38.7;
  a.longitude = 176.1;
  a.elevationMeters = 412.5;
  // The field order follows the dataset's R line: first end, second end, length in feet, surface
  // code, heading.
  a.runways = {{"09", "27", 3000, 4, 92}, {"H1", "", 60, 2, 0}};
  a.ils = {{"27", 109900, 272, "ILKF"}};
  // Frequencies are in kHz; the record takes MHz, so 118300 becomes 118.3 and 121975 becomes
  // 121.975.
  a.frequencies = {{6, 118300}, {13, 121975}};
  a.parking = {{1, 3, 2, "Stand 3"}};
  a.taxiways = {"Alpha", "Ölbahn-Nord"};
  return a;
}

TEST(SampleConversion, AirportRecordOfADatasetAirport) {
  size_t dropped = 0;
  // A dropped count of zero means every landing aid of SmallAirport found a runway end.
  const formats::AirportRecordSpec s = sample::AirportRecordFor(SmallAirport(), &dropped);
  EXPECT_EQ(dropped, 0u);
  ASSERT_TRUE(s.position);
  EXPECT_DOUBLE_EQ(s.position->latDeg, -38.7);
  EXPECT_DOUBLE_EQ(s.position->lonDeg, 176.1);
  EXPECT_DOUBLE_EQ(s.position->elevMeters, 412.5);
  EXPECT_EQ(s.ident, "NZ-0042");  // the writer keeps the first four characters
  ASSERT_EQ(s.frequencies.size(), 2u);
  EXPECT_EQ(s.frequencies[0].kind, 6u);
  EXPECT_DOUBLE_EQ(s.frequencies[0].mhz, 118.3);
  EXPECT_EQ(s.frequencies[1].kind, 13u);
  EXPECT_DOUBLE_EQ(s.frequencies[1].mhz, 121.975);
  ASSERT_EQ(s.runways.size(), 2u);
  EXPECT_EQ(s.runways[0].number, 9);
  EXPECT_EQ(s.runways[0].designatorCode, 0u);
  EXPECT_EQ(s.runways[0].length, 3000);
  EXPECT_EQ(s.runways[0].surface, 4u);
  EXPECT_EQ(s.runways[0].headingDeg, 0.0);
  ASSERT_EQ(s.runways[0].ils.size(), 1u);
  EXPECT_FALSE(s.runways[0].ils[0].primaryEnd);  // it serves 27, the reciprocal end
  EXPECT_DOUBLE_EQ(s.runways[0].ils[0].mhz, 109.9);
  EXPECT_EQ(s.runways[0].ils[0].headingDeg, 272.0);
  EXPECT_EQ(s.runways[0].ils[0].ident, "ILKF");
  EXPECT_EQ(s.runways[1].number, 1);
  EXPECT_EQ(s.runways[1].designatorCode, 4u);
  EXPECT_TRUE(s.runways[1].ils.empty());
  ASSERT_EQ(s.parking.size(), 1u);
  EXPECT_EQ(s.parking[0].nameCode, 1u);
  EXPECT_EQ(s.parking[0].number, 3u);
  EXPECT_EQ(s.parking[0].type, 2u);
  // "Ö" becomes byte 0xD6, and the name is cut to eight bytes: "Ölbahn-Nord" becomes
  // "\xD6lbahn-N".
  EXPECT_EQ(s.taxiways, (std::vector<std::string>{"Alpha", "\xD6lbahn-N"}));
}

// A landing aid is attached by exact spelling of a runway end. "9" does not match "09", so that
// aid is dropped and counted, just like an end no runway has.
TEST(SampleConversion, LandingAidsFindTheirRunwayEnd) {
  struct Case {
    const char* what;
    std::string end;
    int runway;  // -1: left out
    bool primary;
  };
  const Case cases[] = {
      {"end 1 of the first runway", "09", 0, true}, {"end 2 of the first runway", "27", 0, false},
      {"a helipad's designator", "H1", 1, true},    {"an end no runway has", "36", -1, false},
      {"an end spelled otherwise", "9", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DatasetAirport a = SmallAirport();
    a.ils = {{c.end, 110100, 90, "ITST"}};
    size_t dropped = 0;
    const formats::AirportRecordSpec s = sample::AirportRecordFor(a, &dropped);
    // The dropped count is one exactly when no runway takes the single aid.
    EXPECT_EQ(dropped, c.runway < 0 ? 1u : 0u);
    for (int k = 0; k < 2; ++k) {
      // Only the matched runway carries the aid; the other runway must have none.
      EXPECT_EQ(s.runways[k].ils.size(), k == c.runway ? 1u : 0u) << k;
      if (k == c.runway && !s.runways[k].ils.empty()) {
        EXPECT_EQ(s.runways[k].ils[0].primaryEnd, c.primary);
      }
    }
  }
}

TEST(SampleConversion, ElevationBelowSeaLevelBecomesZero) {
  DatasetAirport a = SmallAirport();
  a.elevationMeters = -12.3;
  const formats::AirportRecordSpec s = sample::AirportRecordFor(a);
  ASSERT_TRUE(s.position);
  // A negative elevation from the dataset is written as zero, not as a negative value.
  EXPECT_EQ(s.position->elevMeters, 0.0);
}

// ---------------------------------------------------------------------------
// The generated prefix

struct SimExpectation {
  // The row is the simulator's row in the SimTable, the folder is its Windows install folder, and
  // the kind is the catalogue kind LoadSceneryLibrary must report. Kind 9 keeps its catalogue as
  // Scenery\FILELIST.DAT; the other kinds use SCENERY.DAT.
  int row;
  const char* folder;
  int kind;
};
const SimExpectation kSims[] = {
    {4, "C:\\Program Files\\Microsoft Games\\Combat Flight Simulator 2\\", 9},
    {5, "C:\\Program Files\\Microsoft Games\\FS2002\\", 22},
    {6, "C:\\Program Files\\Microsoft Games\\Flight Simulator 9\\", 27},
};

// Maps a Windows path onto the host file system inside the generated prefix.
std::string HostOf(const std::string& windowsPath) { return HostPath(WinePrefix(kPrefix), windowsPath); }

// Row 4 holds only the airports sample::InPacific accepts; the other rows hold every airport. The
// pointers refer to the static dataset, so they stay valid for the whole program.
std::vector<const DatasetAirport*> AirportsOf(int row) {
  std::vector<const DatasetAirport*> list;
  for (const DatasetAirport& a : Data().airports)
    if (row != 4 || sample::InPacific(a, Data())) list.push_back(&a);
  return list;
}

class GeneratedSample : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kPrefix + "/system.reg")) << "the build generates " << kPrefix;
    // DetectSupportedSims is expected to return 1, and it fills `sims`, which every test then
    // reads by row.
    ASSERT_EQ(DetectSupportedSims(sims, prefix), 1);
  }
  FacilityIndex Open(int row) {
    FacilityIndex index;
    // An EXPECT rather than an ASSERT, so a failed open is reported and the caller still gets the
    // index. Callers that need it open check isOpen themselves.
    EXPECT_EQ(wexo::testing::OpenPairMessage(prefix, *SimPath(sims, row), index), "");
    return index;
  }
  const WinePrefix prefix{kPrefix};
  SimTable sims;
  // Shared by all the rows of one test: each LoadSceneryLibrary call refills it for the row being
  // checked.
  SceneryCatalogue catalogue;
};

TEST_F(GeneratedSample, DetectionFindsTheThreeSimulators) {
  EXPECT_EQ(CountFoundSims(sims), 3);
  for (const SimExpectation& s : kSims) {
    ASSERT_TRUE(SimPath(sims, s.row)) << s.row;
    EXPECT_EQ(*SimPath(sims, s.row), s.folder);
    EXPECT_TRUE(fs::is_directory(HostOf(s.folder))) << s.folder;
  }
  // The keys live where a 64-bit prefix keeps a 32-bit program's keys.
  std::ifstream reg(kPrefix + "/system.reg");
  const std::string text((std::istreambuf_iterator<char>(reg)), std::istreambuf_iterator<char>());
  // Registry files double every backslash in a key name, so the search text doubles them too.
  EXPECT_NE(text.find("[Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\8.0]"),
            std::string::npos);
  EXPECT_TRUE(fs::is_symlink(kPrefix + "/dosdevices/c:"));
  // Wine resolves drive C through this relative link from dosdevices to drive_c, which is what
  // HostPath relies on.
  EXPECT_EQ(fs::read_symlink(kPrefix + "/dosdevices/c:"), "../drive_c");
}

TEST_F(GeneratedSample, IndexListsTheWholeWorldOrThePacific) {
  for (const SimExpectation& s : kSims) {
    SCOPED_TRACE(s.row);
    FacilityIndex index = Open(s.row);
    ASSERT_TRUE(index.isOpen());
    const std::vector<const DatasetAirport*> airports = AirportsOf(s.row);
    // The index count must match the dataset subset for the row, so no airport is lost or added
    // during generation.
    EXPECT_EQ(AirportCount(index.strIndex.get()), int32_t(airports.size()));

    std::vector<std::string> regions;
    const uint8_t* table = RegionTable(index.strIndex.get());
    for (int32_t i = 0; i < RegionCount(index.strIndex.get()); ++i)
      regions.push_back(EntryName(index.indexFile.get(), TableElement(table, i)));
    if (s.row == 4) {
      EXPECT_EQ(regions, (std::vector<std::string>{"Asia", "North America", "Oceania"}));
      // Of the United States only Hawaii and Alaska.
      const AirportQuery any;
      std::set<std::string> states;
      for (uint32_t a : SearchAirports(index, any).rows) {
        const AirportRowCells cells = ReadAirportRow(index, a);
        if (std::string(cells.country) == "United States") states.insert(cells.state);
      }
      // Only Alaska and Hawaii should come from the United States. This is also why the Seattle
      // report test runs only on rows 5 and 6.
      EXPECT_EQ(states, (std::set<std::string>{"Alaska", "Hawaii"}));
    } else {
      EXPECT_EQ(regions, (std::vector<std::string>{"Africa", "Antarctica", "Asia", "Europe", "North America", "Oceania",
                                                   "South America"}));
    }
    // Lists are in name order, as the filter lists show them.
    for (IndexTable t : {IndexTable::Country, IndexTable::State, IndexTable::City}) {
      const uint8_t* start = TableStart(index.strIndex.get(), t);
      const int32_t count = TableCount(index.strIndex.get(), t);
      // Neighbours may compare equal, since different states can have cities of the same name.
      for (int32_t i = 1; i < count; ++i)
        ASSERT_LE(CompareEntryNames(index.indexFile.get(), TableElement(start, i - 1), TableElement(start, i)), 0)
            << int(t) << " " << i;
    }
  }
}

// Letters Windows-1252 holds (the en dash, \xF3 o acute, \x8A S caron) are
// stored as they are; the others were transliterated in the dataset.
TEST_F(GeneratedSample, NamesAreWindows1252) {
  FacilityIndex index = Open(5);
  struct Case {
    const char* ident;
    const char* name;
    const char* city;
    const char* state;
    const char* country;
    const char* region;
  };
  const Case cases[] = {
      {"KSEA", "Seattle\x96Tacoma International Airport", "Seattle", "Washington", "United States", "North America"},
      // Polish l with stroke and z with acute.
      {"EPLL",
       "L\xF3"
       "dz Wladyslaw Reymont Airport",
       "L\xF3"
       "dz",
       "L\xF3"
       "dz Voivodeship",
       "Poland", "Europe"},
      // Turkish s with cedilla and dotless i, in the name, the city and the state.
      {"LTCS", "Sanliurfa GAP Airport", "Sanliurfa", "Sanliurfa Province", "Turkey", "Asia"},
      {"LZIB",
       "M. R. \x8A"
       "tef\xE1nik Airport",
       "Bratislava", "Bratislava Region", "Slovakia", "Europe"},
      // Croatian d with stroke.
      {"LDZA", "Zagreb Franjo Tudman International Airport", "Velika Gorica", "Zagreb County", "Croatia", "Europe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ident);
    AirportQuery q;
    q.id = c.ident;
    // Each identifier must match exactly one row, so the cells read below belong to that airport.
    const AirportSearchResult r = SearchAirports(index, q);
    ASSERT_EQ(r.rows.size(), 1u);
    const AirportRowCells cells = ReadAirportRow(index, r.rows[0]);
    EXPECT_STREQ(cells.name, c.name);
    EXPECT_STREQ(cells.ident, c.ident);
    EXPECT_STREQ(cells.city, c.city);
    EXPECT_STREQ(cells.state, c.state);
    EXPECT_STREQ(cells.country, c.country);
    EXPECT_STREQ(cells.region, c.region);
  }
}

// The entries of one table of an index.
std::vector<uint32_t> TableEntries(const FacilityIndex& index, IndexTable table) {
  // These are offsets of entries in the index file; EntryName, EntryParent and ReadAirportRow all
  // take them.
  std::vector<uint32_t> entries;
  const uint8_t* start = TableStart(index.strIndex.get(), table);
  const int32_t count = TableCount(index.strIndex.get(), table);
  for (int32_t i = 0; i < count; ++i) entries.push_back(TableElement(start, i));
  return entries;
}

// No name in any list holds a '?' put in for a letter the code page lacks, or
// the marks the source gives records that repeat another airport or are
// closed ("(Duplicate)", "(Duplicete)", "(Closed?)", ...): those records are
// left out of the dataset.
TEST_F(GeneratedSample, NoNameHoldsAStandInLetterOrASourceMark) {
  const char* const kMarks[] = {"?", "duplic", "(closed"};
  for (const SimExpectation& s : kSims) {
    SCOPED_TRACE(s.row);
    FacilityIndex index = Open(s.row);
    const MappedFile* idx = index.indexFile.get();
    std::vector<std::string> found;
    for (IndexTable t :
         {IndexTable::Region, IndexTable::Country, IndexTable::State, IndexTable::City, IndexTable::Airport}) {
      for (uint32_t e : TableEntries(index, t)) {
        std::string text = EntryName(idx, e);
        // For airports the identifier is checked too, since it is written into the files as well.
        if (t == IndexTable::Airport) text += std::string(" ") + AirportIdentText(idx, e);
        std::string lower = text;
        // The cast to unsigned char matters: Windows-1252 bytes from 0x80 up are negative as char,
        // and std::tolower is undefined for negative values other than EOF.
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const char* mark : kMarks)
          if (lower.find(mark) != std::string::npos) found.push_back(text);
      }
    }
    EXPECT_TRUE(found.empty()) << found.size() << " names, the first: " << (found.empty() ? "" : found[0]);
  }
}

// An airport without a city hangs under a nameless city entry that the city
// table does not list: the city list holds no empty or stand-in item (each
// item is named and appears once per state), the row's city cell is empty,
// and the airport's state is a listed state like any other airport's.
TEST_F(GeneratedSample, AirportsWithoutACityHaveNone) {
  std::map<std::string, const DatasetAirport*> byIdent;
  // Keyed by the Windows-1252 form because that is how the index stores identifiers.
  for (const DatasetAirport& a : Data().airports) byIdent[Utf8ToWindows1252(a.ident)] = &a;
  for (const SimExpectation& s : kSims) {
    SCOPED_TRACE(s.row);
    FacilityIndex index = Open(s.row);
    const MappedFile* idx = index.indexFile.get();
    const std::vector<uint32_t> cityList = TableEntries(index, IndexTable::City);
    const std::vector<uint32_t> stateList = TableEntries(index, IndexTable::State);
    const std::set<uint32_t> cities(cityList.begin(), cityList.end()), states(stateList.begin(), stateList.end());

    // The pair of parent state and name catches a city listed twice in one state, while still
    // allowing the same name under different states.
    std::set<std::pair<uint32_t, std::string>> items;
    std::vector<std::string> problems;
    for (uint32_t c : cityList) {
      if (!*EntryName(idx, c)) problems.push_back("a nameless city list item");
      if (!items.insert({EntryParent(idx, c), EntryName(idx, c)}).second)
        problems.push_back(std::string("city listed twice in its state: ") + EntryName(idx, c));
    }

    size_t withoutCity = 0, expectedWithoutCity = 0;
    // Adding a bool counts one for each airport of the row whose dataset city is empty.
    for (const DatasetAirport* a : AirportsOf(s.row)) expectedWithoutCity += a->city.empty();
    for (uint32_t a : TableEntries(index, IndexTable::Airport)) {
      const std::string ident = AirportIdentText(idx, a);
      const auto it = byIdent.find(ident);
      if (it == byIdent.end()) {
        problems.push_back(ident + ": not in the dataset");
        continue;
      }
      const DatasetAirport& d = *it->second;
      const uint32_t city = EntryParent(idx, a);
      const AirportRowCells cells = ReadAirportRow(index, a);
      withoutCity += d.city.empty();
      // A city entry must be in the list if and only if the airport has a city, so a nameless
      // entry must count 0 and a named one 1.
      if (cities.count(city) != (d.city.empty() ? 0u : 1u)) problems.push_back(ident + ": city entry listed or not");
      if (cells.city != Utf8ToWindows1252(d.city)) problems.push_back(ident + ": city cell " + cells.city);
      // The city entry's parent is the state. Even a nameless city must hang under a state the
      // state table lists.
      if (!states.count(EntryParent(idx, city))) problems.push_back(ident + ": state not listed");
      if (cells.state != Utf8ToWindows1252(Data().regions.at(d.regionCode).name))
        problems.push_back(ident + ": state cell " + cells.state);
    }
    EXPECT_TRUE(problems.empty()) << problems.size()
                                  << " problems, the first: " << (problems.empty() ? "" : problems[0]);
    EXPECT_EQ(withoutCity, expectedWithoutCity);
    EXPECT_GT(withoutCity, 0u);  // the sample has such airports in every installation
  }
}

TEST_F(GeneratedSample, SceneryLibraryLayout) {
  size_t totalFiles = 0;
  for (const SimExpectation& s : kSims) {
    SCOPED_TRACE(s.row);
    const std::string folder = s.folder;
    const PrivateProfile cfg = PrivateProfile::Load(prefix, folder + "Scenery.cfg");
    ASSERT_TRUE(cfg.loaded());
    // Numbered with gaps.
    EXPECT_EQ(cfg.GetString("Area.003", "Local", "ERROR:2"), "ERROR:2");
    EXPECT_EQ(cfg.GetString("Area.004", "Local", "ERROR:2"), "Scenery\\Asia");
    // Oceania's "Local" names a cabinet file; the reader keeps its folder.
    EXPECT_EQ(cfg.GetString("Area.008", "Local", ""), "Scenery\\Ocen\\Ocen.cab");
    EXPECT_EQ(SceneryAreaFolder(cfg.GetString("Area.008", "Local", "")), "Scenery\\Ocen\\");
    // The add-on area's folder is there, its catalogue is not.
    EXPECT_EQ(cfg.GetString("Area.012", "Local", ""), "Addon Scenery");
    // Kind 9 keeps its catalogue one folder further down, under Scenery, as GoldenPrefix also does
    // for CFS2.
    const char* catalogueName = s.kind == 9 ? "Scenery\\FILELIST.DAT" : "SCENERY.DAT";
    EXPECT_TRUE(fs::is_directory(HostOf(folder + "Addon Scenery")));
    EXPECT_FALSE(fs::exists(HostOf(folder + "Addon Scenery\\" + catalogueName)));
    // Area folders are spelled otherwise on disk; the case-blind lookup finds them.
    for (const char* area : {"Scenery\\Asia", "Scenery\\NAme", "Scenery\\Ocen"}) {
      std::string exact = std::string(area);
      std::replace(exact.begin(), exact.end(), '\\', '/');
      // The exact spelling from Scenery.cfg must not exist on disk, so the next check only passes
      // through HostPath's case-blind lookup.
      EXPECT_FALSE(fs::exists(HostOf(folder) + "/" + exact)) << area;
      EXPECT_TRUE(fs::exists(HostOf(folder + area + "\\" + catalogueName))) << area;
    }

    // The return value 1 means the library loaded; the catalogue now holds this row's entries and
    // kind.
    ASSERT_EQ(LoadSceneryLibrary(prefix, sims, s.row, catalogue), 1);
    EXPECT_EQ(catalogue.kind, s.kind);
    size_t bgl = 0;
    for (const auto& e : fs::recursive_directory_iterator(HostOf(folder)))
      if (e.is_regular_file() && e.path().extension() == ".bgl") ++bgl;
    // The catalogue must hold as many entries as there are .bgl files anywhere under the
    // simulator's folder.
    EXPECT_EQ(CatalogueCount(catalogue), bgl);
    totalFiles += bgl;
  }
  // A bound on the generated size across all three simulators together.
  EXPECT_LT(totalFiles, 1000u);
}

// Every airport of every index resolves: its GUID names a catalogued file,
// and the record at its offset is that airport's (identifier and position)
// and gives a report.
TEST_F(GeneratedSample, EveryAirportResolvesToItsRecord) {
  std::map<std::string, const DatasetAirport*> byIdent;
  for (const DatasetAirport& a : Data().airports) byIdent[Utf8ToWindows1252(a.ident)] = &a;
  for (const SimExpectation& s : kSims) {
    SCOPED_TRACE(s.row);
    FacilityIndex index = Open(s.row);
    ASSERT_EQ(LoadSceneryLibrary(prefix, sims, s.row, catalogue), 1);
    // Maps the catalogue name to the mapped file, so each .bgl is opened once even though many
    // airports share it.
    std::map<std::string, MappedFilePtr> files;
    const uint8_t* table = AirportTable(index.strIndex.get());
    const int32_t count = AirportCount(index.strIndex.get());
    int failures = 0;
    // Stops after five failures, so one systematic fault does not flood the output with thousands
    // of airports.
    for (int32_t i = 0; i < count && failures < 5; ++i) {
      const uint32_t entry = TableElement(table, i);
      const std::string ident = AirportIdentText(index.indexFile.get(), entry);
      const AirportFileRef ref = ReadAirportFileRef(index.indexFile.get(), entry);
      const char* name = FindSceneryFileName(catalogue, ref.fileGuid);
      if (!name) {
        ADD_FAILURE() << ident << ": GUID not catalogued";
        ++failures;
        continue;
      }
      MappedFilePtr& file = files[name];
      // Catalogue names carry no extension, so ".bgl" is added, as in GoldenPrefix's "brest" entry
      // and its brest.bgl.
      if (!file) file.reset(OpenMappedFile(prefix, (std::string(s.folder) + "\\" + name + ".bgl").c_str()));
      ASSERT_TRUE(file) << name;
      const RecordView record = AirportRecordAt(file.get(), ref.airportOffset);
      const std::string report = BuildFacilityReport(record, EntryName(index.indexFile.get(), entry));
      // The record keeps only four identifier characters, so the report shows ident.substr(0, 4).
      // "NZ-0042", for example, would show as "NZ-0".
      const std::string head =
          std::string(EntryName(index.indexFile.get(), entry)) + " (" + ident.substr(0, 4) + ")\r\n\r\nLatitude:  ";
      const auto position = FindSubRecord(record, kPositionRecordType);
      const auto fields = position ? ReadPosition(record, *position) : std::nullopt;
      const DatasetAirport* a = byIdent.count(ident) ? byIdent[ident] : nullptr;
      // 1e-5 degrees is about a metre, enough to tell the record belongs to this airport and not
      // to a neighbour.
      if (report.compare(0, head.size(), head) != 0 || !fields || !a ||
          std::abs(DecodeLatitude(fields->latitude) - a->latitude) > 1e-5 ||
          std::abs(DecodeLongitude(fields->longitude) - a->longitude) > 1e-5) {
        ADD_FAILURE() << ident << " in " << name << " at " << ref.airportOffset << ": " << report.substr(0, 80);
        ++failures;
      }
    }
  }
}

TEST_F(GeneratedSample, SeattleTacomaReport) {
  for (int row : {5, 6}) {
    SCOPED_TRACE(row);
    FacilityIndex index = Open(row);
    ASSERT_EQ(LoadSceneryLibrary(prefix, sims, row, catalogue), 1);
    AirportQuery q;
    q.id = "KSEA";
    const std::vector<uint32_t> rows = SearchAirports(index, q).rows;
    ASSERT_EQ(rows.size(), 1u);
    const AirportFileRef ref = ReadAirportFileRef(index.indexFile.get(), rows[0]);
    const char* name = FindSceneryFileName(catalogue, ref.fileGuid);
    ASSERT_TRUE(name);
    // The KSEA record is in the Washington file of the NAme area, in both whole-world simulators.
    EXPECT_STREQ(name, "Scenery\\NAme\\Scenery\\AP_US_WA");
    MappedFilePtr file(OpenMappedFile(prefix, (std::string(*SimPath(sims, row)) + "\\" + name + ".bgl").c_str()));
    ASSERT_TRUE(file);
    const std::string report =
        BuildFacilityReport(AirportRecordAt(file.get(), ref.airportOffset), EntryName(index.indexFile.get(), rows[0]));
    // Traced from the dataset: latitude 47.447943 gives 26.87658 minutes, which is 26' 52.59".
    // Longitude 122.310276 gives 18' 36.99". 132 m divided by 0.3048 gives 433.07 feet.
    const std::string head =
        "Seattle\x96Tacoma International Airport (KSEA)\r\n"
        "\r\n"
        "Latitude:  N47:26:52.59\r\n"
        "Longitude: W122:18:36.99\r\n"
        "Elevation: 433.07 feet (132.00 meters)\r\n"
        "\r\n"
        "ATIS Frequency:    118.000\r\n"
        "Clearance Delivery:    128.000\r\n"
        "CTAF Frequency:    ***\r\n"
        "Ground Frequency:    121.700\r\n"
        "Tower Frequency:    119.900\r\n"
        "Departure Frequency:    ***\r\n"
        "Approach Frequency:    119.200\r\n"
        "Approach Frequency:    120.100\r\n"
        "Center Frequency:    ***\r\n"
        "FSS Frequency:    ***\r\n"
        "MULTICOM Frequency:    ***\r\n"
        "UNICOM Frequency:    122.950\r\n"
        "AWOS Frequency:    ***\r\n"
        "\r\n"
        "Runway     Length  Surface      ILS ID    ILS Freq.  ILS Hdg.\r\n"
        "16L         11901  Cement       ISNQ      110.300    180\r\n"
        "34R         11901  Cement       ISEA      110.300    360\r\n"
        "16C          9427  Cement       ISZI      111.700    180\r\n"
        "34C          9427  Cement       ITUC      111.700    360\r\n"
        "16R          8501  Cement       ICJL      110.750    180\r\n"
        "34L          8501  Cement       IBEJ      110.750    360\r\n"
        "\r\n"
        "Gates/Parking Areas:\r\n"
        "PARKING 0 -- RAMP GA\r\n"
        "PARKING 0 -- RAMP GA SMALL\r\n"
        "PARKING 2 -- RAMP GA SMALL\r\n"
        "GATE A1 -- GATE MEDIUM\r\n";
    // Only the head and the tail are compared; the lines between the parking list and the taxiways
    // are not checked.
    EXPECT_EQ(report.substr(0, head.size()), head);
    const std::string tail =
        "\r\n\r\nTaxiways:\r\nA\r\nB\r\nC\r\nD\r\nE\r\nF\r\nH\r\nJ\r\nK\r\nL\r\nM\r\nN\r\nP\r\nQ\r\nR\r\nS\r\nT\r\nZ";
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  }
}

// The generator gives the same bytes at every run: a fresh generation equals
// the prefix the build wrote, file for file.
TEST(SampleGeneration, IsDeterministic) {
  testing::TempDir dir;
  const std::vector<sample::SampleSimSummary> summary = sample::WriteSampleSim(Data(), dir.path());
  ASSERT_EQ(summary.size(), 3u);
  // The first entry is the Pacific-only row 4; the next two must hold every dataset airport.
  EXPECT_EQ(summary[0].row, 4);
  EXPECT_EQ(summary[1].airports, Data().airports.size());
  EXPECT_EQ(summary[2].airports, Data().airports.size());
  EXPECT_EQ(summary[0].areas, 4u);  // Asia, North America, Oceania and the add-on
  EXPECT_EQ(summary[1].areas, 8u);
  // No landing aid of the dataset fails to find its runway end in row 5.
  EXPECT_EQ(summary[1].droppedIls, 0u);

  size_t compared = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    // Links such as dosdevices/c: are skipped; each regular file must exist in the built prefix
    // with the same bytes.
    if (e.is_symlink() || !e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), dir.path());
    std::ifstream a(e.path(), std::ios::binary), b(fs::path(kPrefix) / rel, std::ios::binary);
    ASSERT_TRUE(b) << rel;
    const std::string ta((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string tb((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(ta == tb) << rel;
    ++compared;
  }
  // A floor on the count, so a generation that wrote almost nothing cannot pass by having little
  // to compare.
  EXPECT_GT(compared, 600u);
}

}  // namespace
}  // namespace wexo
