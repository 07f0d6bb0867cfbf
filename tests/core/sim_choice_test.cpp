// The simulator the program starts on: "DefaultSim" as read from a
// hand-edited settings file, and the fallbacks when the stored row was not
// found.
#include "sim/sim_choice.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/settings_cases.h"
#include "core/test_support.h"
#include "format_writer/byte_buffer.h"
#include "platform/last_error.h"
#include "platform/open_file.h"
#include "platform/user_folders.h"

namespace wexo {
namespace {

// Each case gets its own TempDir, so no file from an earlier case is left behind. The nullopt case
// writes nothing and checks the fallback row for a missing file; for example, "DefaultSim=+6" and
// "0x4" must also read as 5.
TEST(SimChoice, DefaultSimFromHandEditedFiles) {
  for (const testing::SettingsCase& c : testing::HandEditedSettings()) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string path = dir / "quorvent/wexo_airports.conf";
    if (c.text) formats::WriteFileText(path, *c.text);
    // The path is passed explicitly, so this test does not depend on the environment's config
    // folder.
    EXPECT_EQ(ReadDefaultSim(path), c.row);
  }
}

// A FIFO and a directory sit where the settings file would be. Opening a FIFO for reading would
// block until a writer appears, so the reader must reject both without reading them. A missing
// file still counts as usable but reads as 5.
TEST(SimChoice, SpecialFilesInPlaceOfTheSettingsFileAreLeftAlone) {
  testing::TempDir dir;
  formats::WriteFileText(dir / "regular.conf", "[General]\nDefaultSim=4\n");
  // The later pipe case needs the FIFO, so failing to create it stops the test here.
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

// The first value need not exist, because UserSettingsPath only builds a path string. The second
// value points at a real folder, so the no-argument ReadDefaultSim must find 6 there.
TEST(SimChoice, SettingsFileFollowsTheConfigFolder) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  // The value is copied now because setenv may overwrite the storage that getenv returned.
  const std::string saved = oldXdg ? oldXdg : "";
  ::setenv("XDG_CONFIG_HOME", "/srv/config", 1);
  EXPECT_EQ(UserSettingsPath(), "/srv/config/quorvent/wexo_airports.conf");
  testing::TempDir dir;
  ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  formats::WriteFileText(dir / "quorvent/wexo_airports.conf", "[General]\nDefaultSim=6\n");
  EXPECT_EQ(ReadDefaultSim(), 6);
  // Restores the earlier state: the old value if there was one, otherwise unset, so later tests
  // see the original environment.
  if (oldXdg)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // The old value is copied before any change because the pointer from getenv may not survive
  // setenv. A nullptr value unsets the variable instead of setting it.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // Objects in one scope are destroyed in reverse order, so stacked ScopedEnv objects restore the
  // variables in the right sequence.
  ~ScopedEnv() {
    if (m_old)
      ::setenv(m_name, m_old->c_str(), 1);
    else
      ::unsetenv(m_name);
  }
  // Copying is not allowed, so no two objects restore the same saved value.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // This is kept as a raw pointer, so the name must outlive the object; the string literals used
  // here do.
  const char* m_name;
  // Empty means the variable was unset when the object was built.
  std::optional<std::string> m_old;
};

// Config, cache and data folders follow one rule: the XDG variable when it
// holds an absolute path, else the folder under an absolute $HOME, else none.
TEST(UserFolders, OneRuleForConfigCacheAndData) {
  // Worked cases: "config" with HOME=/home/ann is relative, so the result is /home/ann/.config. An
  // empty value behaves like unset. A relative HOME such as "ann" yields an empty result.
  const struct {
    UserFolderKind kind;
    const char* variable;
    const char* value;  // nullptr: unset
    const char* home;   // nullptr: unset
    const char* folder;
  } cases[] = {
      {UserFolderKind::Config, "XDG_CONFIG_HOME", "/srv/config", "/home/ann", "/srv/config"},
      {UserFolderKind::Config, "XDG_CONFIG_HOME", "config", "/home/ann", "/home/ann/.config"},
      {UserFolderKind::Config, "XDG_CONFIG_HOME", "", "/home/ann", "/home/ann/.config"},
      {UserFolderKind::Config, "XDG_CONFIG_HOME", nullptr, "/home/ann", "/home/ann/.config"},
      {UserFolderKind::Config, "XDG_CONFIG_HOME", nullptr, "ann", ""},
      {UserFolderKind::Config, "XDG_CONFIG_HOME", "./config", nullptr, ""},
      {UserFolderKind::Cache, "XDG_CACHE_HOME", "/srv/cache", "/home/ann", "/srv/cache"},
      {UserFolderKind::Cache, "XDG_CACHE_HOME", "cache", "/home/ann", "/home/ann/.cache"},
      {UserFolderKind::Cache, "XDG_CACHE_HOME", nullptr, "/home/ann", "/home/ann/.cache"},
      {UserFolderKind::Cache, "XDG_CACHE_HOME", nullptr, "", ""},
      {UserFolderKind::Data, "XDG_DATA_HOME", "/srv/data", "/home/ann", "/srv/data"},
      {UserFolderKind::Data, "XDG_DATA_HOME", "../data", "/home/ann", "/home/ann/.local/share"},
      {UserFolderKind::Data, "XDG_DATA_HOME", nullptr, "/home/ann", "/home/ann/.local/share"},
      {UserFolderKind::Data, "XDG_DATA_HOME", nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(unset)") +
                 " HOME=" + (c.home ? c.home : "(unset)"));
    // The variable is set before HOME and restored after it at the end of each iteration, so every
    // case starts from the environment the loop began with.
    const ScopedEnv variable(c.variable, c.value);
    const ScopedEnv home("HOME", c.home);
    EXPECT_EQ(UserFolder(c.kind), c.folder);
  }
}

// The settings file, the search cache and the sample simulator lie in those
// folders; without a folder nothing is read or stored, rather than a file in
// the working directory.
TEST(UserFolders, SettingsAndCacheFollowThem) {
  {
    // All three variables are relative, so each folder falls back to the one under the absolute
    // HOME.
    const ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
    const ScopedEnv cache("XDG_CACHE_HOME", "relative/cache");
    const ScopedEnv data("XDG_DATA_HOME", "relative/data");
    const ScopedEnv home("HOME", "/home/ann");
    EXPECT_EQ(UserSettingsPath(), "/home/ann/.config/quorvent/wexo_airports.conf");
    EXPECT_EQ(SampleSimulatorFolder(), "/home/ann/.local/share/quorvent/wexo_airports/sample");
    const std::string cachePath = SearchCachePath(WinePrefix("/home/ann/.wine"), "C:\\FS2002\\");
    // rfind with position 0 checks only the prefix; the text after "search-" is not fixed by this
    // test.
    EXPECT_EQ(cachePath.rfind("/home/ann/.cache/quorvent/wexo_airports/search-", 0), 0u) << cachePath;
  }
  {
    const ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
    const ScopedEnv cache("XDG_CACHE_HOME", nullptr);
    const ScopedEnv data("XDG_DATA_HOME", nullptr);
    // HOME is unset and the config variable is relative, so no folder can be found and every
    // derived path is empty.
    const ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(UserSettingsPath(), "");
    EXPECT_EQ(SampleSimulatorFolder(), "");
    EXPECT_EQ(SearchCachePath(WinePrefix("/home/ann/.wine"), "C:\\FS2002\\"), "");
    EXPECT_FALSE(SettingsFileUsable(UserSettingsPath()));
    // With an empty path nothing is read, not even from the working directory, and the built-in
    // row is used.
    EXPECT_EQ(ReadDefaultSim(), kDefaultSimRow);
  }
}

// Example: row 4 is stored, but only {5,6} are found, so the start is 5. When {6} is found alone,
// no row is usable and the result is -1.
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
    // A row counts as found when it has a path; every other row keeps the value InitSimTable gave
    // it.
    for (int row : c.found) table[row].path = "C:\\Sim" + std::to_string(row);
    EXPECT_EQ(ChooseStartSim(table, c.stored), c.start);
  }
}

