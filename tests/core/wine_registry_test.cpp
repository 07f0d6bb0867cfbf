/*
 * Tests the parser of Wine's system.reg text and the writer that produces such files for the other
 * tests. A sample 64-bit registry drives a table of queries covering the 32-bit view,
 * case-insensitive names, each value encoding and absent keys. A second table parses one small
 * file per case to fix which malformed lines are skipped and what survives them. Other tests cover
 * refused headers, missing files and loading a prefix from disk. The writer is checked against its
 * exact text and then parsed back, so writer and reader are tested against each other.
 */
#include "platform/wine_registry.h"
#include "platform/host_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "format_writer/wine_prefix_writer.h"

namespace wexo {
namespace {

using formats::DwordValue;
using formats::HexValue;
using formats::RegistryKey;
using formats::StringValue;

// Raw value bytes, as queries return them for dword and hex values.
std::string Bytes(std::initializer_list<uint8_t> b) { return std::string(b.begin(), b.end()); }
// Appends the zero that string values keep, since queries return a string with its terminator; the
// comma operator yields text after the push.
std::string Sz(std::string text) { return text.push_back('\0'), text; }

constexpr const char* kFs9 = "Software\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0";
constexpr const char* kCfs2 = "Software\\Microsoft\\Microsoft Games\\Combat Flight Simulator\\2.0";

// A 64-bit prefix as Wine leaves it after a 32-bit installer of Flight
// Simulator 2004 (its keys under Wow6432Node) and of Combat Flight Simulator 2
// (its key in the plain view), with a stale 64-bit FS9 key beside them.
const char kSystemReg[] = R"(WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

[Software\\Microsoft\\Microsoft Games\\Combat Flight Simulator\\2.0] 1700000000
#time=1da1747c66d0000
"EXE PATH"="D:\\CFS2\\"

[Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0] 1700000100
#time=1da1747ed29b000
"EXE PATH"="C:\\Program Files\\Microsoft Games\\Flight Simulator 9\\"
"PATH"="C:\\Program Files\\Microsoft Games\\Flight Simulator 9"
@="Flight Simulator 2004"
"Installed"=dword:00000001
"Lang"=dword:0000007b
"Owner"="Ren\x00e9 \"Ace\" M\xfcller"
"Tabbed"="a\tb\nc\rd\\e\101\0"
"Notes"=str(2):"%ProgramFiles%\\FS9"
"Missions"=str(7):"Tour\0Race"
"Signature"=hex:de,ad,be,ef,00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,\
  11,12,13
"Caption"=hex(7):41,00,00,00
"Odd"=hex(1):41,00,42
"Big"=hex(b):01,00,00,00,00,00,00,00
"Empty"=hex:
"Word"=str(4):"A"

[Software\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0] 1700000200
#time=1da1748140d9000
"EXE PATH"="C:\\Stale 64-bit view\\"
"Only64"="x"

[Software\\Caf\x00c9\\\x0160koda] 1700000300
#time=1da17483ae77000
"\x00c9t\x00e9"="summer"

[System\\CurrentControlSet\\Control\\Session Manager\\Environment] 1700000400
#time=1da1748610b5000
#class="Environment"
"ProgramFiles"="C:\\Program Files"
)";

// nullopt in expected means the query must find no value.
struct QueryCase {
  const char* name;
  std::string key;
  std::string value;
  std::optional<std::string> expected;
};

// When a key exists under Software\Wow6432Node it is the one read: wow_view_first gets its EXE
// PATH, not the plain 9.0 key's, and wow_key_hides_plain_key_values finds no Only64 though the
// plain key has one; a key with no Wow6432Node twin is read from the plain view.
std::vector<QueryCase> SampleQueries() {
  // Typed values come back as bytes: dword:0000007b is 7B 00 00 00, the octal \101 in Tabbed is A,
  // so that string is 11 bytes before Sz adds the terminator, and str(2) and str(7) come back as
  // plain strings do.
  const std::string fs9 = kFs9;
  // hex(7) and hex(1) bytes are UTF-16LE text converted to Windows-1252: 41,00,00,00 gives A and a
  // zero, and the odd last byte of 41,00,42 is dropped; hex(b) and str(4) keep the stored bytes,
  // the latter being the UTF-16LE A and its terminator.
  return {
      {"wow_view_first", fs9, "EXE PATH", Sz("C:\\Program Files\\Microsoft Games\\Flight Simulator 9\\")},
      {"other_case", "SOFTWARE\\MICROSOFT\\microsoft games\\FLIGHT SIMULATOR\\9.0", "exe path",
       Sz("C:\\Program Files\\Microsoft Games\\Flight Simulator 9\\")},
      {"wow_spelled_out", "software\\WOW6432NODE\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0", "PATH",
       Sz("C:\\Program Files\\Microsoft Games\\Flight Simulator 9")},
      {"plain_view_without_wow_key", kCfs2, "EXE PATH", Sz("D:\\CFS2\\")},
      {"wow_key_hides_plain_key_values", fs9, "Only64", std::nullopt},
      {"default_value", fs9, "", Sz("Flight Simulator 2004")},
      {"dword_one", fs9, "Installed", Bytes({1, 0, 0, 0})},
      {"dword_hex", fs9, "Lang", Bytes({0x7B, 0, 0, 0})},
      {"escaped_quotes_and_non_ascii", fs9, "Owner", Sz("Ren\xE9 \"Ace\" M\xFCller")},
      {"control_escapes_and_octal", fs9, "Tabbed", Sz(std::string("a\tb\nc\rd\\eA\0", 11))},
      {"expand_string", fs9, "Notes", Sz("%ProgramFiles%\\FS9")},
      {"multi_string", fs9, "Missions", Sz(std::string("Tour\0Race", 9))},
      {"hex_continued_over_lines", fs9, "Signature",
       Bytes({0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
              0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13})},
      {"hex_multi_string_converted", fs9, "Caption", std::string("A\0", 2)},
      {"hex_string_odd_byte_dropped", fs9, "Odd", "A"},
      {"hex_qword", fs9, "Big", Bytes({1, 0, 0, 0, 0, 0, 0, 0})},
      {"hex_empty", fs9, "Empty", ""},
      {"string_of_non_string_type_as_stored", fs9, "Word", Bytes({'A', 0, 0, 0})},
      {"latin1_names_without_case", "software\\caf\xE9\\\x9Akoda", "\xC9T\xC9", Sz("summer")},
      {"outside_software", "System\\CurrentControlSet\\Control\\Session Manager\\Environment", "ProgramFiles",
       Sz("C:\\Program Files")},
      {"trailing_backslash", std::string(kCfs2) + "\\", "EXE PATH", Sz("D:\\CFS2\\")},
      {"missing_value", fs9, "Nope", std::nullopt},
      {"missing_key", "Software\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0", "EXE PATH", std::nullopt},
      {"value_of_implied_key", "Software\\Microsoft", "", std::nullopt},
      {"empty_path", "", "", std::nullopt},
  };
}

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class SampleQuery : public ::testing::TestWithParam<QueryCase> {};

// Case folding reaches beyond ASCII: latin1_names_without_case asks with bytes E9 and 9A for the
// file's \x00c9 and \x0160, and with C9 for the value name's \x00e9.
TEST_P(SampleQuery, ReadsValue) {
  const WineRegistry reg = WineRegistry::Parse(kSystemReg);
  const QueryCase& c = GetParam();
  // Software\Microsoft exists only as the parent of deeper keys, so it has no default value to
  // return.
  EXPECT_EQ(reg.QueryValue(c.key, c.value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(WineRegistry, SampleQuery, ::testing::ValuesIn(SampleQueries()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WineRegistry, SampleKeys) {
  const WineRegistry reg = WineRegistry::Parse(kSystemReg);
  const struct {
    const char* key;
    bool exists;
  } cases[] = {
      {kFs9, true},
      {kCfs2, true},
      {"Software", true},
      {"software\\microsoft", true},
      {"Software\\Wow6432Node", true},
      {"Software\\Microsoft\\Microsoft Games\\Combat Flight Simulator\\2.0\\", true},
      {"\\Software\\Microsoft", true},
      {"System\\CurrentControlSet\\Control", true},
      {"Software\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0", false},
      {"Software\\Nope", false},
      {"Microsoft", false},
      {"", false},
      {"\\", false},
  };
  // Parents of a listed key exist without a line of their own, and one leading or trailing
  // backslash is ignored; a name that is not at the root, the empty path and a lone backslash are
  // not keys.
  for (const auto& c : cases) EXPECT_EQ(reg.HasKey(c.key), c.exists) << c.key;
  // Software, \Microsoft, \Microsoft Games, \Combat Flight Simulator, \2.0,
  // \Flight Simulator, \9.0 (7); Software\Wow6432Node and its four (5);
  // Software\Café, \Škoda (2); System and its four (5).
  EXPECT_EQ(reg.KeyCount(), 19u);
}

// One small file per case: a header, then the lines given.
struct JunkCase {
  const char* name;
  std::string body;
  const char* key;
  const char* value;
  std::optional<std::string> expected;
};

// The header line and a blank line, so each body starts straight after a valid header.
std::string WithHeader(const std::string& body) { return "WINE REGISTRY Version 2\n\n" + body; }

// A line that cannot be read is skipped on its own: an unclosed quote loses only its value, and
// the next line is still read. A dword takes one to eight hex digits as a number, so 7b is stored
// 7B 00 00 00 and nine digits are refused.
std::vector<JunkCase> JunkCases() {
  // A bad hex value ending in a backslash still swallows its continuation line, so the w line
  // after it is lost while the following u line is read; a backslash at the very end keeps the
  // bytes before it.
  return {
      {"valid_reference", "[A] 1\n\"v\"=\"x\"\n", "A", "v", Sz("x")},
      {"junk_line_between_values", "[A] 1\n\x01\x02garbage\n\"v\"=\"x\"\n", "A", "v", Sz("x")},
      {"unclosed_quote_skipped", "[A] 1\n\"v\"=\"x\n\"w\"=\"y\"\n", "A", "v", std::nullopt},
      {"line_after_unclosed_quote_read", "[A] 1\n\"v\"=\"x\n\"w\"=\"y\"\n", "A", "w", Sz("y")},
      {"unclosed_name", "[A] 1\n\"v=\"x\"\n", "A", "v", std::nullopt},
      {"escape_at_line_end", "[A] 1\n\"v\"=\"x\\\n", "A", "v", std::nullopt},
      {"missing_equals", "[A] 1\n\"v\" \"x\"\n", "A", "v", std::nullopt},
      {"blanks_around_equals", "[A] 1\n\"v\" = \"x\"\n", "A", "v", Sz("x")},
      {"unknown_type", "[A] 1\n\"v\"=float:1.5\n", "A", "v", std::nullopt},
      {"dword_not_hex", "[A] 1\n\"v\"=dword:xyz\n", "A", "v", std::nullopt},
      {"dword_nine_digits", "[A] 1\n\"v\"=dword:123456789\n", "A", "v", std::nullopt},
      {"dword_empty", "[A] 1\n\"v\"=dword:\n", "A", "v", std::nullopt},
      {"dword_short", "[A] 1\n\"v\"=dword:7b\n", "A", "v", Bytes({0x7B, 0, 0, 0})},
      {"hex_bad_byte", "[A] 1\n\"v\"=hex:de,zz\n", "A", "v", std::nullopt},
      {"hex_three_digits", "[A] 1\n\"v\"=hex:dea\n", "A", "v", std::nullopt},
      {"hex_doubled_comma", "[A] 1\n\"v\"=hex:de,,ad\n", "A", "v", std::nullopt},
      {"hex_bad_type", "[A] 1\n\"v\"=hex(q):de\n", "A", "v", std::nullopt},
      {"hex_unclosed_type", "[A] 1\n\"v\"=hex(3:de\n", "A", "v", std::nullopt},
      {"hex_continuation_of_bad_value_taken", "[A] 1\n\"v\"=hex:zz,\\\n  \"w\"=\"y\"\n\"u\"=\"z\"\n", "A", "w",
       std::nullopt},
      {"value_after_bad_continuation", "[A] 1\n\"v\"=hex:zz,\\\n  01\n\"u\"=\"z\"\n", "A", "u", Sz("z")},
      {"hex_continued_past_end", "[A] 1\n\"v\"=hex:01,02,\\", "A", "v", Bytes({1, 2})},
      {"hex_trailing_comma", "[A] 1\n\"v\"=hex:01,02,\n", "A", "v", Bytes({1, 2})},
      {"str_type_unclosed", "[A] 1\n\"v\"=str(2:\"x\"\n", "A", "v", std::nullopt},
      {"str_without_type", "[A] 1\n\"v\"=str:\"x\"\n", "A", "v", Sz("x")},
      {"hex_escape_without_digits", "[A] 1\n\"v\"=\"\\xg\"\n", "A", "v", Sz("xg")},
      {"unknown_escape_is_the_character", "[A] 1\n\"v\"=\"\\q\\]\"\n", "A", "v", Sz("q]")},
      {"hex_escape_stops_at_four_digits", "[A] 1\n\"v\"=\"\\x00e9a\"\n", "A", "v",
       Sz("\xE9"
          "a")},
      {"raw_utf8_text", "[A] 1\n\"v\"=\"Z\xC3\xBCrich \xE2\x82\xAC\"\n", "A", "v", Sz("Z\xFCrich \x80")},
      {"invalid_utf8_text", "[A] 1\n\"v\"=\"a\xFFz\"\n", "A", "v", Sz("a?z")},
      {"character_outside_code_page", "[A] 1\n\"v\"=\"\\x4e2d\\xd83d\\xdee9\"\n", "A", "v", Sz("??")},
      {"unclosed_key_drops_its_values", "[A] 1\n\"v\"=\"x\"\n[B\n\"w\"=\"y\"\n", "A", "w", std::nullopt},
      {"empty_key_name", "[] 1\n\"v\"=\"x\"\n", "", "v", std::nullopt},
      {"value_before_any_key", "\"v\"=\"x\"\n[A] 1\n", "A", "v", std::nullopt},
      {"blank_line_ends_the_key", "[A] 1\n\n\"v\"=\"x\"\n", "A", "v", std::nullopt},
      {"indented_value_is_junk", "[A] 1\n  \"v\"=\"x\"\n", "A", "v", std::nullopt},
      {"repeated_key_merges", "[A] 1\n\"v\"=\"x\"\n\n[a] 2\n\"w\"=\"y\"\n", "A", "v", Sz("x")},
      {"repeated_key_adds", "[A] 1\n\"v\"=\"x\"\n\n[a] 2\n\"w\"=\"y\"\n", "A", "w", Sz("y")},
      {"later_value_wins", "[A] 1\n\"v\"=\"x\"\n\"V\"=\"y\"\n", "A", "v", Sz("y")},
      {"crlf_lines", "[A] 1\r\n\"v\"=hex:01,\\\r\n  02\r\n", "A", "v", Bytes({1, 2})},
      {"zero_bytes_in_text", std::string("[A] 1\n\0\0\n\"v\"=\"x\"\n", 17), "A", "v", Sz("x")},
      {"comment_and_options", "[A] 1\n;; note\n#time=1\n#link\n\"v\"=\"x\"\n", "A", "v", Sz("x")},
  };
}

void PrintTo(const JunkCase& c, std::ostream* os) { *os << c.name; }

class JunkTable : public ::testing::TestWithParam<JunkCase> {};

// Structural rules shown: a blank line or an unclosed [B closes the current key, so values after
// it belong to no key; an indented line is junk; [a] reopens [A] and adds to it; and a later V
// replaces an earlier v.
TEST_P(JunkTable, SkipsWhatItCannotRead) {
  const JunkCase& c = GetParam();
  // Escapes take at most four hex digits (\x00e9a is é then a), an unknown escape stands for its
  // character, and raw UTF-8 in a string is decoded to Windows-1252, with '?' for invalid bytes
  // and for characters outside the code page.
  EXPECT_EQ(WineRegistry::Parse(WithHeader(c.body)).QueryValue(c.key, c.value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(WineRegistry, JunkTable, ::testing::ValuesIn(JunkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The first line must be exactly the version 2 header; anything else gives a registry with no
// keys.
TEST(WineRegistry, RefusesOtherFiles) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"old_version", "WINE REGISTRY Version 1\n[A] 1\n\"v\"=\"x\"\n"},
      {"no_header", "[A] 1\n\"v\"=\"x\"\n"},
      {"windows_export", "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"x\"\n"},
      {"header_not_first", "\nWINE REGISTRY Version 2\n[A] 1\n\"v\"=\"x\"\n"},
  };
  for (const auto& c : cases) {
    const WineRegistry reg = WineRegistry::Parse(c.text);
    EXPECT_EQ(reg.KeyCount(), 0u) << c.name;
    EXPECT_FALSE(reg.QueryValue("A", "v")) << c.name;
  }
  // Carriage returns and a byte-order mark before the header are tolerated.
  EXPECT_EQ(WineRegistry::Parse("\xEF\xBB\xBFWINE REGISTRY Version 2\r\n[A] 1\r\n").KeyCount(), 1u);
}

// A file that is missing, lies in a missing folder, or is itself a folder gives an empty registry
// instead of an error.
TEST(WineRegistry, MissingFilesGiveAnEmptyRegistry) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "prefix");
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing_file", dir / "prefix/system.reg"},
      {"missing_prefix", dir / "nowhere/system.reg"},
      {"folder", dir / "prefix"},
  };
  for (const auto& c : cases) EXPECT_EQ(WineRegistry::LoadFile(c.path).KeyCount(), 0u) << c.name;

  // LoadMachine reads system.reg at the top of the prefix folder, as the next test shows; a
  // missing prefix leaves every query empty.
  const WineRegistry reg = WineRegistry::LoadMachine(WinePrefix(dir / "nowhere"));
  EXPECT_EQ(reg.KeyCount(), 0u);
  EXPECT_FALSE(reg.QueryValue(kFs9, "EXE PATH"));
  EXPECT_FALSE(reg.HasKey("Software"));
}

TEST(WineRegistry, LoadsTheMachineFileOfThePrefix) {
  testing::TempDir dir;
  {
    // The inner scope closes the stream, flushing the text before LoadMachine reads the file.
    std::ofstream out(dir / "system.reg", std::ios::binary);
    out << kSystemReg;
  }
  const WineRegistry reg = WineRegistry::LoadMachine(WinePrefix(dir.path()));
  EXPECT_EQ(reg.KeyCount(), 19u);
  EXPECT_EQ(reg.QueryValue(kCfs2, "EXE PATH"), Sz("D:\\CFS2\\"));
  EXPECT_EQ(WineRegistry::LoadFile(dir / "system.reg").QueryValue(kFs9, "Installed"), Bytes({1, 0, 0, 0}));
}

// What the writer produces, exactly: the header, the fixed time, Wine's
// escapes and its wrapping of a long hex list after the comma past column 76.
TEST(WinePrefixWriter, WritesSystemRegAsWineDoes) {
  std::vector<uint8_t> thirty;
  for (uint8_t b = 0; b < 30; ++b) thirty.push_back(b);
  // Escapes traced: é is \xe9 and the euro sign \x20ac, and the a after it needs no separator
  // because the reader takes at most four hex digits. \x01 before the digit 7 is written as
  // three-digit octal \001 so that 7 is not read into it, but before z as \1; U+4E2D is \x4e2d.
  // The key's brackets are escaped, and #arch is win32 with no Wow6432Node key.
  const std::string text = formats::SystemRegText({
      {kFs9,
       {StringValue("EXE PATH", "C:\\Program Files\\Microsoft Games\\Flight Simulator 9\\"),
        StringValue("", "Flight Simulator 2004"), DwordValue("Installed", 123),
        StringValue("Owner \"Ace\"",
                    "Ren\xC3\xA9 \xE2\x82\xAC"
                    "a\t\x01"
                    "7\x01z\xE4\xB8\xAD"),
        HexValue("Signature", thirty)}},
      {"Software\\[Odd]", {}},
  });
  const std::string expected =
      "WINE REGISTRY Version 2\n"
      ";; All keys relative to \\\\Machine\n"
      "\n"
      "#arch=win32\n"
      "\n"
      "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\9.0] 1700000000\n"
      "#time=1da1747c66d0000\n"
      "\"EXE PATH\"=\"C:\\\\Program Files\\\\Microsoft Games\\\\Flight Simulator 9\\\\\"\n"
      "@=\"Flight Simulator 2004\"\n"
      "\"Installed\"=dword:0000007b\n"
      "\"Owner \\\"Ace\\\"\"=\"Ren\\xe9 \\x20aca\\t\\0017\\1z\\x4e2d\"\n"
      "\"Signature\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,\\\n"
      "  15,16,17,18,19,1a,1b,1c,1d\n"
      "\n"
      "[Software\\\\\\[Odd\\]] 1700000000\n"
      "#time=1da1747c66d0000\n";
  EXPECT_EQ(text, expected);
}

TEST(WinePrefixWriter, SixtyFourBitPrefixWhenAKeyIsUnderWow6432Node) {
  // Wow6432Node must be a whole path component, matched without case: Wow6432NodeX leaves the
  // prefix 32-bit.
  EXPECT_NE(formats::SystemRegText({{"SOFTWARE\\Wow6432Node\\Vendor", {}}}).find("\n#arch=win64\n"), std::string::npos);
  EXPECT_NE(formats::SystemRegText({{"Software\\Wow6432NodeX", {}}}).find("\n#arch=win32\n"), std::string::npos);
}

struct RoundTripCase {
  const char* name;
  formats::RegistryValue value;
  std::string expected;
};

// i * 7 truncated to a byte, e.g. i = 37 gives 259 and so 3; since 7 is odd, the 200 bytes are all
// different.
std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i < n; ++i) v.push_back(uint8_t(i * 7));
  return v;
}

std::string AsString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Writer cases whose escapes the reader must undo exactly: a hex-digit letter after é and a digit
// after a zero check that the escape before them stops where it should, and each character outside
// the code page reads back as one '?'.
std::vector<RoundTripCase> RoundTripCases() {
  return {
      {"path_with_backslashes", StringValue("EXE PATH", "C:\\Program Files\\FS9\\"), Sz("C:\\Program Files\\FS9\\")},
      {"quotes", StringValue("q", "say \"hi\" \\\"there\\\""), Sz("say \"hi\" \\\"there\\\"")},
      {"latin1_and_euro", StringValue("t", "Caf\xC3\xA9 \xE2\x82\xAC\xC5\xA0"), Sz("Caf\xE9 \x80\x8A")},
      {"hex_digit_after_non_ascii",
       StringValue("t",
                   "\xC3\xA9"
                   "abc9"),
       Sz("\xE9"
          "abc9")},
      {"outside_code_page", StringValue("t", "\xE4\xB8\xAD\xF0\x9F\x9B\xA9!"),
       Sz("?"
          "?!")},
      {"controls",
       StringValue("t",
                   "a\tb\nc\rd\x1B"
                   "e\x7f"),
       Sz("a\tb\nc\rd\x1B"
          "e\x7f")},
      {"zero_before_digit",
       StringValue("t", std::string("x\0"
                                    "1\0y",
                                    5)),
       Sz(std::string("x\0"
                      "1\0y",
                      5))},
      {"empty_string", StringValue("t", ""), Sz("")},
      {"default_value", StringValue("", "dflt"), Sz("dflt")},
      {"name_with_quote_and_accent", StringValue("N\xC3\xA4me \"1\"", "v"), Sz("v")},
      {"dword_max", DwordValue("d", 0xFFFFFFFFu), Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"dword_zero", DwordValue("d", 0), Bytes({0, 0, 0, 0})},
      {"hex_empty", HexValue("h", {}), ""},
      {"hex_one", HexValue("h", {0xAB}), Bytes({0xAB})},
      {"hex_long", HexValue("a fairly long value name", Counting(200)), AsString(Counting(200))},
  };
}

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, ReaderReadsWhatWriterWrote) {
  const RoundTripCase& c = GetParam();
  // The key has quotes, brackets and a UTF-8 é, so its escaping is checked too; KeyCount 4 is
  // Software, Vendor "Q", [Prod] and Café.
  const std::string key = "Software\\Vendor \"Q\"\\[Prod]\\Caf\xC3\xA9";
  const WineRegistry reg = WineRegistry::Parse(formats::SystemRegText({{key, {c.value}}}));
  // The program asks in Windows-1252, so the key's é is byte 0xE9 here.
  const std::string askedName = c.value.name == "N\xC3\xA4me \"1\"" ? "n\xC4ME \"1\"" : c.value.name;
  EXPECT_EQ(reg.QueryValue("Software\\Vendor \"Q\"\\[Prod]\\Caf\xE9", askedName), c.expected);
  EXPECT_EQ(reg.KeyCount(), 4u);
}

INSTANTIATE_TEST_SUITE_P(WinePrefixWriter, RoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WinePrefixWriter, WritesAPrefix) {
  testing::TempDir dir;
  const std::string prefix = dir / "wine";
  const std::vector<RegistryKey> keys = {
      {std::string("Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0"),
       {StringValue("EXE PATH", "C:\\FS9\\")}}};
  formats::WriteWinePrefix(prefix, keys);
  // A second write over an existing prefix, c: link included, must succeed and leave the same
  // result.
  formats::WriteWinePrefix(prefix, keys);  // again over itself

  namespace fs = std::filesystem;
  EXPECT_TRUE(fs::is_directory(prefix + "/drive_c"));
  EXPECT_TRUE(fs::is_symlink(prefix + "/dosdevices/c:"));
  // The drive link is relative, so it resolves from inside the prefix wherever the prefix folder
  // lies.
  EXPECT_EQ(fs::read_symlink(prefix + "/dosdevices/c:"), fs::path("../drive_c"));
  std::ifstream in(prefix + "/system.reg", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), formats::SystemRegText(keys));

  EXPECT_EQ(WineRegistry::LoadMachine(WinePrefix(prefix)).QueryValue(kFs9, "EXE PATH"), Sz("C:\\FS9\\"));
}

TEST(WinePrefixWriter, ReportsAPrefixItCannotCreate) {
  testing::TempDir dir;
  { std::ofstream(dir / "file") << "x"; }
  // A path through a regular file cannot be created, and the writer reports it by throwing
  // std::runtime_error.
  EXPECT_THROW(formats::WriteWinePrefix(dir / "file/wine", {}), std::runtime_error);
}

}  // namespace
}  // namespace wexo
