#pragma once
// The airport record of a scenery file: its byte layout, walks over its
// sub-records, a runway's landing aids and the parking/taxiway arrays, and
// the decoders of its numbers.
//
// The record is read in place from the mapped file. Nothing in it is trusted:
// every structure is checked against the end of the file before it is read.
// A sub-record, landing aid or array that runs past the end of the file ends
// its walk there, as if the record ended; a record whose 16-byte header does
// not lie inside the file is refused with ERROR_INVALID_DATA.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/mapped_file.h"

namespace wexo {

// ---------------------------------------------------------------------------
// Byte layout. Every field is a byte array, so a struct has no padding, its
// sizeof is its length in the file and offsetof gives a field's offset.
// Fields named notRead* belong to the format but carry nothing we use.

struct AirportRecordLayout {
  uint8_t notRead0[4];
  uint8_t recordSize[4];  // bounds the walk over the sub-records
  uint8_t notRead8[8];
};

struct SubRecordHeaderLayout {
  uint8_t type[4];
  uint8_t size[4];  // bytes after this header
};

struct FixedPoint64Layout {
  uint8_t fractionLow[2];  // not read
  uint8_t fraction[2];     // in units of 1/65536
  uint8_t integer[4];      // signed for latitude, unsigned otherwise
};

struct PositionRecordLayout {
  SubRecordHeaderLayout header;
  FixedPoint64Layout latitude;   // units of 90/10001750 degree
  FixedPoint64Layout longitude;  // units of 360/2^32 degree
  FixedPoint64Layout elevation;  // meters
};

struct IdentRecordLayout {
  SubRecordHeaderLayout header;
  uint8_t ident[4];  // NUL-padded; four characters need no terminator
};

struct FrequencyRecordLayout {
  SubRecordHeaderLayout header;
  uint8_t frequency[4];  // packed decimal
  uint8_t kind[4];       // FrequencyKind
};

struct RunwayRecordLayout {
  SubRecordHeaderLayout header;
  uint8_t notRead8[28];
  uint8_t angle[4];  // subtracted from the headings of the runway's aids
  uint8_t length[4];
  uint8_t notRead44[4];
  uint8_t designatorCode[4];
  uint8_t number[4];
  uint8_t surfaceCode[4];
};

struct IlsRecordLayout {
  SubRecordHeaderLayout header;
  uint8_t notRead8[24];
  uint8_t heading[4];
  uint8_t frequency[4];  // packed decimal
  uint8_t kind[4];
  uint8_t notRead44[4];
  uint8_t endFlags[4];
  uint8_t notRead52[4];
  uint8_t ident[8];  // NUL-padded; eight characters need no terminator
};

struct ParkingTaxiwayRecordLayout {
  SubRecordHeaderLayout header;  // size bounds the walk over the arrays
};

struct EntryArrayLayout {
  uint8_t count[4];
  uint8_t elementSize[4];
};

struct ParkingEntryLayout {
  uint8_t notRead0[16];
  uint8_t packed[4];  // bits 0-6 name, 7-19 number, 20-25 type
};

struct TaxiwayNameEntryLayout {
  uint8_t name[8];  // NUL-padded; a first byte of NUL or space means no name
};

static_assert(sizeof(AirportRecordLayout) == 16);
static_assert(sizeof(SubRecordHeaderLayout) == 8);
static_assert(sizeof(FixedPoint64Layout) == 8);
static_assert(sizeof(PositionRecordLayout) == 32);
static_assert(sizeof(IdentRecordLayout) == 12);
static_assert(sizeof(FrequencyRecordLayout) == 16);
static_assert(sizeof(RunwayRecordLayout) == 60);
static_assert(sizeof(IlsRecordLayout) == 64);
static_assert(sizeof(EntryArrayLayout) == 8);
static_assert(sizeof(ParkingEntryLayout) == 20);
static_assert(sizeof(TaxiwayNameEntryLayout) == 8);

inline constexpr uint32_t kPositionRecordType = 0x00010001;
inline constexpr uint32_t kRunwayRecordType = 0x00010002;
inline constexpr uint32_t kIlsRecordType = 0x00010004;
inline constexpr uint32_t kIdentRecordType = 0x00010006;
inline constexpr uint32_t kFrequencyRecordType = 0x00020001;
inline constexpr uint32_t kParkingTaxiwayRecordType = 0x00011001;

inline constexpr uint32_t kIlsKindShown = 4;       // an ILS: listed
inline constexpr uint32_t kIlsKindPassedOver = 5;  // skipped; any other kind ends a list
inline constexpr uint32_t kIlsPrimaryEnd = 2;      // end flag: serves the primary end
inline constexpr uint32_t kIlsReciprocalEnd = 4;   // end flag: serves the reciprocal end

inline constexpr uint32_t kParkingEntrySize = sizeof(ParkingEntryLayout);
inline constexpr uint32_t kTaxiwayNameEntrySize = sizeof(TaxiwayNameEntryLayout);

// Length of the fixed fields of a sub-record type, header included; 8 for a
// type the system does not read.
uint32_t SubRecordLayoutLength(uint32_t type);

// ---------------------------------------------------------------------------
// Views and values.

// A mapped scenery file and the offset of one airport record in it.
struct RecordView {
  const uint8_t* base;  // first byte of the file; null for no record
  uint64_t size;        // length of the file in bytes
  uint64_t offset;      // where the record starts
};

// The record at `airportOffset` of an open file; a null base when there is
// no open file. The offset is not checked here (see CheckAirportRecord).
RecordView AirportRecordAt(const MappedFile* file, uint32_t airportOffset);

// 1 when the record's 16-byte header lies inside its file; else 0 with
// ERROR_INVALID_PARAMETER (no record) or ERROR_INVALID_DATA (it does not).
int CheckAirportRecord(const RecordView& record);

// How much of a scenery file is read for one airport: the record and the
// sub-records it reaches. The largest airports of the simulators' scenery
// take some tens of KB.
inline constexpr uint64_t kMaxAirportRecordBytes = 1u << 20;

// The bytes of one airport record, read from its scenery file into memory
// the reader owns: from the record's offset to the end of the file, at most
// kMaxAirportRecordBytes. A program that truncates or rewrites the file
// afterwards changes nothing under the report.
struct AirportRecordCopy {
  std::vector<uint8_t> bytes;  // empty when the offset lies at or past the end of the file
  uint64_t fileOffset = 0;     // where they start in the file

