/*
 * Lays airport records out byte by byte. Each record is a 16-byte header followed by sub-records,
 * and each sub-record is an 8-byte header of type and body size followed by its body. BeginRecord
 * and BeginSubRecord write a zero size word and return where the header starts; the matching End
 * call patches that word once the body is written, so every Begin must be closed by its End on the
 * same buffer. WriteSubRecords fills one record's body from a spec, and the public functions wrap
 * that body into a record, split it back into sub-records, or place several records behind an
 * offset table.
 */
#include "format_writer/airport_record_writer.h"

#include <cmath>
#include <stdexcept>

namespace wexo::formats {
namespace {

// What the first word of each written record holds; the readers never look.
constexpr uint32_t kRecordTag = 0x00000003;
constexpr size_t kRecordHeaderLength = 16;
constexpr size_t kSubRecordHeaderLength = 8;

// `units` on the 1/65536 grid, rounded away from zero.
FixedPoint64 FixedFromUnits(double units) {
  const double grid = units >= 0 ? std::ceil(units * 65536.0) : std::floor(units * 65536.0);
  const int64_t g = int64_t(grid);
  // Floor division keeps the fraction in 0..65535. For 1.5, ceil gives 98304 steps, which is
  // integer 1 and fraction 32768. For -1.5, floor gives -98304 steps, which is integer -2 and
  // fraction 32768, read as -2 + 0.5. A negative integer reaches the uint32_t by two's-complement
  // wrap.
  const int64_t integer = g >= 0 ? g / 65536 : -((-g + 65535) / 65536);
  return FixedPoint64{uint16_t(g - integer * 65536), uint32_t(integer)};
}

// Writes eight little-endian bytes: two zero bytes, the fraction, then the integer. Read as one
// 64-bit word, the integer fills the top 32 bits and the fraction the 16 bits below them.
void WriteFixed(ByteBuffer& out, FixedPoint64 v) {
  out.u16(0);
  out.u16(v.fraction);
  out.u32(v.integer);
}

size_t BeginSubRecord(ByteBuffer& out, uint32_t type) {
  const size_t start = out.size();
  out.u32(type);
  out.u32(0);
  return start;
}

void EndSubRecord(ByteBuffer& out, size_t start) {
  out.patchU32(start + 4, uint32_t(out.size() - start - kSubRecordHeaderLength));
}

void WriteSubRecords(ByteBuffer& out, const AirportRecordSpec& spec) {
  if (spec.position) {
    const size_t at = BeginSubRecord(out, kPositionRecordType);
    WriteFixed(out, EncodeLatitude(spec.position->latDeg));
    WriteFixed(out, EncodeLongitude(spec.position->lonDeg));
    WriteFixed(out, EncodeFixed(spec.position->elevMeters));
    EndSubRecord(out, at);
  }
  if (spec.ident) {
    const size_t at = BeginSubRecord(out, kIdentRecordType);
    out.fixed(*spec.ident, 4);
    EndSubRecord(out, at);
  }
  for (const auto& f : spec.frequencies) {
    const size_t at = BeginSubRecord(out, kFrequencyRecordType);
    out.u32(EncodeBcdFrequency(f.mhz));
    out.u32(f.kind);
    EndSubRecord(out, at);
  }
  for (const auto& r : spec.runways) {
    // The runway body is 52 bytes, with the heading at body offset 28, length at 32, designator at
    // 40, number at 44 and surface at 48; every other byte is zero.
    size_t at = BeginSubRecord(out, kRunwayRecordType);
    out.zeros(28);
    out.u32(EncodeAngle(r.headingDeg));
    out.i32(r.length);
    out.zeros(4);
    out.u32(r.designatorCode);
    out.i32(r.number);
    out.u32(r.surface);
    EndSubRecord(out, at);
    for (const auto& ils : r.ils) {
      // Each aid becomes a sibling sub-record after its runway, because the runway's size was
      // already patched. Its 56-byte body has the heading at 24, frequency at 28, kind at 32, end
      // flags at 40 and the identifier at 48 to 55.
      at = BeginSubRecord(out, kIlsRecordType);
      out.zeros(24);
      out.u32(EncodeAngle(ils.headingDeg));
      out.u32(EncodeBcdFrequency(ils.mhz));
      out.u32(ils.kind);
      out.zeros(4);
      out.u32(ils.endFlags.value_or(ils.primaryEnd ? kIlsPrimaryEnd : kIlsReciprocalEnd));
      out.zeros(4);
      out.fixed(ils.ident, 8);
      EndSubRecord(out, at);
    }
  }
  if (!spec.parking.empty() || !spec.taxiways.empty()) {
    const size_t at = BeginSubRecord(out, kParkingTaxiwayRecordType);
    if (!spec.parking.empty()) {
      out.u32(uint32_t(spec.parking.size()));
      out.u32(kParkingEntrySize);
      for (const auto& p : spec.parking) {
        out.zeros(16);
        // Bits 0-6 hold the name code, bits 7-19 the number and bits 20-25 the type, each masked
        // so that wider values cannot spill. For example, name code 3, number 12 and type 2 give 3
        // + 1536 + 2097152 = 2098691.
        out.u32((p.nameCode & 0x7F) | (p.number & 0x1FFF) << 7 | (p.type & 0x3F) << 20);
      }
    }
    if (!spec.taxiways.empty()) {
      out.u32(uint32_t(spec.taxiways.size()));
      out.u32(kTaxiwayNameEntrySize);
      for (const auto& name : spec.taxiways) out.fixed(name, 8);
    }
    EndSubRecord(out, at);
  }
  for (const auto& raw : spec.extra) {
    const size_t at = BeginSubRecord(out, raw.type);
    out.raw(raw.body);
    EndSubRecord(out, at);
  }
}

size_t BeginRecord(ByteBuffer& out) {
  const size_t start = out.size();
  out.u32(kRecordTag);
  out.u32(0);
  out.zeros(kRecordHeaderLength - 8);
  return start;
}

void EndRecord(ByteBuffer& out, size_t start) { out.patchU32(start + 4, uint32_t(out.size() - start - 8)); }

}  // namespace

FixedPoint64 EncodeLatitude(double degrees) { return FixedFromUnits(degrees * 10001750.0 / 90.0); }

FixedPoint64 EncodeLongitude(double degrees) {
  // West longitudes are stored as the rest of the circle; rounding away from
  // zero there means rounding the stored value down.
  if (degrees >= 0) return FixedFromUnits(degrees * 4294967296.0 / 360.0);
  const FixedPoint64 mirrored = FixedFromUnits(-degrees * 4294967296.0 / 360.0);
  // Subtracts the magnitude from 2^48 on the combined 32.16 grid, which wraps the angle into a
  // circle of 2^32 units. For -90 degrees the magnitude is 2^30, and 2^48 - 2^46 leaves integer
  // 0xC0000000 with fraction 0, the word for 270 degrees.
  const uint64_t grid = (uint64_t(1) << 48) - (uint64_t(mirrored.integer) << 16 | mirrored.fraction);
  return FixedPoint64{uint16_t(grid & 0xFFFF), uint32_t(grid >> 16)};
}

FixedPoint64 EncodeFixed(double value) { return FixedFromUnits(value); }

uint32_t EncodeBcdFrequency(double mhz) {
  // Rounds to whole kHz and clamps to seven decimal digits. Each digit goes into its own nibble
  // from bit 4 upward, lowest digit first, so 118.3 MHz (118300 kHz) gives 0x01183000.
  int64_t khz = std::llround(mhz * 1000.0);
  if (khz < 0) khz = 0;
  if (khz > 9999999) khz = 9999999;
  uint32_t word = 0;
  for (int digit = 1; digit <= 7; ++digit) {
    word |= uint32_t(khz % 10) << (4 * digit);
    khz /= 10;
  }
  return word;
}

uint32_t EncodeAngle(double degrees) {
  // Uses 2^32 units per circle. fmod keeps the sign, so negative results are lifted into range:
  // -90 degrees gives -2^30 and then 0xC0000000, and 360 wraps to 0.
  double units = std::fmod(std::ceil(degrees * 4294967296.0 / 360.0), 4294967296.0);
  if (units < 0) units += 4294967296.0;
  return uint32_t(units);
}

void AppendAirportRecord(ByteBuffer& out, const AirportRecordSpec& spec) {
  const size_t start = BeginRecord(out);
  WriteSubRecords(out, spec);
  EndRecord(out, start);
}

std::vector<uint8_t> AirportRecordBytes(const AirportRecordSpec& spec) {
  ByteBuffer out;
  AppendAirportRecord(out, spec);
  return out.take();
}

std::vector<RawSubRecord> AirportSubRecords(const AirportRecordSpec& spec) {
  ByteBuffer out;
  // Writes the sub-records without a record header, so the walk starts at the first sub-record and
  // steps past each 8-byte header plus the size its header states.
  WriteSubRecords(out, spec);
  const std::vector<uint8_t>& b = out.bytes();
  std::vector<RawSubRecord> list;
  for (size_t at = 0; at < b.size();) {
    const uint32_t type = ReadU32(&b[at]);
    const uint32_t size = ReadU32(&b[at + 4]);
    const auto body = b.begin() + ptrdiff_t(at + kSubRecordHeaderLength);
    list.push_back(RawSubRecord{type, std::vector<uint8_t>(body, body + size)});
    at += kSubRecordHeaderLength + size;
  }
  return list;
}

std::vector<uint8_t> AirportRecordFromSubRecords(const std::vector<RawSubRecord>& subRecords) {
  ByteBuffer out;
  // Frames the list exactly as AppendAirportRecord frames its sub-records, so joining the output
  // of AirportSubRecords unchanged gives the same bytes as AirportRecordBytes. An empty list gives
  // a 16-byte record whose size word is 8.
  const size_t start = BeginRecord(out);
  for (const auto& raw : subRecords) {
    const size_t at = BeginSubRecord(out, raw.type);
    out.raw(raw.body);
    EndSubRecord(out, at);
  }
  EndRecord(out, start);
  return out.take();
}

std::vector<uint8_t> SceneryFileBytes(const std::vector<AirportRecordSpec>& airports, std::vector<uint32_t>* offsets) {
  ByteBuffer out;
  // The header is two words plus one offset slot per airport, for example 16 bytes for two
  // airports, and that length is also where the first record starts.
  const size_t headerLength = 8 + 4 * airports.size();
  out.u32(uint32_t(headerLength));
  out.u32(uint32_t(airports.size()));
  out.zeros(4 * airports.size());
  if (offsets) offsets->clear();
  for (size_t i = 0; i < airports.size(); ++i) {
    const size_t at = out.size();
    // When an offset would not fit in 32 bits the call throws, and `offsets` keeps only the
    // offsets pushed before that point.
    if (at > UINT32_MAX) throw std::length_error("scenery file beyond 4 GiB");
    out.patchU32(8 + 4 * i, uint32_t(at));
    if (offsets) offsets->push_back(uint32_t(at));
    AppendAirportRecord(out, airports[i]);
  }
  return out.take();
}

}  // namespace wexo::formats
