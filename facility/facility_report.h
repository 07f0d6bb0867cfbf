#pragma once
// The Facility Information report: the text the Facility Information dialog
// shows for one airport, built section by section from its airport record.
//
// Each section operation fills a caller's text buffer and returns 1, or 0
// with the last error: ERROR_INVALID_PARAMETER for a missing record, buffer
// or a size of 0 (nothing written), ERROR_INVALID_DATA for a record whose
// header lies outside its file (nothing written). Lines within a section end
// in "\r\n"; a section never holds more than the buffer's size less one
// characters: the line that does not fit is cut there and the lines after it
// add nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "facility/airport_record.h"
#include "platform/failure_message.h"

namespace wexo {

// The buffer the report gives each section: at most 1023 characters and a NUL.
inline constexpr size_t kSectionBufferSize = 1024;

// The identifier of the first IdentRecord, at most 4 characters; without one,
// 0 with ERROR_FILE_NOT_FOUND and an empty text.
int FormatIdent(const RecordView& record, char* buffer, size_t size);

// The latitude, longitude and elevation lines of the first PositionRecord;
// without one, 0 with ERROR_FILE_NOT_FOUND and an empty text.
int FormatPosition(const RecordView& record, char* buffer, size_t size);

// The twelve radio services of the report, in the report's order.
enum class FrequencyService {
  kAtis,
  kClearanceDelivery,
  kCtaf,
  kGround,
  kTower,
  kDeparture,
  kApproach,
  kCenter,
  kFss,
  kMulticom,
  kUnicom,
  kAwos,
};
inline constexpr int kFrequencyServiceCount = 12;

// One "<label>:    <MHz>" line per FrequencyRecord of the service's kinds, in
// file order, or the single "<label>:    ***" line when there is none.
int FormatFrequencies(const RecordView& record, FrequencyService service, char* buffer, size_t size);

// The runway table: the column heading, then one row per end of each runway
// (one row for a helipad) with its ILS identifier, frequency and heading.
int FormatRunwayTable(const RecordView& record, char* buffer, size_t size);

// One "<name><number> -- <type>" line per parking place; empty when none.
int FormatParkingList(const RecordView& record, char* buffer, size_t size);

// One line per taxiway name ("[No Name]" for an unnamed one); empty when none.
int FormatTaxiwayList(const RecordView& record, char* buffer, size_t size);

// "N47:30:0.00" style text of a latitude, in `buffer` or, when it is null, in
// the operation's own 260-byte buffer, one per thread (valid until the
// thread's next call, so the window's reader threads never share one). None with
// ERROR_INSUFFICIENT_BUFFER for a buffer below 15 bytes, ERROR_INVALID_PARAMETER
// for a value that is not a finite number of less than 2^31 degrees.
const char* FormatLatitude(double degrees, char* buffer, size_t size);

// "W122:18:35.00" style text of a longitude, as FormatLatitude; the smallest
// buffer is 16 bytes.
const char* FormatLongitude(double degrees, char* buffer, size_t size);

// The number of the runway's opposite end: n + 18 up to 36, else n - 18.
int ReciprocalRunwayNumber(int number);

// The designators of the primary end (into a) and the reciprocal end (into b),
// both cleared first: "9L"/"27R", "4"/"22", a helipad "H2" on both.
int FormatRunwayDesignators(const RunwayFields& runway, char* a, size_t sizeA, char* b, size_t sizeB);

// The ILS columns of one runway end; each text is "***" when the end has none.
struct RunwayIlsTexts {
  char frequency[16];  // "%.3f" MHz
  char heading[16];    // whole degrees 1 to 360
  char ident[9];       // at most 8 characters
};

// Fills the ILS texts of the primary and the reciprocal end from the runway's
// landing aids; a later aid for an end replaces an earlier one.
int FormatRunwayIls(const RecordView& record, const SubRecord& runway, RunwayIlsTexts* primary,
                    RunwayIlsTexts* reciprocal);

// Code -> constant text; a code outside the table gives its default text.
const char* DesignatorLetter(uint32_t designatorCode);
const char* ReciprocalDesignatorLetter(uint32_t designatorCode);
const char* SurfaceName(uint32_t surfaceCode);
const char* ParkingTypeName(uint32_t parkingType);
const char* ParkingNamePrefix(uint32_t parkingName);

// The whole report for the airport `airportName`, lines ending in "\r\n";
// an empty text with ERROR_INVALID_PARAMETER or ERROR_INVALID_DATA when the
// record cannot be read at all.
std::string BuildFacilityReport(const RecordView& record, std::string_view airportName);

// The report of the airport whose record lies at `airportOffset` of the
// scenery file at `path` (a Windows path in `prefix` or a host path), as the Facility Information
// dialog and the query tool's report show it: the record's bytes are read
// once (ReadAirportRecord), checked and turned into the text. A failure
// names the path as its file and gives the code: ERROR_FILENAME_EXCED_RANGE
// for a path of 260 characters or more (a cut path could name another
// file), the reader's code for a file that cannot be opened or read; for
// offset 0 or a record header outside the file, also the offset and the
// field "airport record".
Result<std::string> FacilityReportFromFile(const WinePrefix& prefix, const std::string& path, uint32_t airportOffset,
                                           std::string_view airportName);

// The message both front ends show for such a failure:
// "ERROR:%X Cannot open file(<path>).\r\n\r\n<text>" for the file,
// "ERROR:%X Cannot get container.\r\n\r\n<text>" for the record.
std::string FacilityReportMessage(const Failure& failure, MessageForm form);

}  // namespace wexo