  // The record at the start of the bytes; its walks end where the bytes end.
  RecordView view() const;
};

// Reads the record at `airportOffset` of the scenery file at `path` (a
// Windows path in `prefix` or a host path), opened as every reader opens a file (no named pipe,
// no folder, no waiting). None with the last error set when the file cannot
// be opened or read; an offset past the end gives empty bytes, which
// CheckAirportRecord refuses.
std::optional<AirportRecordCopy> ReadAirportRecord(const WinePrefix& prefix, const char* path, uint32_t airportOffset);

// One sub-record met by a walk; its header and body lie inside the file.
struct SubRecord {
  uint64_t offset;  // from the start of the file
  uint32_t type;
  uint32_t size;  // bytes after the 8-byte header
};

// The 8-byte number of position and elevation, as stored.
struct FixedPoint64 {
  uint16_t fraction;  // 1/65536
  uint32_t integer;   // read as signed for latitude
};

struct PositionFields {
  FixedPoint64 latitude;
  FixedPoint64 longitude;
  FixedPoint64 elevation;
};

struct FrequencyFields {
  uint32_t frequency;  // packed decimal
  uint32_t kind;
};

struct RunwayFields {
  uint32_t angle;
  int32_t length;
  uint32_t designatorCode;
  int32_t number;
  uint32_t surfaceCode;
};

struct IlsFields {
  uint32_t heading;
  uint32_t frequency;  // packed decimal
  uint32_t kind;
  uint32_t endFlags;
  std::string_view ident;  // into the mapping, at most 8 characters, no NUL
};

struct ParkingFields {
  uint32_t nameCode;  // ParkingName, 0 to 127
  uint32_t number;    // 0 to 8191
  uint32_t type;      // ParkingType, 0 to 63
};

// One EntryArray of a ParkingTaxiwayRecord; all its elements lie inside the file.
struct EntryArray {
  uint64_t offset;  // of the array's 8-byte header, from the start of the file
  uint32_t count;
  uint32_t elementSize;
};

// ---------------------------------------------------------------------------
// Walks. Each keeps its place in a few words; none allocates.

// The one bounds-checked step over sub-records that every walk below takes:
// from `first`, a sub-record is visited while its start is at most `limit`
// (that very offset included), and the steps end for good at the first one
// whose header or body would run past the end of the file.
class SubRecordSteps {
 public:
  SubRecordSteps() = default;  // no steps at all
  SubRecordSteps(const uint8_t* base, uint64_t fileSize, uint64_t first, uint64_t limit);

