/*
 * Turns an airport record into the text of the facility report. Each section function checks its
 * arguments, walks the record's sub-records and writes lines into a caller's buffer through
 * SectionText, which cuts at the buffer's end. The runway table combines FormatRunwayDesignators
 * with FormatRunwayIls, which pairs landing aids with runway ends. BuildFacilityReport calls the
 * sections in a fixed order, reusing one cleared buffer, and joins them with CRLF.
 * FacilityReportFromFile first copies the record into memory and returns a Failure when the path,
 * offset, file or record is refused.
 */
#include "facility/facility_report.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/last_error.h"

#if defined(__GNUC__) || defined(__clang__)
// Lets GCC and Clang check each Line call's arguments against its format; argument 1 is the
// implicit this, hence (2, 3) below.
#define WEXO_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define WEXO_PRINTF(fmt, args)
#endif

namespace wexo {
namespace {

// The text of one section in a fixed buffer: the first line at the start,
// every further one after "\r\n". What does not fit is cut at the end of the
// buffer; once it is full, later lines add nothing.
class SectionText {
 public:
  // Zeroing the whole buffer first means the text is NUL-terminated even when no line is ever
  // written.
  SectionText(char* buffer, size_t size) : m_buffer(buffer), m_size(size) { std::memset(buffer, 0, size); }

  // The buffer is full once only the terminator's byte is left: with size 8, a length of 7 is
  // full.
  bool Full() const { return m_length + 1 >= m_size; }
  bool Empty() const { return m_lines == 0; }

  // Format strings are always literals of this file; texts from the record
  // come in as arguments with explicit lengths.
  void Line(const char* format, ...) WEXO_PRINTF(2, 3) {
    // The separator comes only before the second and later lines, so the first line starts at the
    // buffer's start.
    if (m_lines++ > 0) Append("\r\n");
    va_list args;
    va_start(args, format);
    Advance(std::vsnprintf(m_buffer + m_length, m_size - m_length, format, args));
    va_end(args);
  }

 private:
  void Append(const char* text) { Advance(std::snprintf(m_buffer + m_length, m_size - m_length, "%s", text)); }
  void Advance(int written) {
    // vsnprintf reports the untruncated length, so the length is clamped to size - 1, which keeps
    // the last byte for the terminator. With size 10, length 6 and a 9-character line, the length
    // becomes 9. A negative return adds nothing.
    if (written > 0) m_length = std::min(m_length + size_t(written), m_size - 1);
  }

