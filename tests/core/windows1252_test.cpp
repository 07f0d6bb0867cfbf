/*
 * Checks the conversions between Windows-1252 bytes and Unicode in each direction, and the UTF-8
 * step beneath them. Each parameterised suite pairs a case struct with a PrintTo and a name
 * lambda, so a failing case is shown and named by its name field. The byte tests require a
 * one-to-one map of all 256 bytes, which is why undefined bytes take the C1 code point of equal
 * value. The down-conversions replace what has no byte instead of dropping it, and the decoder
 * table's byte counts match the number of replacements the UTF-8 table expects.
 */
#include "platform/windows1252.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

namespace wexo {
namespace {

struct ByteCase {
  const char* name;
  uint8_t byte;
  uint32_t cp;
};

// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control of equal value, so they too have a code point and map back.
const ByteCase kByteCases[] = {
    {"nul", 0x00, 0x0000},
    {"ascii_letter", 0x41, 0x0041},
    {"delete", 0x7F, 0x007F},
    {"euro", 0x80, 0x20AC},
    {"undefined_81", 0x81, 0x0081},
    {"low_double_quote", 0x84, 0x201E},
    {"ellipsis", 0x85, 0x2026},
    {"s_caron", 0x8A, 0x0160},
    {"undefined_8d", 0x8D, 0x008D},
    {"z_caron", 0x8E, 0x017D},
    {"undefined_8f", 0x8F, 0x008F},
    {"undefined_90", 0x90, 0x0090},
    {"left_double_quote", 0x93, 0x201C},
    {"em_dash", 0x97, 0x2014},
    {"trade_mark", 0x99, 0x2122},
    {"undefined_9d", 0x9D, 0x009D},
    {"y_diaeresis_capital", 0x9F, 0x0178},
    {"no_break_space", 0xA0, 0x00A0},
    {"e_acute", 0xE9, 0x00E9},
    {"y_diaeresis", 0xFF, 0x00FF},
};

// gtest prints a parameter through PrintTo, so failures show the case name rather than the
// struct's bytes.
void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.name; }

class ByteTable : public ::testing::TestWithParam<ByteCase> {};

TEST_P(ByteTable, MapsBothWays) {
  const ByteCase& c = GetParam();
  EXPECT_EQ(Windows1252CodePoint(c.byte), c.cp);
  // '#' is the replacement for a code point with no byte; it never shows here, since each case's
  // code point has one.
  EXPECT_EQ(uint8_t(CodePointToWindows1252(c.cp, '#')), c.byte);
}

INSTANTIATE_TEST_SUITE_P(Windows1252, ByteTable, ::testing::ValuesIn(kByteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Windows1252, EveryByteHasItsOwnCodePointAndComesBack) {
  std::set<uint32_t> seen;
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const uint32_t cp = Windows1252CodePoint(uint8_t(b));
    // insert returns false on a repeat, so any two bytes sharing a code point are caught.
    EXPECT_TRUE(seen.insert(cp).second) << "byte " << b;
    EXPECT_EQ(uint8_t(CodePointToWindows1252(cp, '#')), b) << "byte " << b;
    all.push_back(char(b));
  }
  EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all), '#'), all);
  // 256 units require each byte to become a single UTF-16 unit, that is, every code point to lie
  // below U+10000.
  EXPECT_EQ(Windows1252ToUtf16(all).size(), 256u);
}

