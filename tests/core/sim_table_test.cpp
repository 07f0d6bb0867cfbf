// The simulator table: which rows are looked up, what the registry gives
// them, and a whole detection over a generated Wine prefix.
#include <gtest/gtest.h>

#include "core/test_support.h"
#include "format_writer/index_writer.h"
#include "format_writer/wine_prefix_writer.h"
#include "index/airport_search.h"
#include "platform/host_path.h"
#include "platform/last_error.h"
#include "platform/wine_registry.h"
#include "sim/sim_table.h"

namespace wexo {
namespace {

using formats::RegistryKey;
using formats::StringValue;

// Key paths for four rows, spelled with "Software"; row 5's own regKey starts with upper-case
// SOFTWARE, so these cases also need the lookup to ignore case.
constexpr const char* kFs9 = "Software\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0";
constexpr const char* kFs8 = "Software\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0";
constexpr const char* kCfs2 = "Software\\Microsoft\\Microsoft Games\\Combat Flight Simulator\\2.0";
constexpr const char* kFs95 = "Software\\Microsoft\\Microsoft Games\\Flight Simulator\\6.0";

// Writes the keys as system.reg text with the format writer and parses that text back, so
// detection reads values through the same parser a file in a prefix goes through.
WineRegistry Registry(const std::vector<RegistryKey>& keys) {
  return WineRegistry::Parse(formats::SystemRegText(keys));
}

class SimTable_ : public ::testing::Test {
 protected:
  SimTable table;
};

// InitSimTable returns 1 and leaves every row enabled, with no path, in the order of shortNames.
TEST_F(SimTable_, RowsCarryTheirConstantsInOrder) {
  ASSERT_EQ(InitSimTable(table), 1);
  const char* shortNames[] = {"FS95", "FS98", "CFS1", "FS2K", "CFS2", "FS22", "FS24"};
  for (int row = 0; row < kSimCount; ++row) {
    EXPECT_STREQ(table[row].shortName, shortNames[row]);
    EXPECT_EQ(table[row].enabled, 1);
    EXPECT_FALSE(table[row].path);
  }
  EXPECT_STREQ(table[4].displayName, "Combat Flight Simulator Version 2");
  // Row 6 reads the value EXE PATH but row 0 reads PATH; the "value name differs" case below
  // relies on this.
  EXPECT_STREQ(table[6].regValue, "EXE PATH");
  EXPECT_STREQ(table[0].regValue, "PATH");
  EXPECT_STREQ(table[5].regKey, "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0");
}

TEST_F(SimTable_, DetectionFollowsTheMask) {
  struct Case {
    const char* what;
    uint32_t mask;
    std::vector<RegistryKey> keys;
    int result;
    int found;
    std::vector<int> foundRows;
  };
  // The cases require that a row be searched only when its mask bit is set: 112 is 64+32+16, bits
  // 4 to 6, so row 0's key is passed over, while 127 sets bits 0 to 6 and finds it.
  const Case cases[] = {
      {"mask 112, only row 0 present", 112, {{kFs95, {StringValue("PATH", "C:\\FS95")}}}, 0, 0, {}},
      {"mask 127, only row 0 present", 127, {{kFs95, {StringValue("PATH", "C:\\FS95")}}}, 1, 1, {0}},
      {"mask 112, rows 4 5 6",
       112,
       {{kCfs2, {StringValue("EXE PATH", "C:\\CFS2")}},
        {kFs8, {StringValue("EXE PATH", "C:\\FS2002")}},
        {kFs9, {StringValue("EXE PATH", "C:\\FS9\\")}}},
       1,
       3,
       {4, 5, 6}},
      {"bits above 6 change nothing", 112 | 0xFFFFFF80u, {{kFs8, {StringValue("EXE PATH", "C:\\FS2002")}}}, 1, 1, {5}},
      {"value name differs", 112, {{kFs9, {StringValue("PATH", "C:\\FS9")}}}, 0, 0, {}},
      {"no keys at all", 112, {}, 0, 0, {}},
  };
  // The table carries over from case to case, so each expected count also requires that a
  // detection keeps nothing found by an earlier case, as when the one-row case follows the
  // three-row one.
  for (const auto& c : cases) {
    const WineRegistry reg = Registry(c.keys);
    // Cleared first so that ERROR_FILE_NOT_FOUND can only come from this call; a result of 0 means
    // no enabled row had its value.
    SetLastError(0);
    EXPECT_EQ(DetectSimInstalls(table, c.mask, reg), c.result) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND) << c.what;
    }
    EXPECT_EQ(CountFoundSims(table), c.found) << c.what;
    for (int row : c.foundRows) EXPECT_TRUE(table[row].path) << c.what << " row " << row;
  }
}

