/*
 * Tests how a simulator's scenery library is read into the shared test catalogue.
 * SceneryAreaFolder turns an area's local value into a folder, and ContainsNoCase finds a pattern
 * without regard to letter case. ReadSceneryLibrary walks the areas of a configuration file under
 * a simulator folder and reads each area's catalogue, while LoadSceneryLibrary takes the folder
 * and kind from one row of a simulator table. Each fixture test writes configuration and catalogue
 * files into a Wine prefix on a temporary folder before reading, and TearDown empties the shared
 * catalogue afterwards.
 */
#include "sim/scenery_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "format_writer/byte_buffer.h"
#include "format_writer/scenery_writer.h"
#include "format_writer/wine_prefix_writer.h"
#include "platform/last_error.h"
#include "sim/scenery_catalogue.h"

namespace wexo {
namespace {

using formats::CatalogueEntry;
using formats::CatalogueFileBytes;
using formats::SceneryArea;
using formats::SceneryCfgText;
using testing::EmptyTestCatalogue;
using testing::FoundName;
using testing::NumberedEntry;
using testing::TestCatalogue;

// An empty optional leaves the area without a local value; other fields keep SceneryArea's
// defaults, so callers set section themselves where a test needs it.
SceneryArea Area(int number, std::optional<std::string> local) {
  SceneryArea a;
  a.number = number;
  a.local = std::move(local);
  return a;
}

// A Wine prefix whose drive C: holds the simulator folder C:\Sim.
class SceneryLibraryTest : public ::testing::Test {
 protected:
  // m_dir is declared before m_prefix, so it is built first and its path exists for m_prefix's
  // initializer; the prefix files and C:\Sim are then written in the body.
  SceneryLibraryTest() : m_prefix(m_dir.path()) {
    formats::WriteWinePrefix(m_dir.path(), {});
    std::filesystem::create_directories(m_dir / "drive_c/Sim");
  }
  // TestCatalogue is shared, so without this one test's records would count in the next.
  void TearDown() override { EmptyTestCatalogue(); }

  // A file under drive C:, named by its host path relative to the drive.
  void Write(const std::string& onDriveC, const std::vector<uint8_t>& bytes) {
    // onDriveC uses host separators, so "Sim/A1/SCENERY.DAT" lands in the Sim folder that the
    // fixture makes on drive C:.
    formats::WriteFileBytes(m_dir / ("drive_c/" + onDriveC), bytes);
  }
  void WriteCfg(const std::vector<SceneryArea>& areas, const std::string& folder = "Sim") {
    // A folder other than Sim, such as "Sim9", gives a second simulator folder beside the first.
    formats::WriteFileText(m_dir / ("drive_c/" + folder + "/Scenery.cfg"), SceneryCfgText(areas));
  }