  // The next sub-record, whatever its type, or false at the end.
  bool Next(SubRecord* out);
  // Ends the steps: Next gives false from now on.
  void Stop() { m_done = true; }

 private:
  const uint8_t* m_base = nullptr;
  uint64_t m_fileSize = 0;
  uint64_t m_next = 0;
  uint64_t m_limit = 0;
  bool m_done = true;
};

// The sub-records of an AirportRecord in file order: from the end of its
// 16-byte header while their start is at most record start + record size.
class SubRecordWalk {
 public:
  // Every sub-record, whatever its type.
  explicit SubRecordWalk(const RecordView& record);
  // Only sub-records of `type` long enough to hold that type's fields; a
  // shorter one is passed over like a sub-record of an unknown type.
  SubRecordWalk(const RecordView& record, uint32_t type);

  // The next sub-record, or false at the end of the walk.
  bool Next(SubRecord* out);

 private:
  SubRecordSteps m_steps;
  uint32_t m_type = 0;
  bool m_filtered = false;
};

// The first sub-record of `type` that the typed walk meets; none with
// ERROR_FILE_NOT_FOUND, ERROR_INVALID_PARAMETER (no record) or
// ERROR_INVALID_DATA (record header outside the file).
std::optional<SubRecord> FindSubRecord(const RecordView& record, uint32_t type);

// The landing aids of a runway: the IlsRecords right after its RunwayRecord,
// within the walk limit of the AirportRecord. Kind-4 aids with end flag 2 or
// 4 are handed out; kind-4 aids without either flag and kind-5 aids are
// passed over; any other kind, or any other sub-record, ends the list.
class LandingAidWalk {
 public:
  LandingAidWalk(const RecordView& record, const SubRecord& runway);

  // The next aid to show, or false at the end of the list.
  bool Next(IlsFields* out);

 private:
  RecordView m_record;
  SubRecordSteps m_steps;
};

// The EntryArrays of a ParkingTaxiwayRecord: an array is visited while its
// start is at most container start + container size (inclusive); the walk
// ends at the first array whose header or elements would run past the end
// of the file.
class EntryArrayWalk {
 public:
  EntryArrayWalk(const RecordView& record, const SubRecord& container);

  // The next array (of any element size), or false at the end.
  bool Next(EntryArray* out);

 private:
  const uint8_t* m_base;
  uint64_t m_fileSize;
  uint64_t m_next;
  uint64_t m_limit;
  bool m_done;
};

// ---------------------------------------------------------------------------
// Typed reads. Each checks that the structure lies inside the file and, for
// a sub-record, that it is of the right type and long enough; none otherwise.

std::optional<PositionFields> ReadPosition(const RecordView& record, const SubRecord& sub);
// The identifier: up to 4 characters, ending at the first NUL.
std::optional<std::string_view> ReadIdent(const RecordView& record, const SubRecord& sub);
std::optional<FrequencyFields> ReadFrequency(const RecordView& record, const SubRecord& sub);
std::optional<RunwayFields> ReadRunway(const RecordView& record, const SubRecord& sub);
std::optional<IlsFields> ReadIls(const RecordView& record, const SubRecord& sub);
// Element `index` of an array of 20-byte ParkingEntry elements.
std::optional<ParkingFields> ReadParkingEntry(const RecordView& record, const EntryArray& array, uint32_t index);
// Element `index` of an array of 8-byte TaxiwayNameEntry elements: up to 8
// characters ending at the first NUL (an empty or space-led name has none).
std::optional<std::string_view> ReadTaxiwayName(const RecordView& record, const EntryArray& array, uint32_t index);

// ---------------------------------------------------------------------------
// Decoders.

// Degrees north (negative south); more than 90 has 180 subtracted.
double DecodeLatitude(FixedPoint64 value);
// Degrees east (negative west), in (-180, 180].
double DecodeLongitude(FixedPoint64 value);
// integer + fraction/65536 with the integer unsigned: the elevation in meters.
double DecodeFixedValue(FixedPoint64 value);
// MHz from eight packed decimal digits; the lowest digit is not used.
double DecodeBcdFrequency(uint32_t word);
// Whole degrees 0 to 359 of a 32-bit angle (2^32 units to the circle).
int DecodeAngle(uint32_t angle);

// The elevation factor the report uses: feet = meters * kFeetPerMeter.
inline constexpr double kFeetPerMeter = 3.2808;

}  // namespace wexo
