// The texts both front ends show about an airport: the Properties fields,
// the placeholder for a scenery file the catalogue does not know, the
// caption's cap, the refusal of a path too long for the simulator, and which
// entries count as airports of an index.
#include "facility/airport_texts.h"

#include <gtest/gtest.h>

#include "core/test_support.h"
#include "format_writer/index_writer.h"
#include "platform/last_error.h"

namespace wexo {
namespace {

TEST(AirportTexts, GuidOffsetAndFileName) {
  const uint32_t guid[4] = {0, 0xA, 0xFFFFFFFF, 0x00C0FFEE};
  EXPECT_EQ(FileGuidText(guid), "{00000000, 0000000A, FFFFFFFF, 00C0FFEE}");
  EXPECT_EQ(GuidLookupFailureText(guid), "Cannot get file name for GUID<00000000, 0000000A, FFFFFFFF, 00C0FFEE>.");
  const struct {
    uint32_t offset;
    const char* text;
  } offsets[] = {{0x00012A40u, "00012A40, 76352 decimal"},
                 {0, "00000000, 0 decimal"},
                 {0x7FFFFFFFu, "7FFFFFFF, 2147483647 decimal"},
                 {0x80000000u, "80000000, -2147483648 decimal"},
                 {0xFFFFFFFFu, "FFFFFFFF, -1 decimal"}};
  for (const auto& c : offsets) EXPECT_EQ(AirportOffsetText(c.offset), c.text);
  EXPECT_EQ(SceneryFileNameOf("C:\\FS\\Scenery\\a.bgl"), "a.bgl");
  EXPECT_EQ(SceneryFileNameOf("a.bgl"), "a.bgl");
  EXPECT_EQ(SceneryFileNameOf("C:\\FS\\"), "");
  EXPECT_EQ(SceneryFileNameOf("C:/FS/a.bgl"), "C:/FS/a.bgl");
}

TEST(AirportTexts, CaptionHolds259Characters) {
  EXPECT_EQ(PropertiesCaption("Orly"), "Properties for Orly");
  // "Properties for " is 15 characters: a name of 244 fills the caption.
  const std::string fits(244, 'n');
  EXPECT_EQ(PropertiesCaption(fits), "Properties for " + fits);
  EXPECT_EQ(PropertiesCaption(fits + "XYZ"), "Properties for " + fits);
  EXPECT_EQ(PropertiesCaption(std::string(300, 'n')).size(), 259u);
}

TEST(AirportTexts, FilePathOfACataloguedOrUnknownFileUpTo259Characters) {
  std::string refusal = "untouched";
  EXPECT_EQ(AirportFilePath("C:\\FS9\\", "Scenery\\0301\\scenery\\AP", &refusal),
            "C:\\FS9\\Scenery\\0301\\scenery\\AP.bgl");
  EXPECT_EQ(AirportFilePath("C:\\FS9", nullptr, &refusal), "C:\\FS9\\ERROR.bgl");
  EXPECT_EQ(refusal, "untouched");

  // "C:\" + folder + "\ERROR.bgl": 3 + n + 10 characters.
  const std::string longest = "C:\\" + std::string(246, 'f');
  EXPECT_EQ(AirportFilePath(longest, nullptr, &refusal)->size(), 259u);
  const std::string tooLong = longest + "f";
  SetLastError(0);
  EXPECT_FALSE(AirportFilePath(tooLong, nullptr, &refusal));
  EXPECT_EQ(LastError(), uint32_t(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(refusal, "Cannot open file(" + tooLong + "\\ERROR.bgl).");
  EXPECT_FALSE(AirportFilePath(tooLong, "Scenery", nullptr));
}

// Only elements of the airport table are airports of the index, the first
// and the last among them.
TEST(AirportTexts, AirportsOfTheIndexAreTheTableElements) {
  formats::IndexWriter w;
  const uint32_t city = w.AddCity("Paris", w.AddState("Ile-de-France", w.AddCountry("France", w.AddRegion("Europe"))));
  const uint32_t first = w.AddAirport("Charles de Gaulle", "LFPG", city);
  const uint32_t middle = w.AddAirport("Le Bourget", "LFPB", city);
  const uint32_t last = w.AddAirport("Orly", "LFPO", city);
  testing::TempDir dir;
  w.WriteTo(dir.path());
  FacilityIndex index;
  ASSERT_EQ(wexo::testing::OpenPairMessage(WinePrefix(), dir.path(), index), "");
  for (uint32_t a : {first, middle, last}) EXPECT_TRUE(IsAirportOfIndex(index, a)) << a;
  const uint32_t ident = EntryIdent(index.indexFile.get(), last);
  for (uint32_t other : {0u, city, ident, first + 4, last + 1, 0xFFFFFFFFu})
    EXPECT_FALSE(IsAirportOfIndex(index, other)) << other;
  EXPECT_EQ(ShownAirportName(index, last), "Orly");
  EXPECT_FALSE(IsAirportOfIndex(FacilityIndex(), first));
}

}  // namespace
}  // namespace wexo