  testing::TempDir m_dir;
  WinePrefix m_prefix;
};

// Rules the cases pin down: a value containing ".cab" anywhere, in any case, is cut just after its
// last backslash, and other values get one trailing backslash unless they end in one. The error:2
// forms in any case give no folder, yet with a trailing backslash they are an ordinary folder. An
// empty value gives none. The result must fit 259 characters: 258 letters plus the backslash is
// the longest, while 259 letters would need 260.
TEST(SceneryAreaFolderTest, TurnsLocalValuesIntoAreaFolders) {
  struct Case {
    std::string local;
    std::optional<std::string> folder;
  };
  const std::vector<Case> cases = {
      {"Scenery\\World", "Scenery\\World\\"},
      {"Scenery\\Cities\\", "Scenery\\Cities\\"},
      {"Scenery\\Base\\base.cab", "Scenery\\Base\\"},
      {"Scenery\\X\\Y.Cab", "Scenery\\X\\"},
      {"Scenery\\X.cab\\Y", "Scenery\\X.cab\\"},  // the cut is at the last backslash
      {"data.CAB", "data.CAB\\"},                 // no backslash: the value stays
      {"a.cabinet\\b", "a.cabinet\\"},            // ".CAB" anywhere counts
      {"C:\\Other", "C:\\Other\\"},
      {"ERROR:2", std::nullopt},
      {"error:2", std::nullopt},
      {"Error:2", std::nullopt},
      {"ERROR:2\\", "ERROR:2\\"},
      {"", std::nullopt},
      {std::string(258, 'a'), std::string(258, 'a') + "\\"},
      {std::string(259, 'a'), std::nullopt},  // no room for the backslash
      {std::string(258, 'a') + "\\", std::string(258, 'a') + "\\"},
      {std::string(260, 'a'), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    EXPECT_EQ(SceneryAreaFolder(c.local), c.folder);
  }
}

// The result points into text at the first match, or is null. "x.CaB.cab" gives offset 1, not 5.
// An empty pattern matches at the start, even of empty text. Bytes outside a to z are compared as
// they are.
TEST(ContainsNoCaseTest, FindsThePatternInAnyLetterCase) {
  struct Case {
    const char* text;
    const char* pattern;
    ptrdiff_t at;  // -1: not found
  };
  const std::vector<Case> cases = {
      {"Scenery\\Base\\base.cab", ".CAB", 17},
      {"data.CAB", ".cab", 4},
      {"x.CaB.cab", ".cab", 1},
      {"abc", "", 0},
      {"", "", 0},
      {"", "a", -1},
      {"ab", "abc", -1},
      {"aab", "ab", 1},
      {"Sc\xE9ne", "SC\xC9NE", -1},  // only a to z are folded
      {"Sc\xE9ne", "sC\xE9N", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
    const char* found = ContainsNoCase(c.text, c.pattern);
    if (c.at < 0)
      EXPECT_EQ(found, nullptr);
    else
      EXPECT_EQ(found, c.text + c.at);
  }
  // Clearing the error first shows that the null argument itself sets ERROR_INVALID_PARAMETER.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(ContainsNoCase(nullptr, "a"), nullptr);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(ContainsNoCase("a", nullptr), nullptr);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SceneryLibraryTest, WorkedExamplesOfLocalValues) {
  // Every catalogue the case could be taken for exists, so reading the wrong
  // one shows up as the wrong name.
  Write("Sim/Scenery/World/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "world")}));
  Write("Sim/Scenery/Cities/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "cities")}));
  Write("Sim/Scenery/Base/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "base")}));
  Write("Sim/Scenery/Base/base.cab/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "in cab")}));
  Write("Sim/data.CAB/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "data cab")}));
  // A catalogue directly in the simulator folder would be read if an empty or error value were
  // taken as that folder; the expected "(none)" shows it is not.
  Write("Sim/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "sim folder")}));
  // A folder literally named error:2 exists, so an error value treated as a plain folder would
  // find "error folder".
  Write("Sim/error:2/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "error folder")}));
  Write("Other/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "absolute")}));

  struct Case {
    std::optional<std::string> local;
    const char* found;  // the name read, or "(none)"
  };
  const std::vector<Case> cases = {
      {std::nullopt, "(none)"},
      {"Scenery\\World", "world"},
      {"Scenery\\Cities\\", "cities"},
      {"Scenery\\Base\\base.cab", "base"},
      {"data.CAB", "data cab"},
      {"scenery\\WORLD", "world"},  // folders are found without regard to case
      {"error:2", "(none)"},
      {"ERROR:2", "(none)"},
      {"eRRoR:2", "(none)"},
      {"", "(none)"},
      {"   ", "(none)"},        // blanks only: empty once trimmed
      {"C:\\Other", "(none)"},  // put after the simulator folder, it names nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local.value_or("(missing)"));
    WriteCfg({Area(3, c.local)});
    // ReadSceneryLibrary returns 1 once the configuration is read, even when no area's catalogue
    // is found; the count shows what was found. LoadSceneryLibrary, tested below, fails in that
    // case instead.
    EXPECT_EQ(ReadSceneryLibrary(TestCatalogue(), 22, m_prefix, "C:\\Sim", "Scenery.cfg"), 1);
    EXPECT_EQ(CatalogueCount(TestCatalogue()), std::string(c.found) == "(none)" ? 0u : 1u);
    // FoundName looks up the entry numbered 1 in the catalogue and gives its name, or "(none)".
    EXPECT_EQ(FoundName(NumberedEntry(1, "")), c.found);
  }
}

TEST_F(SceneryLibraryTest, EveryAreaNumberIsTriedAndOnlyThreeDigitSectionsCount) {
  Write("Sim/A1/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "area 1")}));
  Write("Sim/A998/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(998, "area 998")}));
  Write("Sim/A999/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(999, "area 999")}));
  Write("Sim/Short/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(2, "Area.1")}));
  Write("Sim/Long/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(3, "Area.1000")}));
  Write("Sim/Lower/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(4, "area.005")}));
  // shortName also has number 1, but its section is Area.1, not three digits. Its catalogue,
  // holding entry 2, must be skipped while A1 with the same number is read. lower shows a
  // lower-case section name such as area.005 still counts.
  SceneryArea shortName = Area(1, "Short"), longName = Area(1000, "Long"), lower = Area(5, "Lower");
  shortName.section = "Area.1";
  lower.section = "area.005";
  // The sections are written out of number order so the walk's order shows in the records below.
  WriteCfg({Area(998, "A998"), shortName, Area(1, "A1"), longName, lower, Area(999, "A999")});

  ASSERT_EQ(ReadSceneryLibrary(TestCatalogue(), 22, m_prefix, "C:\\Sim", "Scenery.cfg"), 1);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 4u);
  EXPECT_EQ(FoundName(NumberedEntry(1, "")), "area 1");
  EXPECT_EQ(FoundName(NumberedEntry(998, "")), "area 998");
  EXPECT_EQ(FoundName(NumberedEntry(999, "")), "area 999");
  EXPECT_EQ(FoundName(NumberedEntry(4, "")), "area.005");
  EXPECT_EQ(FoundName(NumberedEntry(2, "")), "(none)");
  EXPECT_EQ(FoundName(NumberedEntry(3, "")), "(none)");
  // Areas are read in number order whatever the order of the sections.
  const SceneryCatalogue& cat = TestCatalogue();
  ASSERT_EQ(cat.count, 4u);
  // The string at byte 76 of each record is compared with the names in area-number order 1, 5,
  // 998, 999, whatever the file order was.
  const char* order[] = {"area 1", "area.005", "area 998", "area 999"};
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_STREQ(reinterpret_cast<const char*>(cat.records[i].bytes.get() + 76), order[i]);
}

// Both catalogues hold entry 1. The count of 2 shows both records are kept, and the lookup gives
// area 2's name, because areas are read by number even though Five is written first.
TEST_F(SceneryLibraryTest, DuplicateGuidGivesTheNameOfTheLowerArea) {
  Write("Sim/Two/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "from area 2")}));
  Write("Sim/Five/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "from area 5")}));
  WriteCfg({Area(5, "Five"), Area(2, "Two")});
  ASSERT_EQ(ReadSceneryLibrary(TestCatalogue(), 22, m_prefix, "C:\\Sim", "Scenery.cfg"), 1);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 2u);
  EXPECT_EQ(FoundName(NumberedEntry(1, "")), "from area 2");
}

// 600 records in area 10 plus 401 in area 20 make 1001. Only 1000 are taken, so entry 999 (the
// 400th of the second file) is the last held and entry 1000 is refused. Looking it up leaves
// ERROR_FILE_NOT_FOUND.
TEST_F(SceneryLibraryTest, ThousandFirstRecordOverAllAreasIsRefused) {
  std::vector<CatalogueEntry> first, second;
  for (uint32_t i = 0; i < 600; ++i) first.push_back(NumberedEntry(i, "a" + std::to_string(i)));
  for (uint32_t i = 600; i < 1001; ++i) second.push_back(NumberedEntry(i, "b" + std::to_string(i)));
  Write("Sim/One/SCENERY.DAT", CatalogueFileBytes(22, first));
  Write("Sim/Two/SCENERY.DAT", CatalogueFileBytes(22, second));
  WriteCfg({Area(10, "One"), Area(20, "Two")});
  ASSERT_EQ(ReadSceneryLibrary(TestCatalogue(), 22, m_prefix, "C:\\Sim", "Scenery.cfg"), 1);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 1000u);
  EXPECT_EQ(FoundName(NumberedEntry(999, "")), "b999");
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(FoundName(NumberedEntry(1000, "")), "(none)");
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
}

// Area 0's folder does not exist, Broken's byte 4 is changed so it is not read as kind 22, and
// Empty is a zero-length file. None adds a record or stops the walk, so area 3 is still read and
// the call returns 1.
TEST_F(SceneryLibraryTest, MissingOrBrokenCatalogueAddsNothingAndTheWalkGoesOn) {
  std::vector<uint8_t> kind5 = CatalogueFileBytes(22, {NumberedEntry(2, "kind 5")});
  kind5[4] = 5;
  Write("Sim/Broken/SCENERY.DAT", kind5);
  Write("Sim/Empty/SCENERY.DAT", {});
  Write("Sim/Good/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "good")}));
  WriteCfg({Area(0, "Missing"), Area(1, "Broken"), Area(2, "Empty"), Area(3, "Good")});
  ASSERT_EQ(ReadSceneryLibrary(TestCatalogue(), 22, m_prefix, "C:\\Sim", "Scenery.cfg"), 1);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 1u);
  EXPECT_EQ(FoundName(NumberedEntry(1, "")), "good");
}

TEST_F(SceneryLibraryTest, LoadingTwiceKeepsOnlyTheSecondLoad) {
  Write("Sim/Scenery/World/SCENERY.DAT",
        CatalogueFileBytes(22, {NumberedEntry(1, "fs2002 a"), NumberedEntry(2, "fs2002 b")}));
  WriteCfg({Area(1, "Scenery\\World")});
  // The second simulator holds a catalogue of kind 27 under the same area folder, so only the kind
  // and folder tell the loads apart.
  Write("Sim9/Scenery/World/SCENERY.DAT", CatalogueFileBytes(27, {NumberedEntry(3, "fs2004")}));
  WriteCfg({Area(1, "Scenery\\World")}, "Sim9");

  ASSERT_EQ(ReadSceneryLibrary(TestCatalogue(), 22, m_prefix, "C:\\Sim", "Scenery.cfg"), 1);
  ASSERT_EQ(CatalogueCount(TestCatalogue()), 2u);
  // A second load replaces the first: the kind becomes 27 and both earlier entries are gone.
  ASSERT_EQ(ReadSceneryLibrary(TestCatalogue(), 27, m_prefix, "C:\\Sim9", "Scenery.cfg"), 1);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 1u);
  EXPECT_EQ(TestCatalogue().kind, 27);
  EXPECT_EQ(FoundName(NumberedEntry(3, "")), "fs2004");
  EXPECT_EQ(FoundName(NumberedEntry(1, "")), "(none)");

  // The same library twice: no record is held twice.
  ASSERT_EQ(ReadSceneryLibrary(TestCatalogue(), 22, m_prefix, "C:\\Sim", "Scenery.cfg"), 1);
  ASSERT_EQ(ReadSceneryLibrary(TestCatalogue(), 22, m_prefix, "C:\\Sim", "Scenery.cfg"), 1);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 2u);
}

TEST_F(SceneryLibraryTest, MissingArgumentKeepsThePreviousCatalogue) {
  Write("Sim/W/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "w")}));
  WriteCfg({Area(1, "W")});
  ASSERT_EQ(ReadSceneryLibrary(TestCatalogue(), 22, m_prefix, "C:\\Sim", "Scenery.cfg"), 1);
  struct Case {
    const char* folder;
    const char* file;
  };
  for (const Case c : {Case{nullptr, "Scenery.cfg"}, Case{"C:\\Sim", nullptr}}) {
    SetLastError(ERROR_SUCCESS);
    // A null folder or file name returns 0 with ERROR_INVALID_PARAMETER and leaves the one record
    // loaded before in place.
    EXPECT_EQ(ReadSceneryLibrary(TestCatalogue(), 22, m_prefix, c.folder, c.file), 0);
    EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CatalogueCount(TestCatalogue()), 1u);
  }
}

TEST_F(SceneryLibraryTest, PathsJoinWithOneBackslashAndStayWithin259Characters) {
  // A simulator folder ending in a backslash: configuration and catalogue
  // paths get no second one. Built so that both paths are exactly 259
  // characters that way; a doubled backslash would make them 260 and refused.
  const std::string folder(246 - 4, 'f');  // "C:\" + folder + "\" is 246 characters
  // 3 for "C:\" plus 242 letters plus 1 for the backslash makes 246, as the assertion checks.
  const std::string sim = "C:\\" + folder + "\\";
  ASSERT_EQ(sim.size(), 246u);
  const std::string config = "Scenery12.cfg";  // 246 + 13 = 259
  formats::WriteFileText(m_dir / ("drive_c/" + folder + "/" + config), SceneryCfgText({Area(1, "A")}));
  Write(folder + "/A/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "a")}));  // "A\SCENERY.DAT": 13

  struct Case {
    const char* name;
    std::string simFolder;
    std::string config;
    uint32_t count;
  };
  // Third case: with two trailing backslashes the folder is 247 characters. Its configuration path
  // is 247 + 11 = 258 and is read, but "A\SCENERY.DAT" makes the catalogue path 260, so nothing is
  // found. The fourth case gets its backslash from the join and comes to 259 again.
  const std::vector<Case> cases = {
      {"both 259 characters", sim, config, 1},
      {"configuration path of 260 characters", sim, config + "x", 0},
      {"catalogue path of 260 characters", sim + "\\", "Scenery.cfg", 0},
      {"without the trailing backslash", sim.substr(0, sim.size() - 1), config, 1},
  };
  // Scenery.cfg serves the third case. The 260-character configuration name is written too, so its
  // refusal comes from the length and not from a missing file.
  formats::WriteFileText(m_dir / ("drive_c/" + folder + "/Scenery.cfg"), SceneryCfgText({Area(1, "A")}));
  formats::WriteFileText(m_dir / ("drive_c/" + folder + "/" + config + "x"), SceneryCfgText({Area(1, "A")}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ReadSceneryLibrary(TestCatalogue(), 22, m_prefix, c.simFolder.c_str(), c.config.c_str()), 1);
    EXPECT_EQ(CatalogueCount(TestCatalogue()), c.count);
  }
  SetLastError(ERROR_SUCCESS);
  // Refused for length, the configuration still gives a return of 1, but the last error is left as
  // ERROR_FILENAME_EXCED_RANGE.
  ASSERT_EQ(ReadSceneryLibrary(TestCatalogue(), 22, m_prefix, sim.c_str(), (config + "x").c_str()), 1);
  EXPECT_EQ(LastError(), ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(SceneryLibraryTest, LocalValueCutByTheReaderIsNotUsed) {
  // Cut at 259 characters this value would still mention ".cab" and so name
  // Scenery\World\; in full it names a folder too long to open.
  Write("Sim/Scenery/World/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "world")}));
  const std::string head = "Scenery\\World\\base.cab";
  // head is 22 characters, so 237 letters bring it to 259 and "\more" makes 264. A reader that
  // kept only the first 259 would see ".cab" and the World folder, so the count of 0 shows the
  // full value was used.
  const std::string local = head + std::string(259 - head.size(), 'z') + "\\more";
  WriteCfg({Area(1, local)});
  ASSERT_EQ(ReadSceneryLibrary(TestCatalogue(), 22, m_prefix, "C:\\Sim", "Scenery.cfg"), 1);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 0u);
}

// The simulator table as detection leaves it: only the rows given have a folder.
std::vector<SimInstall> Table(std::initializer_list<std::pair<int, const char*>> found) {
  // Rows not given keep a default SimInstall with no folder, which LoadSceneryLibrary treats as an
  // invalid row.
  std::vector<SimInstall> table(kSimCount);
  for (const auto& [row, path] : found) table[row].path = path;
  return table;
}

// Under the area folder W, C:\Sim holds both a FILELIST.DAT in scenery and a SCENERY.DAT, so
// reading the wrong kind shows up as the wrong entry number.
TEST_F(SceneryLibraryTest, LoadSceneryLibraryChoosesTheKindByTheRow) {
  // One simulator folder holding a catalogue of each kind in its own place;
  // the row decides which is read.
  Write("Sim/W/scenery/FILELIST.DAT", CatalogueFileBytes(9, {NumberedEntry(9, "kind 9")}));
  Write("Sim/W/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(22, "kind 22")}));
  Write("Sim27/W/SCENERY.DAT", CatalogueFileBytes(27, {NumberedEntry(27, "kind 27")}));
  WriteCfg({Area(1, "W")});
  WriteCfg({Area(1, "W")}, "Sim27");
  struct Case {
    int row;
    const char* folder;
    int kind;
    uint32_t guid;
    const char* found;
  };
  const std::vector<Case> cases = {
      {4, "C:\\Sim", 9, 9, "kind 9"},
      {0, "C:\\Sim", 9, 9, "kind 9"},
      {5, "C:\\Sim", 22, 22, "kind 22"},
      {6, "C:\\Sim27", 27, 27, "kind 27"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const std::vector<SimInstall> table = Table({{c.row, c.folder}});
    SetLastError(ERROR_SUCCESS);
    // Besides returning 1, the load sets the catalogue's kind from the row, which the next check
    // reads.
    EXPECT_EQ(LoadSceneryLibrary(m_prefix, table.data(), c.row, TestCatalogue()), 1);
    EXPECT_EQ(TestCatalogue().kind, c.kind);
    EXPECT_EQ(CatalogueCount(TestCatalogue()), 1u);
    EXPECT_EQ(FoundName(NumberedEntry(c.guid, "")), c.found);
  }
}

// Unlike ReadSceneryLibrary, LoadSceneryLibrary returns 0 with ERROR_FILE_NOT_FOUND when no area
// gives a catalogue or the configuration is missing. For row 4, C:\Sim has only a SCENERY.DAT, not
// the FILELIST.DAT that kind needs. Rows 6, -1 and 7 fail as invalid, and the catalogue stays
// empty each time.
TEST_F(SceneryLibraryTest, LoadSceneryLibraryFailures) {
  Write("Sim/W/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "w")}));
  WriteCfg({Area(1, "W")});
  WriteCfg({Area(1, "Missing"), Area(2, "Scenery\\Gone")}, "NoCatalogues");
  struct Case {
    const char* name;
    std::vector<SimInstall> table;
    int row;
    uint32_t error;
  };
  const std::vector<Case> cases = {
      {"every catalogue missing", Table({{5, "C:\\NoCatalogues"}}), 5, ERROR_FILE_NOT_FOUND},
      {"no Scenery.cfg", Table({{5, "C:\\Nowhere"}}), 5, ERROR_FILE_NOT_FOUND},
      {"kind 9 finds no FILELIST.DAT", Table({{4, "C:\\Sim"}}), 4, ERROR_FILE_NOT_FOUND},
      {"row without a folder", Table({{5, "C:\\Sim"}}), 6, ERROR_INVALID_PARAMETER},
      {"row below the table", Table({{5, "C:\\Sim"}}), -1, ERROR_INVALID_PARAMETER},
      {"row above the table", Table({{5, "C:\\Sim"}}), 7, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadSceneryLibrary(m_prefix, c.table.data(), c.row, TestCatalogue()), 0);
    EXPECT_EQ(LastError(), c.error);
    EXPECT_EQ(CatalogueCount(TestCatalogue()), 0u);
  }
  SetLastError(ERROR_SUCCESS);
  // A null table fails the same way as a bad row.
  EXPECT_EQ(LoadSceneryLibrary(m_prefix, nullptr, 5, TestCatalogue()), 0);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace wexo
