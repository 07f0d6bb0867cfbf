// The simulator the program starts on: "DefaultSim" as read from a
// hand-edited settings file, and the fallbacks when the stored row was not
// found.
#include "sim/sim_choice.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings_cases.h"
#include "core/test_support.h"
#include "format_writer/byte_buffer.h"

namespace wexo {
namespace {

TEST(SimChoice, DefaultSimFromHandEditedFiles) {
  for (const testing::SettingsCase& c : testing::HandEditedSettings()) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string path = dir / "quorvent/wexo_airports.conf";
    if (c.text) formats::WriteFileText(path, *c.text);
    EXPECT_EQ(ReadDefaultSim(path), c.row);
  }
}

TEST(SimChoice, SpecialFilesInPlaceOfTheSettingsFileAreLeftAlone) {
  testing::TempDir dir;
  formats::WriteFileText(dir / "regular.conf", "[General]\nDefaultSim=4\n");
  ASSERT_EQ(::mkfifo((dir / "pipe.conf").c_str(), 0644), 0);
  std::filesystem::create_directory(dir / "folder.conf");
  const struct {
    const char* name;
    bool usable;
    int row;
  } cases[] = {
      {"regular.conf", true, 4}, {"missing.conf", true, 5}, {"pipe.conf", false, 5}, {"folder.conf", false, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SettingsFileUsable(dir / c.name), c.usable);
    EXPECT_EQ(ReadDefaultSim(dir / c.name), c.row);  // at once, whatever is there
  }
}

TEST(SimChoice, SettingsFileFollowsTheConfigFolder) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = oldXdg ? oldXdg : "";
  ::setenv("XDG_CONFIG_HOME", "/srv/config", 1);
  EXPECT_EQ(UserSettingsPath(), "/srv/config/quorvent/wexo_airports.conf");
  testing::TempDir dir;
  ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  formats::WriteFileText(dir / "quorvent/wexo_airports.conf", "[General]\nDefaultSim=6\n");
  EXPECT_EQ(ReadDefaultSim(), 6);
  if (oldXdg)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(SimChoice, StartRowFromWhatWasStoredAndFound) {
  const struct {
    const char* name;
    std::vector<int> found;
    int stored;
    int start;
  } cases[] = {
      {"stored row found", {4, 5, 6}, 6, 6},
      {"stored cfs2 found", {4, 5}, 4, 4},
      {"nothing stored, fs2002 found", {4, 5}, kDefaultSimRow, 5},
      {"stored row not found, fs2002 found", {5, 6}, 4, 5},
      {"stored row not found, only cfs2", {4}, 5, 4},
      {"stored row never enabled", {4}, 2, 4},
      {"stored row out of range", {4, 5}, 99, 5},
      {"stored row negative", {4, 5}, -1, 5},
      {"fs2004 alone is not enough", {6}, 6, -1},
      {"nothing found", {}, 5, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimTable table;
    InitSimTable(table);
    for (int row : c.found) table[row].path = "C:\\Sim" + std::to_string(row);
    EXPECT_EQ(ChooseStartSim(table, c.stored), c.start);
  }
}

}  // namespace
}  // namespace wexo