struct TextCase {
  const char* name;
  std::string in;
  std::string out;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ToUtf8Table : public ::testing::TestWithParam<TextCase> {};

TEST_P(ToUtf8Table, ConvertsForDisplay) { EXPECT_EQ(Windows1252ToUtf8(GetParam().in), GetParam().out); }

// Each byte becomes its code point in UTF-8: 0xFC gives C3 BC, 0x80 the three bytes of U+20AC, the
// undefined 0x81 the two bytes C2 81; the embedded zero shows that the length, not a terminator,
// bounds the text.
INSTANTIATE_TEST_SUITE_P(Windows1252, ToUtf8Table,
                         ::testing::Values(TextCase{"empty", "", ""}, TextCase{"ascii", "KSEA Seattle", "KSEA Seattle"},
                                           TextCase{"latin1", "Z\xFCrich-Kloten", "Z\xC3\xBCrich-Kloten"},
                                           TextCase{"euro", "\x80", "\xE2\x82\xAC"},
                                           TextCase{"curly_quotes", "\x93Le Bourget\x94",
                                                    "\xE2\x80\x9CLe Bourget\xE2\x80\x9D"},
                                           TextCase{"undefined_byte_as_c1", "a\x81z", "a\xC2\x81z"},
                                           TextCase{"embedded_zero", std::string("a\0b", 3), std::string("a\0b", 3)},
                                           TextCase{"s_caron",
                                                    "\x8A"
                                                    "ibenik",
                                                    "\xC5\xA0ibenik"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DownCase {
  const char* name;
  std::string in;
  char replacement;
  std::string out;
};

void PrintTo(const DownCase& c, std::ostream* os) { *os << c.name; }

class FromUtf8Table : public ::testing::TestWithParam<DownCase> {};

TEST_P(FromUtf8Table, ConvertsForGenerators) {
  EXPECT_EQ(Utf8ToWindows1252(GetParam().in, GetParam().replacement), GetParam().out);
}

// U+0080 comes out as '?' because byte 0x80 is the euro sign, while U+009D maps back to 0x9D, an
// undefined byte. Malformed input gets one replacement per byte the decoder rejects: the overlong
// C0 AF gives two, the encoded surrogate three, but a sequence cut short gives one for all its
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Windows1252, FromUtf8Table,
    ::testing::Values(
        DownCase{"ascii", "Paris", '?', "Paris"}, DownCase{"latin1", "S\xC3\xA3o Paulo", '?', "S\xE3o Paulo"},
        DownCase{"euro_and_dash", "\xE2\x82\xAC\xE2\x80\x94", '?', "\x80\x97"},
        DownCase{"c1_of_undefined_byte", "\xC2\x9D", '?', "\x9D"}, DownCase{"c1_of_defined_byte", "\xC2\x80", '?', "?"},
        DownCase{"outside_code_page", "\xE6\x9D\xB1\xE4\xBA\xAC", '?', "??"},
        DownCase{"outside_basic_plane", "a\xF0\x9F\x9B\xA9z", '?', "a?z"},
        DownCase{"own_replacement", "\xC4\x80", '_', "_"}, DownCase{"lone_continuation", "a\x80z", '?', "a?z"},
        DownCase{"invalid_lead", "\xFF\xFE", '?', "??"}, DownCase{"truncated_at_end", "a\xE2\x82", '?', "a?"},
        DownCase{"truncated_before_ascii", "\xE2\x82Z", '?', "?Z"}, DownCase{"overlong", "\xC0\xAF", '?', "??"},
        DownCase{"encoded_surrogate", "\xED\xA0\x80", '?', "???"},
        DownCase{"above_unicode", "\xF4\x90\x80\x80", '?', "????"},
        DownCase{"replacement_character_itself", "\xEF\xBF\xBD", '?', "?"},
        DownCase{"embedded_zero", std::string("a\0b", 3), '?', std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

struct Utf16Case {
  const char* name;
  std::u16string in;
  std::string out;
};

void PrintTo(const Utf16Case& c, std::ostream* os) { *os << c.name; }

class FromUtf16Table : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(FromUtf16Table, ConvertsRegistryText) { EXPECT_EQ(Utf16ToWindows1252(GetParam().in), GetParam().out); }

// A valid surrogate pair is one character and one '?', while each unpaired surrogate is replaced
// on its own; the zero unit shows the length, not a terminator, ends the text.
INSTANTIATE_TEST_SUITE_P(Windows1252, FromUtf16Table,
                         ::testing::Values(Utf16Case{"latin1", u"Z\u00FCrich", "Z\xFCrich"},
                                           Utf16Case{"euro", u"\u20AC5",
                                                     "\x80"
                                                     "5"},
                                           Utf16Case{"outside_code_page", u"\u0100", "?"},
                                           Utf16Case{"surrogate_pair_is_one_character", u"a\xD83D\xDEE9z", "a?z"},
                                           Utf16Case{"lone_high_surrogate", u"\xD83Dz", "?z"},
                                           Utf16Case{"lone_low_surrogate", u"\xDEE9z", "?z"},
                                           Utf16Case{"two_high_surrogates", u"\xD83D\xD83D", "??"},
                                           Utf16Case{"zero_unit_kept", std::u16string(u"a\0b", 3),
                                                     std::string("a\0b", 3)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The given replacement is used both for the character outside the code page and for the pair
// beyond U+FFFF.
TEST(Windows1252, Utf16ReplacementIsTheOneGiven) { EXPECT_EQ(Utf16ToWindows1252(u"\u4E2D\xD83D\xDEE9", '_'), "__"); }

struct DecodeCase {
  const char* name;
  std::string in;
  uint32_t cp;
  // next is pos after the call, that is, how many bytes the decoder consumed.
  size_t next;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, DecodesOneSequence) {
  size_t pos = 0;
  EXPECT_EQ(NextUtf8CodePoint(GetParam().in, &pos), GetParam().cp);
  EXPECT_EQ(pos, GetParam().next);
}

// A bad second byte, or an overlong, surrogate or above-U+10FFFF sequence, consumes only its lead
// byte, so decoding resumes at the next byte; a sequence cut off at the end consumes all that
// remains: E2 82 advances 2, F0 9F 9B advances 3.
INSTANTIATE_TEST_SUITE_P(Utf8, DecodeTable,
                         ::testing::Values(DecodeCase{"ascii", "Ab", 'A', 1},
                                           DecodeCase{"two_bytes", "\xC3\xA9x", 0xE9, 2},
                                           DecodeCase{"three_bytes", "\xE2\x82\xAC", 0x20AC, 3},
                                           DecodeCase{"four_bytes", "\xF0\x9F\x9B\xA9", 0x1F6E9, 4},
                                           DecodeCase{"highest", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
                                           DecodeCase{"lone_continuation", "\x80\x80", 0xFFFD, 1},
                                           DecodeCase{"truncated_three", "\xE2\x82", 0xFFFD, 2},
                                           DecodeCase{"bad_second_byte", "\xC3(", 0xFFFD, 1},
                                           DecodeCase{"overlong_three", "\xE0\x80\x80", 0xFFFD, 1},
                                           DecodeCase{"surrogate", "\xED\xB0\x80", 0xFFFD, 1},
                                           DecodeCase{"above_unicode", "\xF4\x90\x80\x80", 0xFFFD, 1},
                                           DecodeCase{"truncated_four", "\xF0\x9F\x9B", 0xFFFD, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, AppendReplacesWhatIsNotACharacter) {
  std::string out;
  // Values above U+10FFFF and surrogates are written as U+FFFD, EF BF BD; U+1F6E9 gets its four
  // bytes.
  AppendUtf8(out, 0x110000);
  AppendUtf8(out, 0xD800);
  AppendUtf8(out, 0x1F6E9);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x9F\x9B\xA9");
}

}  // namespace
}  // namespace wexo