TEST_F(SimTable_, PathIsTheStoredTextWhateverItsTerminator) {
  // The value's bytes become the path up to their first zero, or all of them when there is none:
  // {'C', ':', 0, 'x', 'y'} gives C:, and an empty string still counts as found.
  const WineRegistry reg = Registry({
      {kFs8, {StringValue("EXE PATH", "")}},                              // zero length: found, empty
      {kFs9, {formats::HexValue("EXE PATH", {'C', ':', '\\', 'F'})}},     // no terminating zero
      {kCfs2, {formats::HexValue("EXE PATH", {'C', ':', 0, 'x', 'y'})}},  // text ends at its zero
  });
  ASSERT_EQ(DetectSimInstalls(table, 127, reg), 1);
  ASSERT_TRUE(table[5].path);
  EXPECT_EQ(*table[5].path, "");
  EXPECT_EQ(*table[6].path, "C:\\F");
  EXPECT_EQ(*table[4].path, "C:");
  EXPECT_EQ(CountFoundSims(table), 3);
}

TEST_F(SimTable_, MaskAndMissingTable) {
  InitSimTable(table);
  // Among bits 0 to 6, 5 sets only bits 0 and 2, so just rows 0 and 2 stay enabled; the bits from
  // 7 up in 0xFFFFFF80 change nothing.
  ApplySimEnableMask(table, 5 | 0xFFFFFF80u);
  const int expected[] = {1, 0, 1, 0, 0, 0, 0};
  for (int row = 0; row < kSimCount; ++row) EXPECT_EQ(table[row].enabled, expected[row]);
  SetLastError(0);
  // A null table is refused with 0 and ERROR_INVALID_PARAMETER, whatever registry or prefix comes
  // with it.
  EXPECT_EQ(DetectSimInstalls(nullptr, 127, WineRegistry()), 0);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(DetectSupportedSims(nullptr, WinePrefix("/nonexistent")), 0);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  // Indices below 0, or from 7 up, past the seven rows, give nullptr.
  EXPECT_EQ(SimPath(table, -1), nullptr);
  EXPECT_EQ(SimPath(table, 7), nullptr);
}

// The whole road: a generated prefix, detection in it, the
// index pair under drive C: opened by its Windows path, a search over it.
TEST_F(SimTable_, FindsASimulatorInAWinePrefixAndSearchesIt) {
  testing::TempDir prefix;
  // The only key lies under Wow6432Node, so detection must read the 32-bit view of the registry to
  // fill row kSimFs2004.
  formats::WriteWinePrefix(prefix.path(),
                           {{std::string("Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0"),
                             {StringValue("EXE PATH", "C:\\Program Files\\Microsoft Games\\FS9\\")}}});
  formats::IndexWriter w;
  const uint32_t city =
      w.AddCity("Seattle", w.AddState("Washington", w.AddCountry("United States", w.AddRegion("North America"))));
  w.AddAirport("Seattle-Tacoma Intl", "KSEA", city);
  w.AddAirport("Boeing Field", "KBFI", city);
  // The host folder is in lower case while the registry says Program Files\...\FS9, so opening the
  // pair by that Windows path needs folder names matched without case.
  w.WriteTo(prefix / "drive_c/program files/Microsoft Games/fs9");

  const WinePrefix wine(prefix.path());
  ASSERT_EQ(DetectSupportedSims(table, wine), 1);
  EXPECT_EQ(CountFoundSims(table), 1);
  const std::string* folder = SimPath(table, kSimFs2004);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(*folder, "C:\\Program Files\\Microsoft Games\\FS9\\");

  FacilityIndex index;
  ASSERT_EQ(wexo::testing::OpenPairMessage(wine, *folder, index), "");
  AirportQuery q;
  // A lower-case query against the stored KSEA; one row out of the two airports written gives the
  // count text below.
  q.id = "ksea";
  const auto result = SearchAirports(index, q);
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_STREQ(AirportRowCell(index, result.rows[0], 0), "Seattle-Tacoma Intl");
  EXPECT_EQ(result.countText, "(1 of 2 airports found)");
}

}  // namespace
}  // namespace wexo
