/*
 * Checks how HostPath turns a Windows drive path or a host path into a real path under a Wine
 * prefix, matching each name against disk case-insensitively. A parameterised fixture builds a
 * scratch prefix whose folders differ in case and spelling from the paths the table asks for. Each
 * row's placeholders are expanded before the call, and both the returned path and the
 * folder-missing flag are checked. Separate tests cover two independent prefixes, a
 * default-constructed prefix, and how WinePrefixFromEnvironment picks its root from WINEPREFIX and
 * HOME, using ScopedEnv to restore both variables afterwards.
 */
#include "platform/host_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "core/test_support.h"
#include "format_writer/byte_buffer.h"
#include "format_writer/wine_prefix_writer.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;

// One table row; an empty expected string means HostPath must return an empty path, as the '?' and
// '*' rows require.
struct PathCase {
  const char* name;
  std::string path;      // {dir}: the scratch folder; {dirb}: the same with backslashes
  std::string expected;  // {c}: <prefix>/dosdevices/c:; {prefix}; {dir}
  // Expected flag value: set when a folder before the last component is not found, or when the
  // drive has no mapping, but not when only the last component is missing.
  bool folderMissing;
};

// Lets gtest print a row by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// A prefix whose drive C: holds a simulator's scenery folders in lower case,
// as a case-preserving copy from another disk leaves them.
class HostPathTable : public ::testing::TestWithParam<PathCase> {
 protected:
  // Some names on disk differ only in case, so lookups must pick among several matches;
  // WriteWinePrefix is given no extra settings.
  void SetUp() override {
    formats::WriteWinePrefix(m_prefix, {});
    const std::string c = m_prefix + "/drive_c";
    formats::WriteFileText(c + "/program files/Sim/scenery/world/scenery.dat", "x");
    // ABC and abc both match "Abc"; the first_in_name_order row expects ABC, since 'A' (0x41)
    // sorts before 'a' (0x61).
    fs::create_directories(c + "/Dup/ABC");
    fs::create_directories(c + "/Dup/abc");
    // Both spellings exist so that an exact match can be shown to beat an earlier case-insensitive
    // one.
    fs::create_directories(c + "/Exact/Scenery");
    fs::create_directories(c + "/Exact/scenery");
    // Names as Wine keeps them on disk: UTF-8.
    formats::WriteFileText(c + "/FS2002 \u00dcber/Scenery/N\u00c4me/Caf\u00e9.bgl", "x");
    // These characters sit in Windows-1252 at 0x80 to 0x9F and 0xFF, outside the Latin-1 range, so
    // they test more than a plain byte-to-code-point mapping.
    formats::WriteFileText(c + "/Euro \u20ac/Stra\u00dfe/\u0152uvre \u0160\u017d\u0178.dat", "x");
    // A folder whose name holds the '?' a lossy conversion makes.
    fs::create_directories(c + "/FS2002 ?ber/Scenery");
  }

  // Replaces every occurrence of each placeholder; with a scratch folder of /tmp/x, "{dirb}\\wine"
  // becomes "\\tmp\\x\\wine".
  std::string Expand(std::string s) const {
    std::string backslashed = m_dir.path();
    for (auto& ch : backslashed)
      if (ch == '/') ch = '\\';
    const std::pair<std::string, std::string> subs[] = {
        {"{c}", m_prefix + "/dosdevices/c:"}, {"{prefix}", m_prefix}, {"{dirb}", backslashed}, {"{dir}", m_dir.path()}};
    for (const auto& [from, to] : subs)
      for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
    return s;
  }

  testing::TempDir m_dir;
  // Declared after m_dir so the scratch folder exists before the prefix path is built from it.
  std::string m_prefix = m_dir / "wine";
};

TEST_P(HostPathTable, Resolves) {
  const PathCase& c = GetParam();
  // Starts as the opposite of the expected value, so a HostPath that never writes the flag fails
  // the check.
  bool folderMissing = !c.folderMissing;
  const WinePrefix prefix(m_prefix);
  EXPECT_EQ(HostPath(prefix, Expand(c.path), &folderMissing), Expand(c.expected));
  EXPECT_EQ(folderMissing, c.folderMissing);
  // Passing no flag pointer must not change the resolved path.
  EXPECT_EQ(HostPath(prefix, Expand(c.path)), Expand(c.expected));  // the flag is optional
}

// The on-disk names are lower case except Sim, which SetUp created as spelled.
const std::string kWorld = "{c}/program files/Sim/scenery/world";