  char* m_buffer;
  size_t m_size;
  size_t m_length = 0;
  int m_lines = 0;
};

// The checks every section operation starts with; 0 with the last error set
// when the section cannot be written at all.
int CheckSectionArguments(const RecordView& record, const char* buffer, size_t size) {
  // The buffer is checked before the record, so a missing buffer reports ERROR_INVALID_PARAMETER
  // even when the record is also bad.
  if (!buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return CheckAirportRecord(record);
}

struct FrequencyServiceRow {
  uint32_t kind;
  uint32_t otherKind;  // the same kind again for a service of one kind
  const char* label;
};

// Indexed by FrequencyService value, and BuildFacilityReport prints the rows in this order; only
// the AWOS row matches two kinds, 12 and 13.
constexpr FrequencyServiceRow kFrequencyServices[kFrequencyServiceCount] = {
    {1, 1, "ATIS Frequency"},     {7, 7, "Clearance Delivery"}, {4, 4, "CTAF Frequency"},
    {5, 5, "Ground Frequency"},   {6, 6, "Tower Frequency"},    {9, 9, "Departure Frequency"},
    {8, 8, "Approach Frequency"}, {10, 10, "Center Frequency"}, {11, 11, "FSS Frequency"},
    {2, 2, "MULTICOM Frequency"}, {3, 3, "UNICOM Frequency"},   {12, 13, "AWOS Frequency"},
};

constexpr const char* kSurfaceNames[] = {"Unknown",     "Dirt", "Cement", "Asphalt", "Grass", "Gravel",
                                         "Oil Treated", "Mats", "Snow",   "Coral",   "Water"};

constexpr const char* kParkingTypeNames[] = {"TYPE UNKNOWN",  "RAMP GA",     "RAMP GA SMALL",  "RAMP GA MEDIUM",
                                             "RAMP GA LARGE", "RAMP CARGO",  "RAMP MIL CARGO", "RAMP MIL COMBAT",
                                             "GATE SMALL",    "GATE MEDIUM", "GATE HEAVY",     "DOCK GA"};

constexpr const char* kParkingNamePrefixes[] = {
    "PARKING NONE", "PARKING",    "N PARKING", "NE PARKING", "E PARKING", "SE PARKING", "S PARKING", "SW PARKING",
    "W PARKING",    "NW PARKING", "GATE",      "DOCK",       "GATE A",    "GATE B",     "GATE C",    "GATE D",
    "GATE E",       "GATE F",     "GATE G",    "GATE H",     "GATE I",    "GATE J",     "GATE K",    "GATE L",
    "GATE M",       "GATE N",     "GATE O",    "GATE P",     "GATE Q",    "GATE R",     "GATE S",    "GATE T",
    "GATE U",       "GATE V",     "GATE W",    "GATE X",     "GATE Y",    "GATE Z"};

// Codes above this name the prefix without a space before the number.
constexpr uint32_t kLastSpacedParkingName = 11;

template <size_t N>
const char* TableText(const char* const (&table)[N], uint32_t code, const char* fallback) {
  // A code at or past the table's length gives the fallback rather than reading outside the array,
  // so surface code 11 gives "***".
  return code < N ? table[code] : fallback;
}

// Latitudes and longitudes share one shape: a hemisphere letter, whole
// degrees, minutes and seconds; the seconds are rounded on their own and never
// carry into the minutes.
bool HemisphereText(double degrees, char positive, char negative, bool threeDigitDegrees, char* buffer, size_t size) {
  // Refuses NaN, infinities and magnitudes that would not fit an int before the int conversions
  // below.
  if (!std::isfinite(degrees) || std::fabs(degrees) >= 2147483648.0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  char letter = positive;
  double x = degrees;
  // !(x > 0) also sends exactly 0 to the negative letter, so a zero latitude reads S and a zero
  // longitude W.
  if (!(x > 0)) {
    letter = negative;
    // 0 - x rather than -x: a position of exactly 0 must not read "-0.00"
    // seconds.
    x = 0.0 - x;
  }
  // x is never negative here, so int() truncates toward the whole degree. For 12.5, d = 12, m =
  // 30.0, n = 30 and s = 0.0, which prints "N12:30:0.00" because the width of %02.2f is below the
  // text's own length.
  const int d = int(x);
  const double m = (x - d) * 60;
  const int n = int(m);
  const double s = (m - n) * 60;
  if (threeDigitDegrees)
    std::snprintf(buffer, size, "%c%03d:%02d:%02.2f", letter, d, n, s);
  else
    std::snprintf(buffer, size, "%c%02d:%02d:%02.2f", letter, d, n, s);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Name tables.

const char* DesignatorLetter(uint32_t designatorCode) {
  switch (designatorCode) {
    case 1: return "L";
    case 2: return "R";
    case 3: return "C";
    case 4: return "H";
    default: return "";
  }
}

// Left and right swap at the opposite end; C and H keep their letter.
const char* ReciprocalDesignatorLetter(uint32_t designatorCode) {
  switch (designatorCode) {
    case 1: return "R";
    case 2: return "L";
    case 3: return "C";
    case 4: return "H";
    default: return "";
  }
}

const char* SurfaceName(uint32_t surfaceCode) { return TableText(kSurfaceNames, surfaceCode, "***"); }

const char* ParkingTypeName(uint32_t parkingType) { return TableText(kParkingTypeNames, parkingType, "UNKNOWN"); }

const char* ParkingNamePrefix(uint32_t parkingName) { return TableText(kParkingNamePrefixes, parkingName, "UNKNOWN"); }

// ---------------------------------------------------------------------------
// Position texts.

const char* FormatLatitude(double degrees, char* buffer, size_t size) {
  // Without a caller's buffer, the text goes to a per-thread buffer that the next call on the same
  // thread overwrites.
  thread_local char ownBuffer[260];
  if (!buffer) {
    buffer = ownBuffer;
    size = sizeof(ownBuffer);
  } else if (size < 15) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nullptr;
  }
  return HemisphereText(degrees, 'N', 'S', false, buffer, size) ? buffer : nullptr;
}

const char* FormatLongitude(double degrees, char* buffer, size_t size) {
  thread_local char ownBuffer[260];
  if (!buffer) {
    buffer = ownBuffer;
    size = sizeof(ownBuffer);
  } else if (size < 16) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nullptr;
  }
  return HemisphereText(degrees, 'E', 'W', true, buffer, size) ? buffer : nullptr;
}

// ---------------------------------------------------------------------------
// Sections.

int FormatIdent(const RecordView& record, char* buffer, size_t size) {
  if (!CheckSectionArguments(record, buffer, size)) return 0;
  SectionText text(buffer, size);
  const std::optional<SubRecord> sub = FindSubRecord(record, kIdentRecordType);
  if (!sub) return 0;
  // An ident sub-record that cannot be read still returns 1, with an empty text; only a missing
  // one returns 0.
  const std::string_view ident = ReadIdent(record, *sub).value_or(std::string_view());
  text.Line("%.*s", int(ident.size()), ident.data());
  return 1;
}

int FormatPosition(const RecordView& record, char* buffer, size_t size) {
  if (!CheckSectionArguments(record, buffer, size)) return 0;
  SectionText text(buffer, size);
  const std::optional<SubRecord> sub = FindSubRecord(record, kPositionRecordType);
  if (!sub) return 0;
  const std::optional<PositionFields> position = ReadPosition(record, *sub);
  if (!position) return 0;
  // Latitude and longitude each use their own thread-local buffer, so both pointers stay valid
  // together; a refused value prints as an empty text.
  const char* latitude = FormatLatitude(DecodeLatitude(position->latitude), nullptr, 0);
  const char* longitude = FormatLongitude(DecodeLongitude(position->longitude), nullptr, 0);
  // 100 meters prints "328.08 feet (100.00 meters)".
  const double meters = DecodeFixedValue(position->elevation);
  text.Line("Latitude:  %s\r\nLongitude: %s\r\nElevation: %.2f feet (%.2f meters)", latitude ? latitude : "",
            longitude ? longitude : "", meters * kFeetPerMeter, meters);
  return 1;
}

int FormatFrequencies(const RecordView& record, FrequencyService service, char* buffer, size_t size) {
  const int row = int(service);
  // The service is checked before the buffer and record, so an out-of-range service reports
  // ERROR_INVALID_PARAMETER first.
  if (row < 0 || row >= kFrequencyServiceCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!CheckSectionArguments(record, buffer, size)) return 0;
  const FrequencyServiceRow& s = kFrequencyServices[row];
  SectionText text(buffer, size);
  SubRecordWalk walk(record, kFrequencyRecordType);
  SubRecord sub;
  // Each frequency record of a matching kind adds its own line, so an airport with two tower
  // records shows two tower lines until the buffer fills.
  while (!text.Full() && walk.Next(&sub)) {
    const std::optional<FrequencyFields> f = ReadFrequency(record, sub);
    if (f && (f->kind == s.kind || f->kind == s.otherKind))
      text.Line("%s:    %.3f", s.label, DecodeBcdFrequency(f->frequency));
  }
  // When no record matched, one "***" line keeps the service visible in the report.
  if (text.Empty()) text.Line("%s:    ***", s.label);
  return 1;
}

// Numbers 1 to 18 map up by 18 and larger ones down by 18: 9 gives 27, 27 gives 9, and 36 gives
// 18.
int ReciprocalRunwayNumber(int number) {
  // Compared before adding, so no number from a file can overflow.
  return number <= 18 ? number + 18 : number - 18;
}

int FormatRunwayDesignators(const RunwayFields& runway, char* a, size_t sizeA, char* b, size_t sizeB) {
  if (!a || !b || sizeA == 0 || sizeB == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memset(a, 0, sizeA);
  std::memset(b, 0, sizeB);
  // For code 4 the letter comes first and both ends keep the same number, so number 1 gives "H1"
  // twice; other codes give, for example, "9L" and "27R".
  if (runway.designatorCode == 4) {
    std::snprintf(a, sizeA, "%s%d", DesignatorLetter(runway.designatorCode), runway.number);
    std::snprintf(b, sizeB, "%s%d", ReciprocalDesignatorLetter(runway.designatorCode), runway.number);
  } else {
    std::snprintf(a, sizeA, "%d%s", runway.number, DesignatorLetter(runway.designatorCode));
    std::snprintf(b, sizeB, "%d%s", ReciprocalRunwayNumber(runway.number),
                  ReciprocalDesignatorLetter(runway.designatorCode));
  }
  return 1;
}

int FormatRunwayIls(const RecordView& record, const SubRecord& runway, RunwayIlsTexts* primary,
                    RunwayIlsTexts* reciprocal) {
  if (!primary || !reciprocal) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Both ends start as "***", so an end with no aid, or a runway refused below, keeps "***" in
  // every column.
  for (RunwayIlsTexts* t : {primary, reciprocal}) {
    std::snprintf(t->frequency, sizeof(t->frequency), "%s", "***");
    std::snprintf(t->heading, sizeof(t->heading), "%s", "***");
    std::snprintf(t->ident, sizeof(t->ident), "%s", "***");
  }
  if (!CheckAirportRecord(record)) return 0;
  const std::optional<RunwayFields> fields = ReadRunway(record, runway);
  if (!fields) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  const int runwayAngle = DecodeAngle(fields->angle);
  LandingAidWalk aids(record, runway);
  IlsFields aid;
  while (aids.Next(&aid)) {
    // An aid with the primary bit fills the primary end, and any other aid the walk hands out
    // fills the reciprocal end. A later aid for the same end overwrites an earlier one.
    RunwayIlsTexts* t = (aid.endFlags & kIlsPrimaryEnd) ? primary : reciprocal;
    // The heading is taken relative to the runway angle. An angle of 90 and an aid heading of 180
    // give 450, then 90. Equal angles give 360, which is kept because only values above 360 are
    // reduced.
    int heading = 360 - runwayAngle + DecodeAngle(aid.heading);
    if (heading > 360) heading -= 360;
    std::snprintf(t->frequency, sizeof(t->frequency), "%.3f", DecodeBcdFrequency(aid.frequency));
    std::snprintf(t->heading, sizeof(t->heading), "%d", heading);
    std::snprintf(t->ident, sizeof(t->ident), "%.*s", int(aid.ident.size()), aid.ident.data());
  }
  return 1;
}

int FormatRunwayTable(const RecordView& record, char* buffer, size_t size) {
  if (!CheckSectionArguments(record, buffer, size)) return 0;
  SectionText text(buffer, size);
  text.Line("%s", "Runway     Length  Surface      ILS ID    ILS Freq.  ILS Hdg.");
  SubRecordWalk walk(record, kRunwayRecordType);
  SubRecord sub;
  while (!text.Full() && walk.Next(&sub)) {
    const std::optional<RunwayFields> runway = ReadRunway(record, sub);
    // A runway sub-record that cannot be read is skipped without a line.
    if (!runway) continue;
    char primaryEnd[8];
    char reciprocalEnd[8];
    RunwayIlsTexts primary;
    RunwayIlsTexts reciprocal;
    // The return values are not needed: both buffers are valid, and a refused FormatRunwayIls
    // leaves its "***" texts.
    FormatRunwayDesignators(*runway, primaryEnd, sizeof(primaryEnd), reciprocalEnd, sizeof(reciprocalEnd));
    FormatRunwayIls(record, sub, &primary, &reciprocal);
    const char* surface = SurfaceName(runway->surfaceCode);
    text.Line("%-6s     %6d  %-12s %-8s  %-9s  %s", primaryEnd, runway->length, surface, primary.ident,
              primary.frequency, primary.heading);
    // A code 4 runway gets one line, since both of its ends read the same.
    if (runway->designatorCode != 4)
      text.Line("%-6s     %6d  %-12s %-8s  %-9s  %s", reciprocalEnd, runway->length, surface, reciprocal.ident,
                reciprocal.frequency, reciprocal.heading);
  }
  return 1;
}

// Calls `line(array, k)` for every element of every array of `elementSize`
// in every parking/taxiway container, in file order, until the section is
// full or `line` returns false (an element that cannot be read ends its array).
template <typename Line>
void ForEachArrayElement(const RecordView& record, uint32_t elementSize, const SectionText& text, Line line) {
  // text is used only for Full, so every level of the walk stops once the section buffer fills.
  SubRecordWalk containers(record, kParkingTaxiwayRecordType);
  SubRecord container;
  while (!text.Full() && containers.Next(&container)) {
    EntryArrayWalk arrays(record, container);
    EntryArray array;
    while (!text.Full() && arrays.Next(&array)) {
      // Arrays of another element size are passed over, so the parking and taxiway lists each read
      // only their own arrays from the same containers.
      if (array.elementSize != elementSize) continue;
      for (uint32_t k = 0; k < array.count && !text.Full(); ++k)
        if (!line(array, k)) break;
    }
  }
}

int FormatParkingList(const RecordView& record, char* buffer, size_t size) {
  if (!CheckSectionArguments(record, buffer, size)) return 0;
  SectionText text(buffer, size);
  ForEachArrayElement(record, kParkingEntrySize, text, [&](const EntryArray& array, uint32_t k) {
    const std::optional<ParkingFields> p = ReadParkingEntry(record, array, k);
    if (!p) return false;
    const int number = int(p->number);
    // Codes up to 11 put a space before the number, as in "GATE 5"; lettered gates run together,
    // as in "GATE A5".
    if (p->nameCode <= kLastSpacedParkingName)
      text.Line("%s %d -- %s", ParkingNamePrefix(p->nameCode), number, ParkingTypeName(p->type));
    else
      text.Line("%s%d -- %s", ParkingNamePrefix(p->nameCode), number, ParkingTypeName(p->type));
    return true;
  });
  return 1;
}

int FormatTaxiwayList(const RecordView& record, char* buffer, size_t size) {
  if (!CheckSectionArguments(record, buffer, size)) return 0;
  SectionText text(buffer, size);
  ForEachArrayElement(record, kTaxiwayNameEntrySize, text, [&](const EntryArray& array, uint32_t k) {
    const std::optional<std::string_view> name = ReadTaxiwayName(record, array, k);
    if (!name) return false;
    // ReadTaxiwayName gives an empty name for a NUL- or space-led entry, shown as "[No Name]".
    if (name->empty())
      text.Line("%s", "[No Name]");
    else
      text.Line("%.*s", int(name->size()), name->data());
    return true;
  });
  return 1;
}

// ---------------------------------------------------------------------------

std::string BuildFacilityReport(const RecordView& record, std::string_view airportName) {
  // An unusable record gives an empty report, without even the airport name.
  if (!CheckAirportRecord(record)) return std::string();
  // One buffer for every section, cleared before each so that a section
  // that writes nothing leaves an empty text.
  char section[kSectionBufferSize];
  auto clear = [&section] { std::memset(section, 0, sizeof(section)); };
  std::string report(airportName);

  clear();
  FormatIdent(record, section, sizeof(section));
  // The ident is added in brackets after the name only when the section wrote one.
  if (section[0]) {
    report += " (";
    report += section;
    report += ")";
  }
  report += "\r\n\r\n";

  clear();
  FormatPosition(record, section, sizeof(section));
  report += section;
  report += "\r\n\r\n";

  for (int row = 0; row < kFrequencyServiceCount; ++row) {
    clear();
    FormatFrequencies(record, FrequencyService(row), section, sizeof(section));
    report += section;
    // Each service takes one line, and only the last is followed by a blank line that ends the
    // frequency block.
    report += row + 1 < kFrequencyServiceCount ? "\r\n" : "\r\n\r\n";
  }

  clear();
  FormatRunwayTable(record, section, sizeof(section));
  report += section;
  report += "\r\n\r\n";

  clear();
  FormatParkingList(record, section, sizeof(section));
  // The parking heading appears only when at least one parking line was written; the taxiway
  // section below works the same way.
  if (section[0]) {
    report += "Gates/Parking Areas:\r\n";
    report += section;
    report += "\r\n\r\n";
  }

  clear();
  FormatTaxiwayList(record, section, sizeof(section));
  if (section[0]) {
    report += "Taxiways:\r\n";
    report += section;
  }
  return report;
}

Result<std::string> FacilityReportFromFile(const WinePrefix& prefix, const std::string& path, uint32_t airportOffset,
                                           std::string_view airportName) {
  // A file failure carries only the path. A record failure also carries the offset and the
  // "airport record" field, which FacilityReportMessage uses to choose its sentence.
  const auto fileFailure = [&](uint32_t code) { return Failure{code, path, 0, {}, {}}; };
  const auto recordFailure = [&](uint32_t code) { return Failure{code, path, airportOffset, "airport record", {}}; };
  if (path.size() >= kMaxPath) return fileFailure(ERROR_FILENAME_EXCED_RANGE);
  // An airport at offset 0 cannot be shown.
  if (airportOffset == 0) return recordFailure(ERROR_INVALID_PARAMETER);
  const std::optional<AirportRecordCopy> record = ReadAirportRecord(prefix, path.c_str(), airportOffset);
  // ReadAirportRecord leaves its reason in the last error, which becomes the failure's code.
  if (!record) return fileFailure(LastError());
  const RecordView view = record->view();
  // An offset at or past the file's end gives empty bytes, which are refused here as a record
  // failure.
  if (!CheckAirportRecord(view)) return recordFailure(LastError());
  return BuildFacilityReport(view, airportName);
}

std::string FacilityReportMessage(const Failure& failure, MessageForm form) {
  // The message names the file or the record, and says no more than the
  // code's text.
  Failure code;
  // Only the code is copied; the file name reaches the message through the sentence, and a failure
  // with a field gets "Cannot get container." instead.
  code.code = failure.code;
  return FailureMessage(
      code, failure.field.empty() ? "Cannot open file(" + failure.file + ")." : "Cannot get container.", form);
}

}  // namespace wexo
