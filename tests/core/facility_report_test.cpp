// The Facility Information report: whole reports and sections against the
// exact text the user reads, the position texts, the name tables and the
// section limit of 1023 characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/test_support.h"
#include "facility/airport_record.h"
#include "facility/facility_report.h"
#include "format_writer/airport_record_writer.h"
#include "format_writer/byte_buffer.h"
#include "platform/last_error.h"

namespace wexo {
namespace {

using formats::AirportRecordSpec;
using Ils = AirportRecordSpec::Ils;
using Runway = AirportRecordSpec::Runway;

using testing::SceneryImage;

using SectionFn = std::function<int(const RecordView&, char*, size_t)>;

// Fills the buffer with 'x' first, so a section that wrote no terminator would show as stray 'x'
// characters; strnlen keeps the read inside the buffer. The section's return value is ignored
// here, and only the text counts.
std::string Section(const SectionFn& fn, const RecordView& record, size_t size = kSectionBufferSize) {
  std::vector<char> buffer(size, 'x');
  fn(record, buffer.data(), size);
  return std::string(buffer.data(), strnlen(buffer.data(), size));
}

// Binds one service into a SectionFn so the frequency formatter can run through the same helpers
// and parameter tables as the other section operations. The service is captured by value, so the
// returned function can outlive the argument.
SectionFn Frequencies(FrequencyService service) {
  return [service](const RecordView& r, char* b, size_t n) { return FormatFrequencies(r, service, b, n); };
}

// Builds one ILS aid. primaryEnd picks the runway end whose row shows the aid: true for the
// primary designator's row, false for the reciprocal's.
Ils Aid(double mhz, double headingDeg, const char* ident, bool primaryEnd) {
  Ils ils;
  ils.mhz = mhz;
  ils.headingDeg = headingDeg;
  ils.ident = ident;
  ils.primaryEnd = primaryEnd;
  return ils;
}

// ---------------------------------------------------------------------------
// The airports of the whole-report table.

AirportRecordSpec SeattleTest() {
  // Exercises every section: two ATIS and two AWOS entries, kinds 0 and 14 that no service shows,
  // all four designator codes plus an unknown surface, parking codes in and out of the tables, and
  // taxiway names that print as [No Name].
  AirportRecordSpec a;
  // The worked position: 47.5 gives N47:30:0.00. For -122.309722, 0.309722 * 60 = 18.583 minutes
  // and 0.583 * 60 = 35.00 seconds, so it prints W122:18:35.00. 132 meters prints as 433.07 feet.
  a.position = AirportRecordSpec::Position{47.5, -122.309722, 132};
  a.ident = "KSEA";
  // Pairs are {kind, MHz}. The expected report lists each service's kinds in file order, so AWOS
  // shows 135.450 before 118.000 even though kind 13 is numbered above kind 12.
  a.frequencies = {{1, 118.125}, {0, 122.0}, {1, 121.5}, {13, 135.45}, {14, 123.0}, {5, 121.9}, {12, 118.0}};
  // Each runway reads, as the rows below show: number, designator code, length, surface code,
  // heading, then aids. The shown ILS heading is 360 - runway heading + aid heading, less 360 when
  // above 360. For example 360 - 0 + 10 = 370 gives 10, and 360 - 90 + 90 = 360 stays 360.
  a.runways = {
      {9, 1, 8000, 3, 90, {Aid(110.1, 90, "IABC", true)}},  // equal angles: heading 360
      {18, 3, 5000, 4, 180, {}},
      {36, 2, 12000, 2, 0, {Aid(111.7, 180, "IXYZ", false), Aid(109.5, 0, "IOLD", true), Aid(109.9, 10, "INEW", true)}},
      {2, 4, 100, 99, 0, {}},
      {4, 0, 3000, 1, 40, {}},
  };
  // Each triple is {name code, number, type}, as in ParkingCase. {0, 0, 63} shows that an
  // out-of-table type prints UNKNOWN.
  a.parking = {{11, 4, 11}, {12, 4, 8}, {50, 7, 0}, {1, 3, 2}, {14, 12, 10}, {0, 0, 63}};
  // " B" with its leading space and "" both print as [No Name] in the expected report.
  a.taxiways = {"A", " B", "", "ALPHAONE", "C"};
  return a;
}

AirportRecordSpec NowhereStrip() {
  AirportRecordSpec a;
  // Has only a runway: no position, no identifier, no frequencies, no parking and no taxiways. It
  // checks which separators remain when sections are empty.
  a.runways = {{27, 0, 2500, 5, 270, {}}};
  return a;
}

AirportRecordSpec SouthernField() {
  AirportRecordSpec a;
  // Latitude and longitude both above zero here, so the report shows N... and E. The longitude
  // keeps three degree digits with a leading zero: E002:32:52.00.
  a.position = AirportRecordSpec::Position{-33.946111, 2.547778, 0};
  a.ident = "AB";
  a.frequencies = {{7, 121.65}};
  a.taxiways = {"B"};
  return a;
}

// The text each of the twelve services prints when the record has none of its kinds: the label,
// four spaces and ***.
constexpr const char* kNoFrequencies =
    "ATIS Frequency:    ***\r\n"
    "Clearance Delivery:    ***\r\n"
    "CTAF Frequency:    ***\r\n"
    "Ground Frequency:    ***\r\n"
    "Tower Frequency:    ***\r\n"
    "Departure Frequency:    ***\r\n"
    "Approach Frequency:    ***\r\n"
    "Center Frequency:    ***\r\n"
    "FSS Frequency:    ***\r\n"
    "MULTICOM Frequency:    ***\r\n"
    "UNICOM Frequency:    ***\r\n"
    "AWOS Frequency:    ***\r\n";

// One whole-report case: a test name, a builder for the airport, the display name passed to
// BuildFacilityReport, and the full expected text.
struct ReportCase {
  const char* name;
  AirportRecordSpec (*airport)();
  const char* airportName;
  std::string expected;
};

// Each runway yields two rows, primary end then reciprocal. Designator code 4 prints H before the
// number on both ends, and an unknown surface prints ***. The parking block is followed by a blank
// line. The taxiway list ends without a trailing CRLF. When there is no parking, the gates block
// and its heading are left out entirely.
const ReportCase kReports[] = {
    {"FullAirport", SeattleTest, "Seattle Test",
     "Seattle Test (KSEA)\r\n"
     "\r\n"
     "Latitude:  N47:30:0.00\r\n"
     "Longitude: W122:18:35.00\r\n"
     "Elevation: 433.07 feet (132.00 meters)\r\n"
     "\r\n"
     "ATIS Frequency:    118.125\r\n"
     "ATIS Frequency:    121.500\r\n"
     "Clearance Delivery:    ***\r\n"
     "CTAF Frequency:    ***\r\n"
     "Ground Frequency:    121.900\r\n"
     "Tower Frequency:    ***\r\n"
     "Departure Frequency:    ***\r\n"
     "Approach Frequency:    ***\r\n"
     "Center Frequency:    ***\r\n"
     "FSS Frequency:    ***\r\n"
     "MULTICOM Frequency:    ***\r\n"
     "UNICOM Frequency:    ***\r\n"
     "AWOS Frequency:    135.450\r\n"
     "AWOS Frequency:    118.000\r\n"
     "\r\n"
     "Runway     Length  Surface      ILS ID    ILS Freq.  ILS Hdg.\r\n"
     "9L           8000  Asphalt      IABC      110.100    360\r\n"
     "27R          8000  Asphalt      ***       ***        ***\r\n"
     "18C          5000  Grass        ***       ***        ***\r\n"
     "36C          5000  Grass        ***       ***        ***\r\n"
     "36R         12000  Cement       INEW      109.900    10\r\n"
     "18L         12000  Cement       IXYZ      111.700    180\r\n"
     "H2            100  ***          ***       ***        ***\r\n"
     "4            3000  Dirt         ***       ***        ***\r\n"
     "22           3000  Dirt         ***       ***        ***\r\n"
     "\r\n"
     "Gates/Parking Areas:\r\n"
     "DOCK 4 -- DOCK GA\r\n"
     "GATE A4 -- GATE SMALL\r\n"
     "UNKNOWN7 -- TYPE UNKNOWN\r\n"
     "PARKING 3 -- RAMP GA SMALL\r\n"
     "GATE C12 -- GATE HEAVY\r\n"
     "PARKING NONE 0 -- UNKNOWN\r\n"
     "\r\n"
     "Taxiways:\r\n"
     "A\r\n"
     "[No Name]\r\n"
     "[No Name]\r\n"
     "ALPHAONE\r\n"
     "C"},
    {"NoPositionNoIdentNoParking", NowhereStrip, "Nowhere Strip",
     std::string("Nowhere Strip\r\n"
                 "\r\n"
                 "\r\n"
                 "\r\n") +
         kNoFrequencies +
         "\r\n"
         "Runway     Length  Surface      ILS ID    ILS Freq.  ILS Hdg.\r\n"
         "27           2500  Gravel       ***       ***        ***\r\n"
         "9            2500  Gravel       ***       ***        ***\r\n"
         "\r\n"},
    {"SouthEastNoRunwaysTaxiwaysOnly", SouthernField, "Southern Field",
     "Southern Field (AB)\r\n"
     "\r\n"
     "Latitude:  S33:56:46.00\r\n"
     "Longitude: E002:32:52.00\r\n"
     "Elevation: 0.00 feet (0.00 meters)\r\n"
     "\r\n"
     "ATIS Frequency:    ***\r\n"
     "Clearance Delivery:    121.650\r\n"
     "CTAF Frequency:    ***\r\n"
     "Ground Frequency:    ***\r\n"
     "Tower Frequency:    ***\r\n"
     "Departure Frequency:    ***\r\n"
     "Approach Frequency:    ***\r\n"
     "Center Frequency:    ***\r\n"
     "FSS Frequency:    ***\r\n"
     "MULTICOM Frequency:    ***\r\n"
     "UNICOM Frequency:    ***\r\n"
     "AWOS Frequency:    ***\r\n"
     "\r\n"
     "Runway     Length  Surface      ILS ID    ILS Freq.  ILS Hdg.\r\n"
     "\r\n"
     "Taxiways:\r\n"
     "B"},
};

class WholeReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(WholeReport, ReadsExactly) {
  // SceneryImage builds a one-record image from the spec, and Record() with no index views its
  // record.
  const SceneryImage file({GetParam().airport()});
  EXPECT_EQ(BuildFacilityReport(file.Record(), GetParam().airportName), GetParam().expected);
}

// The fourth argument names each instance after ReportCase::name, so a failure reads as
// Airports/WholeReport.FullAirport and the like.
INSTANTIATE_TEST_SUITE_P(Airports, WholeReport, ::testing::ValuesIn(kReports),
                         [](const auto& info) { return std::string(info.param.name); });

// All three airports sit in one image. Each record's report must equal its stand-alone report, so
// a lookup in one record never picks up sub-records of its neighbours.
TEST(WholeReport, RecordsSharingAFileKeepToThemselves) {
  std::vector<AirportRecordSpec> airports;
  for (const auto& c : kReports) airports.push_back(c.airport());
  const SceneryImage file(airports);
  for (size_t k = 0; k < airports.size(); ++k)
    EXPECT_EQ(BuildFacilityReport(file.Record(k), kReports[k].airportName), kReports[k].expected) << k;
}

// ---------------------------------------------------------------------------
// Sections.

TEST(IdentSection, FourCharactersWithoutTerminatorOrFewer) {
  // A four-character identifier has no terminator of its own. The frequencies placed right after
  // it check that reading stops at four characters.
  AirportRecordSpec four;
  four.ident = "KSEA";
  four.frequencies = {{1, 118.125}};  // the bytes right after the identifier
  AirportRecordSpec two;
  two.ident = "AB";
  const SceneryImage file({four, two, AirportRecordSpec{}});
  EXPECT_EQ(Section(FormatIdent, file.Record(0)), "KSEA");
  EXPECT_EQ(Section(FormatIdent, file.Record(1)), "AB");
  // Clears the error first, so ERROR_FILE_NOT_FOUND can only come from the ident call on the
  // record that has no identifier.
  SetLastError(0);
  EXPECT_EQ(Section(FormatIdent, file.Record(2)), "");
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
}

// One position case: signed degrees, elevation in meters, and the three lines FormatPosition must
// write.
struct PositionCase {
  const char* name;
  double lat, lon, elev;
  const char* expected;
};

class PositionSection : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionSection, ReadsExactly) {
  AirportRecordSpec a;
  a.position = AirportRecordSpec::Position{GetParam().lat, GetParam().lon, GetParam().elev};
  const SceneryImage file({a});
  char buffer[kSectionBufferSize];
  // FormatPosition returns 1 on success. The three lines are joined by CRLF, with no trailing
  // CRLF.
  EXPECT_EQ(FormatPosition(file.Record(), buffer, sizeof(buffer)), 1);
  EXPECT_STREQ(buffer, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionSection,
    ::testing::Values(
        PositionCase{"NoCarryOfSixtySeconds", 89.99999999, 180, 132,
                     "Latitude:  N89:59:60.00\r\nLongitude: E180:00:0.00\r\nElevation: 433.07 feet (132.00 meters)"},
        PositionCase{"ZeroIsSouthAndWest", 0, 0, 0,
                     "Latitude:  S00:00:0.00\r\nLongitude: W000:00:0.00\r\nElevation: 0.00 feet (0.00 meters)"},
        PositionCase{"SouthWest", -33.946111, -122.309722, 4321.5,
                     "Latitude:  S33:56:46.00\r\nLongitude: W122:18:35.00\r\n"
                     "Elevation: 14177.98 feet (4321.50 meters)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A record without a position makes FormatPosition return 0 and set ERROR_FILE_NOT_FOUND. It still
// writes an empty string over the 'x' fill, so callers get a terminated buffer.
TEST(PositionSection, NoPositionGivesAnEmptyText) {
  AirportRecordSpec a;
  a.ident = "NONE";
  const SceneryImage file({a});
  SetLastError(0);
  char buffer[64];
  std::memset(buffer, 'x', sizeof(buffer));
  EXPECT_EQ(FormatPosition(file.Record(), buffer, sizeof(buffer)), 0);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(buffer, "");
}

// Frequencies 100.0 to 114.0 are chosen so each kind shows in its text. The checks below give the
// kind-to-service mapping: 1 ATIS, 7 clearance, 4 CTAF, 5 ground, 6 tower, 9 departure, 8
// approach, 10 center, 11 FSS, 2 MULTICOM, 3 UNICOM, 13 and 12 AWOS.
TEST(FrequencySections, EachServiceListsItsKindsInFileOrder) {
  AirportRecordSpec a;
  // Kinds 1 to 13 with a frequency that names the kind, ATIS twice, and two
  // kinds no service shows.
  a.frequencies = {{1, 118.125}, {0, 100.0},  {2, 102.0},  {3, 103.0}, {4, 104.0},  {5, 105.0},
                   {6, 106.0},   {7, 107.0},  {8, 108.0},  {9, 109.0}, {10, 110.0}, {11, 111.0},
                   {13, 113.0},  {12, 112.0}, {14, 114.0}, {1, 121.5}};
  const SceneryImage file({a});
  const std::pair<FrequencyService, const char*> expected[] = {
      {FrequencyService::kAtis, "ATIS Frequency:    118.125\r\nATIS Frequency:    121.500"},
      {FrequencyService::kClearanceDelivery, "Clearance Delivery:    107.000"},
      {FrequencyService::kCtaf, "CTAF Frequency:    104.000"},
      {FrequencyService::kGround, "Ground Frequency:    105.000"},
      {FrequencyService::kTower, "Tower Frequency:    106.000"},
      {FrequencyService::kDeparture, "Departure Frequency:    109.000"},
      {FrequencyService::kApproach, "Approach Frequency:    108.000"},
      {FrequencyService::kCenter, "Center Frequency:    110.000"},
      {FrequencyService::kFss, "FSS Frequency:    111.000"},
      {FrequencyService::kMulticom, "MULTICOM Frequency:    102.000"},
      {FrequencyService::kUnicom, "UNICOM Frequency:    103.000"},
      {FrequencyService::kAwos, "AWOS Frequency:    113.000\r\nAWOS Frequency:    112.000"},
  };
  // Each section prints its matching kinds in the order they appear in the file, one line per
  // entry, joined by CRLF with no trailing CRLF.
  for (const auto& [service, text] : expected) EXPECT_EQ(Section(Frequencies(service), file.Record()), text);
  const std::string report = BuildFacilityReport(file.Record(), "All Kinds");
  // Kinds 0 and 14 belong to no service, so their frequencies are absent from the whole report.
  EXPECT_EQ(report.find("100.000"), std::string::npos);
  EXPECT_EQ(report.find("114.000"), std::string::npos);
}

TEST(FrequencySections, KindsZeroAndFourteenAreShownNowhere) {
  AirportRecordSpec a;
  a.frequencies = {{0, 100.0}, {14, 114.0}};
  const SceneryImage file({a});
  std::string all;
  // Rows 0 to kFrequencyServiceCount - 1 cover every service. Joining their empty sections with
  // CRLF must rebuild kNoFrequencies line for line.
  for (int row = 0; row < kFrequencyServiceCount; ++row)
    all += Section(Frequencies(FrequencyService(row)), file.Record()) + "\r\n";
  EXPECT_EQ(all, kNoFrequencies);
}

// One section cut at buffers of several sizes: the text is always the
// beginning of the whole text.
struct CutCase {
  // The buffer size handed to the section, and the text expected in it.
  size_t size;
  const char* expected;
};

class SectionCut : public ::testing::TestWithParam<CutCase> {};

// Three ATIS entries make a 78-character section: 26 + 2 + 26 + 2 + 26.
TEST_P(SectionCut, KeepsTheBeginning) {
  AirportRecordSpec a;
  a.frequencies = {{1, 118.125}, {1, 121.5}, {1, 122.0}};
  const SceneryImage file({a});
  EXPECT_EQ(Section(Frequencies(FrequencyService::kAtis), file.Record(), GetParam().size), GetParam().expected);
}

// A buffer of n bytes holds at most n - 1 characters plus the terminator. Size 1 gives the empty
// text, 10 gives nine characters, and 27 gives the 26-character first line. 28 stops between CR
// and LF, and 100 holds the whole section.
INSTANTIATE_TEST_SUITE_P(Sizes, SectionCut,
                         ::testing::Values(CutCase{1, ""}, CutCase{10, "ATIS Freq"},
                                           CutCase{27, "ATIS Frequency:    118.125"},
                                           CutCase{28, "ATIS Frequency:    118.125\r"},
                                           CutCase{30, "ATIS Frequency:    118.125\r\nA"},
                                           CutCase{100,
                                                   "ATIS Frequency:    118.125\r\nATIS Frequency:    121.500\r\n"
                                                   "ATIS Frequency:    122.000"}));

// With no runways the table is its 61-character heading, without a trailing CRLF.
TEST(RunwaySection, NoRunwaysIsTheHeadingAlone) {
  const SceneryImage file({AirportRecordSpec{}});
  EXPECT_EQ(Section(FormatRunwayTable, file.Record()), "Runway     Length  Surface      ILS ID    ILS Freq.  ILS Hdg.");
}

// Runway i has designator code 2, so it prints iR and (i + 18)L. Its length is 1000 + i, so rows
// can be told apart, on a Dirt surface. The single parking spot gives the report a gates block
// after the runway table.
AirportRecordSpec ManyRunways(int count) {
  AirportRecordSpec a;
  for (int i = 1; i <= count; ++i) a.runways.push_back({i, 2, 1000 + i, 1, 0, {}});
  a.parking = {{10, 1, 9}};
  return a;
}

// The 989 characters come from a 61-character heading plus 16 rows of 56 characters, each preceded
// by CRLF: 61 + 16 * 58 = 989.
constexpr const char* kEightRunways =
    "Runway     Length  Surface      ILS ID    ILS Freq.  ILS Hdg.\r\n"
    "1R           1001  Dirt         ***       ***        ***\r\n"
    "19L          1001  Dirt         ***       ***        ***\r\n"
    "2R           1002  Dirt         ***       ***        ***\r\n"
    "20L          1002  Dirt         ***       ***        ***\r\n"
    "3R           1003  Dirt         ***       ***        ***\r\n"
    "21L          1003  Dirt         ***       ***        ***\r\n"
    "4R           1004  Dirt         ***       ***        ***\r\n"
    "22L          1004  Dirt         ***       ***        ***\r\n"
    "5R           1005  Dirt         ***       ***        ***\r\n"
    "23L          1005  Dirt         ***       ***        ***\r\n"
    "6R           1006  Dirt         ***       ***        ***\r\n"
    "24L          1006  Dirt         ***       ***        ***\r\n"
    "7R           1007  Dirt         ***       ***        ***\r\n"
    "25L          1007  Dirt         ***       ***        ***\r\n"
    "8R           1008  Dirt         ***       ***        ***\r\n"
    "26L          1008  Dirt         ***       ***        ***";

TEST(RunwaySection, EightRunwaysTake989Characters) {
  const SceneryImage file({ManyRunways(8)});
  const std::string text = Section(FormatRunwayTable, file.Record());
  EXPECT_EQ(text, kEightRunways);
  EXPECT_EQ(text.size(), 989u);
}

// The ninth runway's primary row needs 2 + 56 more characters, but only 1023 - 989 = 34 remain. So
// CRLF plus the first 32 characters of the row fit, ending before the ILS ID column, and the
// reciprocal row is lost.
TEST(RunwaySection, TheNinthRunwayIsCutAt1023Characters) {
  const SceneryImage file({ManyRunways(9)});
  const std::string cut = std::string(kEightRunways) + "\r\n9R           1009  Dirt         ";
  ASSERT_EQ(cut.size(), 1023u);
  EXPECT_EQ(Section(FormatRunwayTable, file.Record()), cut);
  // The report goes on with the gates after the cut section.
  const std::string report = BuildFacilityReport(file.Record(), "Busy");
  // Cutting one section does not cut the report. The blank line, the gates heading, GATE 1 -- GATE
  // MEDIUM and the closing blank line still follow the truncated table.
  const std::string tail = cut + "\r\n\r\nGates/Parking Areas:\r\nGATE 1 -- GATE MEDIUM\r\n\r\n";
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
}

TEST(RunwaySection, ALaterAidForAnEndReplacesAnEarlierOne) {
  AirportRecordSpec a;
  a.runways = {{36,
                2,
                12000,
                2,
                350,
                {Aid(109.5, 350, "IOLD", true), Aid(111.7, 170, "IREC", false), Aid(109.9, 355, "INEW", true)}}};
  const SceneryImage file({a});
  // Looks up the record's first runway sub-record. The check that it was found guards the
  // dereference below.
  const auto runway = FindSubRecord(file.Record(), kRunwayRecordType);
  ASSERT_TRUE(runway);
  RunwayIlsTexts primary;
  RunwayIlsTexts reciprocal;
  // Of the two primary-end aids, IOLD comes first and INEW later, so INEW's text replaces IOLD's.
  // The reciprocal end keeps IREC: 360 - 350 + 170 = 180.
  EXPECT_EQ(FormatRunwayIls(file.Record(), *runway, &primary, &reciprocal), 1);
  EXPECT_STREQ(primary.ident, "INEW");
  EXPECT_STREQ(primary.frequency, "109.900");
  EXPECT_STREQ(primary.heading, "5");  // 360 - 350 + 355, less 360
  EXPECT_STREQ(reciprocal.ident, "IREC");
  EXPECT_STREQ(reciprocal.frequency, "111.700");
  EXPECT_STREQ(reciprocal.heading, "180");
}

// The ILS ID column is ten characters wide. An eight-character identifier leaves two spaces before
// the frequency, and since the aid is for the reciprocal end, only the 27R row shows it: 360 - 90
// + 270 = 540, less 360, gives 180.
TEST(RunwaySection, EightCharacterIlsIdentifierStaysInItsColumn) {
  AirportRecordSpec a;
  a.runways = {{9, 1, 8000, 3, 90, {Aid(110.1, 270, "ABCDEFGH", false)}}};
  const SceneryImage file({a});
  EXPECT_EQ(Section(FormatRunwayTable, file.Record()),
            "Runway     Length  Surface      ILS ID    ILS Freq.  ILS Hdg.\r\n"
            "9L           8000  Asphalt      ***       ***        ***\r\n"
            "27R          8000  Asphalt      ABCDEFGH  110.100    180");
}

// Name code, spot number and type code of one parking spot, with the line FormatParkingList must
// print for it.
struct ParkingCase {
  uint32_t nameCode, number, type;
  const char* expected;
};

class ParkingLine : public ::testing::TestWithParam<ParkingCase> {};

TEST_P(ParkingLine, ReadsExactly) {
  AirportRecordSpec a;
  a.parking = {{GetParam().nameCode, GetParam().number, GetParam().type}};
  const SceneryImage file({a});
  EXPECT_EQ(Section(FormatParkingList, file.Record()), GetParam().expected);
}

// Name codes 12 to 37 and unknown codes join the number with no space (GATE A4, GATE Z8191,
// UNKNOWN7), while the others insert a space (PARKING 3, DOCK 4, NW PARKING 0). Type 12 and above
// prints UNKNOWN.
INSTANTIATE_TEST_SUITE_P(Codes, ParkingLine,
                         ::testing::Values(ParkingCase{1, 3, 2, "PARKING 3 -- RAMP GA SMALL"},
                                           ParkingCase{14, 12, 10, "GATE C12 -- GATE HEAVY"},
                                           ParkingCase{50, 7, 0, "UNKNOWN7 -- TYPE UNKNOWN"},
                                           ParkingCase{11, 4, 11, "DOCK 4 -- DOCK GA"},
                                           ParkingCase{12, 4, 8, "GATE A4 -- GATE SMALL"},
                                           ParkingCase{37, 8191, 12, "GATE Z8191 -- UNKNOWN"},
                                           ParkingCase{9, 0, 7, "NW PARKING 0 -- RAMP MIL COMBAT"},
                                           ParkingCase{127, 0, 1, "UNKNOWN0 -- RAMP GA"}));

// Adds a second parking and taxiway container after the one the spec builds. Parking and taxiways
// must then be gathered from both containers in file order, skipping the array kind neither
// section shows.
TEST(ParkingAndTaxiwaySections, EveryContainerAndArrayInFileOrder) {
  AirportRecordSpec a;
  a.parking = {{10, 1, 9}};
  a.taxiways = {"ALPHA"};
  formats::ByteBuffer body;  // a second container: parking, an unknown array, taxiways
  body.u32(1);
  body.u32(20);
  body.zeros(16);
  // Packs name code 12, number 2 and type 8 into one word, which matches the GATE A2 -- GATE SMALL
  // line expected below.
  body.u32(12 | 2 << 7 | 8 << 20);
  body.u32(1);
  body.u32(12);
  body.zeros(12);
  body.u32(2);
  body.u32(8);
  // Taxiway names are fixed 8-byte fields. A field starting with a zero byte prints as [No Name]
  // even though later bytes are set.
  body.fixed("BRAVO", 8);
  body.fixed("\0X", 8);
  a.extra = {{kParkingTaxiwayRecordType, body.bytes()}};
  const SceneryImage file({a});
  // The spec's spot comes first, then the one from the extra container.
  EXPECT_EQ(Section(FormatParkingList, file.Record()), "GATE 1 -- GATE MEDIUM\r\nGATE A2 -- GATE SMALL");
  EXPECT_EQ(Section(FormatTaxiwayList, file.Record()), "ALPHA\r\nBRAVO\r\n[No Name]");
}

TEST(ParkingAndTaxiwaySections, NoneGivesEmptyTexts) {
  // No parking and no taxiways leave both lists empty, not even a heading, which the report then
  // omits.
  const SceneryImage file({NowhereStrip()});
  EXPECT_EQ(Section(FormatParkingList, file.Record()), "");
  EXPECT_EQ(Section(FormatTaxiwayList, file.Record()), "");
}

// Every section operation refuses what it cannot read and writes nothing.
struct SectionOp {
  const char* name;
  SectionFn fn;
};

class SectionArguments : public ::testing::TestWithParam<SectionOp> {};

// Every section operation validates its arguments and the record offset first: a failing call
// returns 0, sets the error and leaves the buffer's 'x' fill intact.
TEST_P(SectionArguments, AreCheckedBeforeAnythingIsWritten) {
  const SceneryImage file({SeattleTest()});
  const SectionFn& fn = GetParam().fn;
  char buffer[32];
  // True only while all 32 bytes still hold 'x', that is, nothing was written.
  auto untouched = [&buffer] { return std::all_of(buffer, buffer + sizeof(buffer), [](char c) { return c == 'x'; }); };

  std::memset(buffer, 'x', sizeof(buffer));
  SetLastError(0);
  // A null buffer is refused even with a nonzero size. There is nothing to check for untouched
  // bytes here.
  EXPECT_EQ(fn(file.Record(), nullptr, 32), 0);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);

  SetLastError(0);
  EXPECT_EQ(fn(file.Record(), buffer, 0), 0);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(untouched());

  SetLastError(0);
  // A view with no image data is a parameter error, unlike a bad offset into a real image, which
  // is ERROR_INVALID_DATA.
  EXPECT_EQ(fn(RecordView{nullptr, 0, 0}, buffer, sizeof(buffer)), 0);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(untouched());

  // Offsets at the last byte, at the end of the image and at 0xFFFFFFFF leave no room for a record
  // header. Each must be refused as invalid data before anything is written.
  for (uint64_t offset : {file.size() - 1, file.size(), uint64_t(0xFFFFFFFF)}) {
    SetLastError(0);
    EXPECT_EQ(fn(file.At(offset), buffer, sizeof(buffer)), 0) << offset;
    EXPECT_EQ(LastError(), ERROR_INVALID_DATA) << offset;
    EXPECT_TRUE(untouched()) << offset;
  }

  // The closing call checks that the same buffer and record succeed and do write, so the refusals
  // above come from the bad arguments alone.
  EXPECT_EQ(fn(file.Record(), buffer, sizeof(buffer)), 1);
  EXPECT_FALSE(untouched());
}

INSTANTIATE_TEST_SUITE_P(Operations, SectionArguments,
                         ::testing::Values(SectionOp{"Ident", FormatIdent}, SectionOp{"Position", FormatPosition},
                                           SectionOp{"Atis", Frequencies(FrequencyService::kAtis)},
                                           SectionOp{"Awos", Frequencies(FrequencyService::kAwos)},
                                           SectionOp{"Runways", FormatRunwayTable},
                                           SectionOp{"Parking", FormatParkingList},
                                           SectionOp{"Taxiways", FormatTaxiwayList}),
                         [](const auto& info) { return std::string(info.param.name); });

// FrequencyService(12) is one past the twelve service rows (0 to 11), so it is refused as a
// parameter error and the buffer keeps its "x".
TEST(FrequencySections, AServiceOutsideTheTableIsRefused) {
  const SceneryImage file({SeattleTest()});
  char buffer[8] = "x";
  SetLastError(0);
  EXPECT_EQ(FormatFrequencies(file.Record(), FrequencyService(12), buffer, sizeof(buffer)), 0);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  EXPECT_STREQ(buffer, "x");
}

// ---------------------------------------------------------------------------
// Position texts.

struct DegreesCase {
  // Signed degrees, with the latitude and longitude texts expected for that same value.
  double degrees;
  const char* latitude;
  const char* longitude;
};

class PositionText : public ::testing::TestWithParam<DegreesCase> {};

// The same value goes through both formatters. Latitude pads degrees to two digits and longitude
// to three, and each picks its own hemisphere letters.
TEST_P(PositionText, ReadsExactly) {
  char buffer[64];
  EXPECT_STREQ(FormatLatitude(GetParam().degrees, buffer, sizeof(buffer)), GetParam().latitude);
  EXPECT_STREQ(FormatLongitude(GetParam().degrees, buffer, sizeof(buffer)), GetParam().longitude);
}

INSTANTIATE_TEST_SUITE_P(Degrees, PositionText,
                         ::testing::Values(DegreesCase{47.5, "N47:30:0.00", "E047:30:0.00"},
                                           DegreesCase{-33.946111, "S33:56:46.00", "W033:56:46.00"},
                                           DegreesCase{-122.309722, "S122:18:35.00", "W122:18:35.00"},
                                           DegreesCase{2.547778, "N02:32:52.00", "E002:32:52.00"},
                                           DegreesCase{89.99999999, "N89:59:60.00", "E089:59:60.00"},
                                           DegreesCase{0.0, "S00:00:0.00", "W000:00:0.00"},
                                           DegreesCase{-0.0, "S00:00:0.00", "W000:00:0.00"},
                                           DegreesCase{180.0, "N180:00:0.00", "E180:00:0.00"},
                                           DegreesCase{10 + 5.5 / 3600, "N10:00:5.50", "E010:00:5.50"}));

// The size required is larger than the text itself. An 11-character latitude is refused at 14
// bytes and accepted at 15. The 13-character longitude W122:18:35.00 is refused at 15 and accepted
// at 16, with ERROR_INSUFFICIENT_BUFFER on refusal.
TEST(PositionText, BufferLimits) {
  char buffer[16];
  SetLastError(0);
  EXPECT_EQ(FormatLatitude(47.5, buffer, 14), nullptr);
  EXPECT_EQ(LastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(FormatLatitude(47.5, buffer, 15), "N47:30:0.00");
  SetLastError(0);
  EXPECT_EQ(FormatLongitude(-122.309722, buffer, 15), nullptr);
  EXPECT_EQ(LastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(FormatLongitude(-122.309722, buffer, 16), "W122:18:35.00");
}

TEST(PositionText, OwnBuffersLastUntilTheNextCallOfTheSameOperation) {
  // A null buffer with size 0 makes the function write into its own buffer and return that.
  // Latitude and longitude have separate buffers, so both texts can be held at once.
  const char* lat = FormatLatitude(47.5, nullptr, 0);
  const char* lon = FormatLongitude(2.547778, nullptr, 0);
  ASSERT_NE(lat, nullptr);
  ASSERT_NE(lon, nullptr);
  EXPECT_NE(lat, lon);
  EXPECT_STREQ(lat, "N47:30:0.00");
  // A second latitude call returns the same pointer and overwrites the earlier text, while the
  // longitude text stays.
  EXPECT_EQ(FormatLatitude(-33.946111, nullptr, 0), lat);
  EXPECT_STREQ(lat, "S33:56:46.00");
  EXPECT_STREQ(lon, "E002:32:52.00");
  // Another thread's call has a buffer of its own: this thread's text stays.
  const char* other = nullptr;
  std::string otherText;
  // The own buffer is per thread. The other thread gets a different pointer, and this thread's
  // latitude survives that call.
  std::thread([&] {
    other = FormatLatitude(10.0, nullptr, 0);
    otherText = other ? other : "";
  }).join();
  EXPECT_NE(other, lat);
  EXPECT_EQ(otherText, "N10:00:0.00");
  EXPECT_STREQ(lat, "S33:56:46.00");
}

TEST(PositionText, ValuesWithoutWholeDegreesAreRefused) {
  char buffer[64];
  // NaN, both infinities and 3e9 are refused with ERROR_INVALID_PARAMETER, whether the caller's
  // buffer or the function's own is used.
  for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY), 3e9}) {
    SetLastError(0);
    EXPECT_EQ(FormatLatitude(bad, buffer, sizeof(buffer)), nullptr) << bad;
    EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(FormatLongitude(bad, nullptr, 0), nullptr) << bad;
  }
  // The widest latitude a record can hold still fits the own buffer.
  EXPECT_STREQ(FormatLatitude(DecodeLatitude({0, 0x80000000}), nullptr, 0), "S19323:58:16.09");
}

// ---------------------------------------------------------------------------
// Runway designators and name tables.

TEST(RunwayNumbers, Reciprocal) {
  // Numbers above 18 subtract 18 and the rest add 18. So 18 gives 36, 0 gives 18, -5 gives 13, and
  // INT_MAX and INT_MIN move toward zero without overflowing.
  const std::pair<int, int> cases[] = {
      {9, 27}, {18, 36}, {27, 9}, {36, 18}, {0, 18}, {19, 1}, {INT_MAX, INT_MAX - 18}, {INT_MIN, INT_MIN + 18},
      {-5, 13}};
  for (const auto& [number, reciprocal] : cases) EXPECT_EQ(ReciprocalRunwayNumber(number), reciprocal) << number;
}

struct DesignatorCase {
  int number;
  uint32_t code;
  const char* primary;
  const char* reciprocal;
};

class RunwayDesignators : public ::testing::TestWithParam<DesignatorCase> {};

// Both buffers start as 'x', so a missing terminator would show.
TEST_P(RunwayDesignators, ReadExactly) {
  char a[8];
  char b[8];
  std::memset(a, 'x', sizeof(a));
  std::memset(b, 'x', sizeof(b));
  // Only the designator code and runway number are taken from the case. The other fields stay
  // fixed.
  const RunwayFields runway{0, 1000, GetParam().code, GetParam().number, 0};
  EXPECT_EQ(FormatRunwayDesignators(runway, a, sizeof(a), b, sizeof(b)), 1);
  EXPECT_STREQ(a, GetParam().primary);
  EXPECT_STREQ(b, GetParam().reciprocal);
}

// Code 4 prints H before the number and keeps the number for both ends, and unknown code 99 prints
// no letter. For INT_MIN the number text and its reciprocal are cut to seven characters to fit
// 8-byte buffers, so both read -214748 with the letters lost.
INSTANTIATE_TEST_SUITE_P(Codes, RunwayDesignators,
                         ::testing::Values(DesignatorCase{9, 1, "9L", "27R"}, DesignatorCase{4, 0, "4", "22"},
                                           DesignatorCase{18, 3, "18C", "36C"}, DesignatorCase{36, 2, "36R", "18L"},
                                           DesignatorCase{2, 4, "H2", "H2"}, DesignatorCase{7, 99, "7", "25"},
                                           DesignatorCase{INT_MIN, 1, "-214748", "-214748"}));

// A null reciprocal buffer is refused even with a nonzero size, returning 0 with
// ERROR_INVALID_PARAMETER.
TEST(RunwayDesignators, MissingBuffersAreRefused) {
  char a[8];
  SetLastError(0);
  EXPECT_EQ(FormatRunwayDesignators(RunwayFields{0, 0, 1, 9, 0}, a, sizeof(a), nullptr, 8), 0);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
}

// Each lookup returns a fixed string, with a fallback for codes outside its table. The designator
// letters fall back to the empty string, and the reciprocal letters swap L and R.
TEST(NameTables, CodesAndDefaults) {
  EXPECT_STREQ(DesignatorLetter(1), "L");
  EXPECT_STREQ(DesignatorLetter(2), "R");
  EXPECT_STREQ(DesignatorLetter(3), "C");
  EXPECT_STREQ(DesignatorLetter(4), "H");
  EXPECT_STREQ(DesignatorLetter(0), "");
  EXPECT_STREQ(DesignatorLetter(5), "");
  EXPECT_STREQ(ReciprocalDesignatorLetter(1), "R");
  EXPECT_STREQ(ReciprocalDesignatorLetter(2), "L");
  EXPECT_STREQ(ReciprocalDesignatorLetter(3), "C");
  EXPECT_STREQ(ReciprocalDesignatorLetter(4), "H");
  EXPECT_STREQ(ReciprocalDesignatorLetter(0xFFFFFFFF), "");

  // Surface codes 0 to 10 have names. Code 11 and codes far above it, such as 0xFFFFFFFF, print
  // ***.
  const char* surfaces[] = {"Unknown",     "Dirt", "Cement", "Asphalt", "Grass", "Gravel",
                            "Oil Treated", "Mats", "Snow",   "Coral",   "Water", "***"};
  for (uint32_t code = 0; code < 12; ++code) EXPECT_STREQ(SurfaceName(code), surfaces[code]) << code;
  EXPECT_STREQ(SurfaceName(0xFFFFFFFF), "***");

  EXPECT_STREQ(ParkingTypeName(0), "TYPE UNKNOWN");
  EXPECT_STREQ(ParkingTypeName(6), "RAMP MIL CARGO");
  EXPECT_STREQ(ParkingTypeName(11), "DOCK GA");
  EXPECT_STREQ(ParkingTypeName(12), "UNKNOWN");

  EXPECT_STREQ(ParkingNamePrefix(0), "PARKING NONE");
  EXPECT_STREQ(ParkingNamePrefix(3), "NE PARKING");
  EXPECT_STREQ(ParkingNamePrefix(10), "GATE");
  EXPECT_STREQ(ParkingNamePrefix(11), "DOCK");
  // Codes 12 to 37 map to GATE A to GATE Z. Code 38 and above, up to 127, print UNKNOWN.
  for (uint32_t k = 0; k < 26; ++k)
    EXPECT_EQ(std::string(ParkingNamePrefix(12 + k)), std::string("GATE ") + char('A' + k)) << k;
  EXPECT_STREQ(ParkingNamePrefix(38), "UNKNOWN");
  EXPECT_STREQ(ParkingNamePrefix(127), "UNKNOWN");
}

}  // namespace
}  // namespace wexo