// The lambda makes each row's name the test's suffix, so names must be unique identifiers. The
// rows show that drive paths resolve "." and ".." by name and never climb above the drive root.
// Components after the first missing folder are kept as typed. An unmapped drive letter becomes a
// lower-case dosdevices entry. Host paths keep ".." literally but still fix the case of each name.
// Windows-1252 input bytes match UTF-8 names on disk. A '?' or '*' in a drive path yields an empty
// result, but not in a host path.
INSTANTIATE_TEST_SUITE_P(
    HostPath, HostPathTable,
    ::testing::Values(
        PathCase{"windows_path_other_case", "C:\\Program Files\\Sim\\Scenery\\World\\SCENERY.DAT",
                 kWorld + "/scenery.dat", false},
        PathCase{"lower_case_drive", "c:\\PROGRAM FILES\\sim\\SCENERY\\world\\Scenery.Dat", kWorld + "/scenery.dat",
                 false},
        PathCase{"mixed_separators", "C:/Program Files\\Sim/Scenery\\World/scenery.dat", kWorld + "/scenery.dat",
                 false},
        PathCase{"doubled_separators", "C:\\\\Program Files\\\\Sim\\Scenery\\World\\scenery.dat",
                 kWorld + "/scenery.dat", false},
        PathCase{"folder_with_trailing_separator", "C:\\Program Files\\Sim\\Scenery\\World\\", kWorld, false},
        PathCase{"drive_root", "C:\\", "{c}", false},
        PathCase{"dots_resolved_by_name", "C:\\Program Files\\.\\Sim\\Texture\\..\\Scenery\\World\\scenery.dat",
                 kWorld + "/scenery.dat", false},
        PathCase{"dot_dot_stays_on_the_drive", "C:\\..\\..\\..\\Program Files\\Sim\\Scenery\\World\\scenery.dat",
                 kWorld + "/scenery.dat", false},
        PathCase{"missing_last_component", "C:\\Program Files\\Sim\\Scenery\\World\\Missing.bgl",
                 kWorld + "/Missing.bgl", false},
        PathCase{"missing_folder_on_the_way", "C:\\Program Files\\Sim\\Addon\\Scenery\\x.bgl",
                 "{c}/program files/Sim/Addon/Scenery/x.bgl", true},
        PathCase{"drive_not_mapped", "Q:\\x.bgl", "{prefix}/dosdevices/q:/x.bgl", true},
        PathCase{"exact_spelling_wins", "C:\\Exact\\scenery", "{c}/Exact/scenery", false},
        PathCase{"first_in_name_order", "C:\\Dup\\Abc", "{c}/Dup/ABC", false},
        PathCase{"host_path_with_backslashes", "{dirb}\\wine\\drive_c\\PROGRAM FILES\\sim\\scenery\\WORLD\\scenery.dat",
                 "{dir}/wine/drive_c/program files/Sim/scenery/world/scenery.dat", false},
        PathCase{"host_path_exact", "{dir}/wine/drive_c/program files/Sim/scenery/world/scenery.dat",
                 "{dir}/wine/drive_c/program files/Sim/scenery/world/scenery.dat", false},
        PathCase{"host_path_dot_dot_kept", "{dir}/wine/drive_c/../DRIVE_C/dup", "{dir}/wine/drive_c/../drive_c/Dup",
                 false},
        PathCase{"host_path_missing_folder", "{dir}/nowhere/x.bgl", "{dir}/nowhere/x.bgl", true},
        PathCase{"host_path_missing_last", "{dir}/wine/x.bgl", "{dir}/wine/x.bgl", false},
        // The program's names are Windows-1252 bytes; the names on disk UTF-8.
        PathCase{"accents_exact",
                 "C:\\FS2002 \xDC"
                 "ber\\Scenery\\N\xC4me\\Caf\xE9.bgl",
                 "{c}/FS2002 \u00dcber/Scenery/N\u00c4me/Caf\u00e9.bgl", false},
        PathCase{"accents_other_case",
                 "c:\\fs2002 \xFC"
                 "BER\\scenery\\n\xE4ME\\CAF\xC9.BGL",
                 "{c}/FS2002 \u00dcber/Scenery/N\u00c4me/Caf\u00e9.bgl", false},
        PathCase{"euro_sharp_s_and_the_letters_above_latin_1",
                 "C:\\EURO \x80\\STRA\xDF"
                 "E\\\x9C"
                 "UVRE \x9A\x9E\xFF.DAT",
                 "{c}/Euro \u20ac/Stra\u00dfe/\u0152uvre \u0160\u017d\u0178.dat", false},
        PathCase{"accent_is_not_its_base_letter", "C:\\FS2002 Uber\\Scenery", "{c}/FS2002 Uber/Scenery", true},
        PathCase{"missing_accented_name_spelled_in_utf8",
                 "C:\\FS2002 \xDC"
                 "ber\\Scenery\\N\xD6me\\x.bgl",
                 "{c}/FS2002 \u00dcber/Scenery/N\u00d6me/x.bgl", true},
        // '?' is what the registry's conversion leaves of a character the code
        // page cannot hold: never looked up, even where a name would match it.
        PathCase{"question_mark_is_never_looked_up", "C:\\FS2002 ?ber\\Scenery", "", false},
        PathCase{"question_mark_last",
                 "C:\\FS2002 \xDC"
                 "ber\\?",
                 "", false},
        PathCase{"star_in_a_name", "C:\\Dup\\AB*", "", false},
        PathCase{"question_mark_in_a_host_path_is_a_name", "{dir}/wine/drive_c/FS2002 ?ber/Scenery",
                 "{dir}/wine/drive_c/FS2002 ?ber/Scenery", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets or clears one environment variable for the life of the object.
class ScopedEnv {
 public:
  // Saves the old value before changing it; a nullopt value unsets the variable.
  ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // Restores the saved value, or unsets the variable if it was unset on entry.
  ~ScopedEnv() {
    if (m_old)
      ::setenv(m_name, m_old->c_str(), 1);
    else
      ::unsetenv(m_name);
  }

 private:
  // Only the pointer is kept, so the name string must outlive this object; the callers pass
  // literals.
  const char* m_name;
  // Empty when the variable was unset on entry.
  std::optional<std::string> m_old;
};

// The prefix is a value: two read side by side resolve the same drive path
// each into its own folder, and no prefix maps no drive at all.
TEST(WinePrefix, TwoPrefixesSideBySideAndNone) {
  testing::TempDir dir;
  for (const char* name : {"a", "b"}) {
    fs::create_directories(dir / (std::string(name) + "/drive_c/FS2002"));
    fs::create_directories(dir / (std::string(name) + "/dosdevices"));
    // The relative target resolves from inside dosdevices, so c: points at this prefix's own
    // drive_c.
    fs::create_directory_symlink("../drive_c", dir / (std::string(name) + "/dosdevices/c:"));
  }
  const WinePrefix a(dir / "a"), b(dir / "b");
  // The result keeps the dosdevices/c: route instead of following the link into drive_c.
  EXPECT_EQ(HostPath(a, "C:\\fs2002"), dir / "a/dosdevices/c:/FS2002");
  EXPECT_EQ(HostPath(b, "C:\\fs2002"), dir / "b/dosdevices/c:/FS2002");
  bool folderMissing = false;
  // A default prefix maps no drive, so a drive path gives an empty result and sets the flag.
  EXPECT_EQ(HostPath(WinePrefix(), "C:\\fs2002", &folderMissing), "");
  EXPECT_TRUE(folderMissing);
  // Host paths still resolve without a prefix: fs2002 is matched to the FS2002 folder.
  EXPECT_EQ(HostPath(WinePrefix(), dir / "a/drive_c/fs2002"), dir / "a/drive_c/FS2002");
  EXPECT_EQ(a.SystemReg(), dir / "a/system.reg");
}

TEST(WinePrefix, FromTheEnvironment) {
  const struct {
    const char* name;
    std::optional<std::string> winePrefix;
    std::optional<std::string> home;
    std::string expected;
  } cases[] = {
      {"wineprefix_set", "/srv/games/wine", "/home/pilot", "/srv/games/wine"},
      {"wineprefix_empty", "", "/home/pilot", "/home/pilot/.wine"},
      {"wineprefix_unset", std::nullopt, "/home/pilot", "/home/pilot/.wine"},
      {"no_home", std::nullopt, std::nullopt, "./.wine"},
  };
  // An empty WINEPREFIX counts as unset, and with no HOME the root falls back to "./.wine".
  for (const auto& c : cases) {
    // Both guards are destroyed at the end of each iteration, restoring the environment before the
    // next row.
    ScopedEnv prefix("WINEPREFIX", c.winePrefix);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(WinePrefixFromEnvironment().Root(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace wexo
