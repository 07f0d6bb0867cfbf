#pragma once
// Writes airport records of scenery files from plain descriptions, and small
// scenery files that hold several of them, for the tests and the sample
// simulator. The encoders are the inverses of the record's decoders.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "facility/airport_record.h"
#include "format_writer/byte_buffer.h"

namespace wexo::formats {

// A sub-record given as bytes: type and the body that follows its header.
struct RawSubRecord {
  uint32_t type = 0;
  std::vector<uint8_t> body;
};

// One airport as the report shows it. Sub-records are written in the order
// position, identifier, frequencies, runways (each followed by its landing
// aids), one parking/taxiway record (when either list is non-empty), extra.
struct AirportRecordSpec {
  struct Position {
    double latDeg = 0;
    double lonDeg = 0;
    double elevMeters = 0;
  };
  struct Frequency {
    uint32_t kind = 0;  // FrequencyKind
    double mhz = 0;
  };
  struct Ils {
    double mhz = 0;
    double headingDeg = 0;
    std::string ident;  // cut to 8 characters
    bool primaryEnd = true;
    uint32_t kind = kIlsKindShown;
    std::optional<uint32_t> endFlags = std::nullopt;  // replaces the flag primaryEnd gives
  };
  struct Runway {
    int number = 0;
    uint32_t designatorCode = 0;
    int32_t length = 0;
    uint32_t surface = 0;
    double headingDeg = 0;  // the angle the aids' headings are shown against
    std::vector<Ils> ils;
  };
  struct ParkingSpec {
    uint32_t nameCode = 0;  // 7 bits
    uint32_t number = 0;    // 13 bits
    uint32_t type = 0;      // 6 bits
  };

  std::optional<Position> position;
  std::optional<std::string> ident;  // cut to 4 characters
  std::vector<Frequency> frequencies;
  std::vector<Runway> runways;
  std::vector<ParkingSpec> parking;
  std::vector<std::string> taxiways;  // each cut to 8 characters
  std::vector<RawSubRecord> extra;    // written last, as given
};

// Fixed-point position values, rounded away from zero so that a position
// given in whole hundredths of a second reads back with those hundredths.
FixedPoint64 EncodeLatitude(double degrees);
FixedPoint64 EncodeLongitude(double degrees);  // -180 to 180
FixedPoint64 EncodeFixed(double value);        // 0 or more
// Packed decimal of a frequency, to the kHz; the lowest digit stays 0.
uint32_t EncodeBcdFrequency(double mhz);
// The smallest angle word whose whole degrees are `degrees` for a whole number.
uint32_t EncodeAngle(double degrees);

// Appends one airport record to `out`. The record size word counts the bytes
// after its first 8, so the last sub-record starts at most at the walk limit.
void AppendAirportRecord(ByteBuffer& out, const AirportRecordSpec& spec);
std::vector<uint8_t> AirportRecordBytes(const AirportRecordSpec& spec);

// The sub-records AirportRecordBytes writes for `spec`, in order; a test may
// rearrange or add to them and join them with AirportRecordFromSubRecords.
std::vector<RawSubRecord> AirportSubRecords(const AirportRecordSpec& spec);
std::vector<uint8_t> AirportRecordFromSubRecords(const std::vector<RawSubRecord>& subRecords);

// A scenery file: a small header (offset of the first record, record count,
// one offset per record), then the records back to back. `offsets` receives
// each record's offset in the file when given.
std::vector<uint8_t> SceneryFileBytes(const std::vector<AirportRecordSpec>& airports, std::vector<uint32_t>* offsets);

}  // namespace wexo::formats
