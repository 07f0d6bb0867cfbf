/*
 * Checks a reader of Windows-style profile files against the results the system reader would give.
 * Text reaches it three ways: PrivateProfile::Parse on a string, Load through a Windows path
 * inside a Wine prefix, and LoadHostFile on a host path; the free GetPrivateProfileString wraps
 * loading and lookup in one call. Every lookup goes through GetString with a section, a key and a
 * default. The cases pin down ASCII-only case folding, first-occurrence wins, a 259-character cap
 * on values and defaults, the kMaxProfileFileBytes read limit, and the last-error code left by a
 * failed load.
 */
#include "platform/private_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "format_writer/byte_buffer.h"
#include "format_writer/scenery_writer.h"
#include "format_writer/wine_prefix_writer.h"
#include "platform/last_error.h"

namespace wexo {
namespace {

using formats::SceneryArea;
using formats::SceneryCfgText;

// Only the number and the local path are set; SceneryCfgText writes area 1 as section "Area.001"
// and area 7 as "Area.007".
SceneryArea Area(int number, std::string local) {
  SceneryArea a;
  a.number = number;
  a.local = std::move(local);
  return a;
}

// One lookup: the text to parse, the section, key and default passed to GetString, and the string
// it must return.
struct Lookup {
  const char* name;
  std::string text;
  const char* section;
  const char* key;
  const char* defaultValue;
  std::string expected;
};

TEST(PrivateProfileTest, LookupsFollowTheSystemReader) {
  // Giving area 1 a title and an active flag puts several keys in its section, so a case can ask
  // for a key other than Local.
  SceneryArea world = Area(1, "Scenery\\World");
  world.title = "World";
  world.active = true;
  const std::string cfg = SceneryCfgText({world, Area(2, "Scenery\\Cities\\")});
  const std::string longValue(300, 'v');
  // The "zero byte" text is built with an explicit length of 19 so the embedded zero survives in
  // the std::string: "[A]\r\n" (5) + "k=ab" (4) + "\0" (1) + "cd\r\n" (4) + "j=2\r\n" (5). The
  // 300-character value and default are each cut to 259.
  const std::vector<Lookup> cases = {
      {"exact names", cfg, "Area.001", "Local", "ERROR:2", "Scenery\\World"},
      {"section in another case", cfg, "AREA.001", "Local", "ERROR:2", "Scenery\\World"},
      {"key in another case", cfg, "area.002", "LOCAL", "ERROR:2", "Scenery\\Cities\\"},
      {"other key of the section", cfg, "Area.001", "active", "", "TRUE"},
      {"missing section", cfg, "Area.003", "Local", "ERROR:2", "ERROR:2"},
      {"missing key", cfg, "Area.002", "Title", "none", "none"},
      {"key of another section is not found", cfg, "General", "Local", "d", "d"},
      {"lines ending in LF only", "[A]\nk=1\nj=2\n", "a", "J", "", "2"},
      {"last line without an end", "[A]\r\nk=last", "A", "k", "", "last"},
      {"comment line", "[A]\r\n;k=1\r\n", "A", "k", "d", "d"},
      {"comment line with blanks before", "[A]\r\n  \t; k=1\r\nk=2\r\n", "A", "k", "d", "2"},
      {"semicolon inside a value stays", "[A]\r\nk=a ; b\r\n", "A", "k", "", "a ; b"},
      {"blanks around key and value", "[A]\r\n \t k \t=  v w \t\r\n", "A", "k", "", "v w"},
      {"blanks inside the brackets", "[ Area.001 \t]\r\nLocal=x\r\n", "Area.001", "Local", "", "x"},
      {"blanks around the section line", "  [A]  \r\nk=1\r\n", "A", "k", "", "1"},
      {"first key wins", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "", "1"},
      {"first section wins", "[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\nj=3\r\n", "A", "k", "", "1"},
      {"later section of the same name is not consulted", "[A]\r\nk=1\r\n[a]\r\nj=3\r\n", "A", "j", "d", "d"},
      {"empty value", "[A]\r\nk=\r\n", "A", "k", "d", ""},
      {"key without equals sign", "[A]\r\nk\r\n", "A", "k", "d", ""},
      {"value split at the first equals sign", "[A]\r\nk=a=b\r\n", "A", "k", "", "a=b"},
      {"double quotes dropped", "[A]\r\nk=\"a b \"\r\n", "A", "k", "", "a b "},
      {"single quotes dropped", "[A]\r\nk='x'\r\n", "A", "k", "", "x"},
      {"unmatched quotes kept", "[A]\r\nk=\"x'\r\n", "A", "k", "", "\"x'"},
      {"one quote kept", "[A]\r\nk=\"\r\n", "A", "k", "", "\""},
      {"keys before any section", "k=1\r\n[A]\r\n", "", "k", "d", "d"},
      {"unclosed bracket line ignored", "[A]\r\n[B\r\nk=1\r\n", "A", "k", "", "1"},
      {"zero byte ends the line", std::string("[A]\r\nk=ab\0cd\r\nj=2\r\n", 19), "A", "k", "", "ab"},
      {"Windows-1252 bytes unchanged", "[A]\r\nk=Sc\xE9n\xE9rie \x80\r\n", "A", "k", "", "Sc\xE9n\xE9rie \x80"},
      {"non-ASCII letters are not folded", "[\xC9]\r\nk=1\r\n", "\xE9", "k", "d", "d"},
      {"value cut at 259 characters", "[A]\r\nk=" + longValue + "\r\n", "A", "k", "", longValue.substr(0, 259)},
      {"default without its trailing blanks", "", "A", "k", "dflt \t ", "dflt"},
      {"default cut at 259 characters", "", "A", "k", longValue.c_str(), longValue.substr(0, 259)},
  };
  for (const Lookup& c : cases) {
    SCOPED_TRACE(c.name);
    const PrivateProfile p = PrivateProfile::Parse(c.text);
    // Parsing counts as loaded even for the empty texts of the last cases, which then fall back to
    // the default.
    EXPECT_TRUE(p.loaded());
    EXPECT_EQ(p.GetString(c.section, c.key, c.defaultValue), c.expected);
  }
}

TEST(PrivateProfileTest, TellsWhetherAValueWasCut) {
  struct Case {
    size_t length;
    bool cut;
  };
  for (const Case c : {Case{258, false}, Case{259, false}, Case{260, true}, Case{1000, true}}) {
    SCOPED_TRACE(c.length);
    const std::string value(c.length, 'a');
    const PrivateProfile p = PrivateProfile::Parse("[A]\r\nk=" + value + "\r\n");
    // The flag starts at the opposite of the expected answer, so the test proves GetString writes
    // it both ways: 259 characters is not cut, 260 is.
    bool cut = !c.cut;
    EXPECT_EQ(p.GetString("A", "k", "", &cut), value.substr(0, 259));
    EXPECT_EQ(cut, c.cut);
    cut = !c.cut;
    // A missing key returns the default, and the default is capped and flagged exactly like a
    // value.
    EXPECT_EQ(p.GetString("A", "missing", value, &cut), value.substr(0, 259));
    EXPECT_EQ(cut, c.cut);
  }
}

TEST(PrivateProfileTest, TextBeyondTheReadLimitIsIgnored) {
  // A section that ends just inside the limit is read; the line the limit
  // cuts and everything after it are not.
  const std::string head = "[A]\r\nk=1\r\n[B]\r\nk=";
  // The filler is sized so that head, filler and the final "\r\n" fill exactly
  // kMaxProfileFileBytes, which puts section C just past the limit.
  const std::string filler(kMaxProfileFileBytes - head.size() - 2, 'f');
  std::string text = head + filler + "\r\n";
  ASSERT_EQ(text.size(), kMaxProfileFileBytes);
  text += "[C]\r\nk=3\r\n";
  const PrivateProfile p = PrivateProfile::Parse(text);
  EXPECT_EQ(p.GetString("A", "k", "d"), "1");
  // The whole B line lies inside the limit and is read, but the value is still capped at 259.
  EXPECT_EQ(p.GetString("B", "k", "d"), filler.substr(0, 259));
  EXPECT_EQ(p.GetString("C", "k", "d"), "d");

  // Here the B line runs past the limit, so the whole line is dropped and not just its tail, while
  // A before it is still read.
  std::string cutLine = head + std::string(kMaxProfileFileBytes, 'g') + "\r\n";
  const PrivateProfile q = PrivateProfile::Parse(cutLine);
  EXPECT_EQ(q.GetString("A", "k", "d"), "1");
  EXPECT_EQ(q.GetString("B", "k", "d"), "d");
}

TEST(PrivateProfileTest, LoadsThroughWindowsPathsWithoutRegardToCase) {
  testing::TempDir dir;
  const WinePrefix prefix(dir.path());
  formats::WriteWinePrefix(dir.path(), {});
  formats::WriteFileText(dir / "drive_c/Sim/scenery.cfg", SceneryCfgText({Area(7, "Scenery\\World")}));

  // The upper-case Windows path resolves to drive_c/Sim/scenery.cfg inside the prefix even though
  // no letter case matches.
  const PrivateProfile p = PrivateProfile::Load(prefix, "C:\\SIM\\Scenery.CFG");
  EXPECT_TRUE(p.loaded());
  EXPECT_EQ(p.GetString("Area.007", "Local", "ERROR:2"), "Scenery\\World");
  EXPECT_EQ(GetPrivateProfileString(prefix, "area.007", "local", "ERROR:2", "c:\\sim\\SCENERY.cfg"), "Scenery\\World");
  // A host path is used as it is.
  EXPECT_EQ(GetPrivateProfileString(prefix, "Area.007", "Local", "", dir / "drive_c/Sim/scenery.cfg"),
            "Scenery\\World");
}

TEST(PrivateProfileTest, UnreadableFileGivesTheDefault) {
  testing::TempDir dir;
  formats::WriteFileText(dir / "empty.cfg", "");
  struct Case {
    const char* name;
    std::string path;
    bool loaded;
    uint32_t error;
  };
  const std::vector<Case> cases = {
      {"missing file", dir / "missing.cfg", false, ERROR_FILE_NOT_FOUND},
      {"missing folder", dir / "none/missing.cfg", false, ERROR_PATH_NOT_FOUND},
      {"a folder", dir.path(), false, ERROR_ACCESS_DENIED},
      {"empty file", dir / "empty.cfg", true, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The error is reset before each load, so the code checked afterwards comes only from that
    // load.
    SetLastError(ERROR_SUCCESS);
    const PrivateProfile p = PrivateProfile::LoadHostFile(c.path);
    EXPECT_EQ(p.loaded(), c.loaded);
    EXPECT_EQ(LastError(), c.error);
    // A failed load and an empty file both answer with the default; only loaded() and the error
    // code tell them apart.
    EXPECT_EQ(p.GetString("Area.000", "Local", "ERROR:2"), "ERROR:2");
    // With a default-constructed prefix and a host path, the one-call form also returns its
    // default.
    EXPECT_EQ(GetPrivateProfileString(WinePrefix(), "Area.000", "Local", "x", c.path), "x");
  }
}

}  // namespace
}  // namespace wexo