// The registry code is mapped as follows: ERROR_PATH_NOT_FOUND becomes ERROR_FILE_NOT_FOUND,
// ERROR_ACCESS_DENIED passes through, and a clean read with no usable row also gives
// ERROR_FILE_NOT_FOUND.
TEST(SimChoice, StartDecisionTellsWhyNothingStarts) {
  // The code the "cannot be located" message of the window, the sample
  // offer and the query tool shows.
  const struct {
    const char* name;
    std::vector<int> found;
    uint32_t registryCode;
    int row;
    uint32_t code;
  } cases[] = {
      {"fs2002 found", {5, 6}, 0, 5, 0},
      {"no registry file: nothing installed", {}, ERROR_FILE_NOT_FOUND, -1, ERROR_FILE_NOT_FOUND},
      {"no prefix folder: nothing installed", {}, ERROR_PATH_NOT_FOUND, -1, ERROR_FILE_NOT_FOUND},
      {"registry file unreadable", {}, ERROR_ACCESS_DENIED, -1, ERROR_ACCESS_DENIED},
      {"registry read, nothing in it", {}, 0, -1, ERROR_FILE_NOT_FOUND},
      {"fs2004 alone: detection succeeded", {6}, 0, -1, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimTable table;
    InitSimTable(table);
    for (int row : c.found) table[row].path = "C:\\Sim" + std::to_string(row);
    // Only the code is set; this test relies on no other field of FileFailure.
    FileFailure registry;
    registry.code = c.registryCode;
    const StartDecision start = DecideStartSim(table, kDefaultSimRow, registry);
    EXPECT_EQ(start.row, c.row);
    EXPECT_EQ(start.code, c.code);
  }
}

}  // namespace
}  // namespace wexo
