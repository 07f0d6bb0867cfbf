/*
 * Reads airport records from scenery files through bounded readers: every byte goes through
 * BytesAt, so a field that runs past the file's end gives none instead of being read. A RecordView
 * is either a mapped file at the record's offset or a copy holding only the record's bytes at
 * offset 0, and CheckAirportRecord tests that its header fits. SubRecordSteps walks the
 * sub-records by their header sizes; SubRecordWalk filters them by type, LandingAidWalk continues
 * after a runway, and EntryArrayWalk steps through the arrays of a parking and taxiway container.
 * The Read* functions take fixed fields out of what the walks find, and the Decode* functions turn
 * raw numbers into degrees, feet, megahertz or angles.
 */
#include "facility/airport_record.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/host_path.h"
#include "platform/last_error.h"
#include "platform/open_file.h"

namespace wexo {
namespace {

// Every sub-record starts with this header; sizes stored in the file count only the bytes after
// it.
constexpr uint64_t kHeader = sizeof(SubRecordHeaderLayout);

// The bytes [offset, offset + length) of the record's file, or null when
// they do not all lie inside it.
const uint8_t* BytesAt(const uint8_t* base, uint64_t fileSize, uint64_t offset, uint64_t length) {
  // A null base stands for no record, so it gives null just as an out-of-file range does.
  if (!base || !RangeInside(fileSize, offset, length)) return nullptr;
  return base + offset;
}

FixedPoint64 ReadFixedPoint64(const uint8_t* p) {
  // The fraction is read as 16 bits and the integer as 32, each at its own layout offset.
  return FixedPoint64{ReadU16(p + offsetof(FixedPoint64Layout, fraction)),
                      ReadU32(p + offsetof(FixedPoint64Layout, integer))};
}

// The text of a NUL-padded field: its characters up to the first NUL.
std::string_view PaddedText(const uint8_t* field, size_t width) {
  const void* nul = std::memchr(field, 0, width);
  // With no NUL the whole width is the text, so a field filled to its last byte is kept whole.
  const size_t length = nul ? size_t(static_cast<const uint8_t*>(nul) - field) : width;
  return std::string_view(reinterpret_cast<const char*>(field), length);
}

// The fixed fields of `sub` when it is of `type`, lies inside the file and is
// long enough to hold them.
const uint8_t* TypedBytes(const RecordView& record, const SubRecord& sub, uint32_t type) {
  const uint32_t length = SubRecordLayoutLength(type);
  // The declared size must cover the whole layout, or a short sub-record would have later fields
  // read from the next sub-record's bytes.
  if (sub.type != type || kHeader + sub.size < length) return nullptr;
  return BytesAt(record.base, record.size, sub.offset, length);
}

// Where the sub-record walk of a record stops: record start + record size.
// Zero-length walks come out of records whose header is outside the file.
bool WalkBounds(const RecordView& record, uint64_t* first, uint64_t* limit) {
  // Only the record header is checked here; recordSize is taken as stored, and each step's own
  // bounds check keeps reads inside the file.
  const uint8_t* header = BytesAt(record.base, record.size, record.offset, sizeof(AirportRecordLayout));
  if (!header) return false;
  *first = record.offset + sizeof(AirportRecordLayout);
  *limit = record.offset + ReadU32(header + offsetof(AirportRecordLayout, recordSize));
  return true;
}

}  // namespace

// Known types give their layout's length; any other type is only required to hold its header.
uint32_t SubRecordLayoutLength(uint32_t type) {
  switch (type) {
    case kPositionRecordType: return sizeof(PositionRecordLayout);
    case kRunwayRecordType: return sizeof(RunwayRecordLayout);
    case kIlsRecordType: return sizeof(IlsRecordLayout);
    case kIdentRecordType: return sizeof(IdentRecordLayout);
    case kFrequencyRecordType: return sizeof(FrequencyRecordLayout);
    case kParkingTaxiwayRecordType: return sizeof(ParkingTaxiwayRecordLayout);
    default: return sizeof(SubRecordHeaderLayout);
  }
}

RecordView AirportRecordAt(const MappedFile* file, uint32_t airportOffset) {
  // A missing file or view gives a null base, which CheckAirportRecord reports as an invalid
  // parameter.
  if (!file || !file->view) return RecordView{nullptr, 0, 0};
  return RecordView{file->view, MappedFileSize(file), airportOffset};
}

RecordView AirportRecordCopy::view() const {
  // A record past the end of its file still has a base, so that the check
  // refuses it as data outside the file rather than as no record at all.
  static const uint8_t kNoBytes = 0;
  return RecordView{bytes.empty() ? &kNoBytes : bytes.data(), bytes.size(), 0};
}

std::optional<AirportRecordCopy> ReadAirportRecord(const WinePrefix& prefix, const char* path, uint32_t airportOffset) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  bool folderMissing = false;
  const std::string host = HostPath(prefix, path, &folderMissing);
  // A scenery file may be large; only the record's bytes are read from it.
  OpenedFile file;
  // OpenRegularFile is given the missing-folder flag from HostPath, and its failure ends the read
  // with no record.
  if (!OpenRegularFile(host, 0, &file, nullptr, folderMissing)) return std::nullopt;
  AirportRecordCopy record;
  record.fileOffset = airportOffset;
  // An offset at or past the end leaves the bytes empty; the record is still returned and fails
  // its check later.
  if (airportOffset < file.size()) {
    // The read is capped at kMaxAirportRecordBytes; a record near the file's end gets only the
    // bytes left.
    const uint64_t want = std::min<uint64_t>(file.size() - airportOffset, kMaxAirportRecordBytes);
    try {
      record.bytes.resize(size_t(want));
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return std::nullopt;
    }
    // A file cut short since fstat simply gives fewer bytes: the walks end
    // where they end.
    const int64_t got = ReadFileBytesUpTo(file.fd.get(), airportOffset, want, record.bytes.data());
    if (got < 0) return std::nullopt;
    // Shrinks the buffer to what was actually read, so the view's size never counts unread bytes.
    record.bytes.resize(size_t(got));
  }
  return record;
}

int CheckAirportRecord(const RecordView& record) {
  if (!record.base) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Failures set the last error and return 0; success returns 1 without touching it.
  if (!RangeInside(record.size, record.offset, sizeof(AirportRecordLayout))) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------

SubRecordSteps::SubRecordSteps(const uint8_t* base, uint64_t fileSize, uint64_t first, uint64_t limit)
    : m_base(base), m_fileSize(fileSize), m_next(first), m_limit(limit), m_done(base == nullptr) {}

bool SubRecordSteps::Next(SubRecord* out) {
  // Once done, the walk stays done; it also stops when the next offset lies past the record's end.
  if (m_done || m_next > m_limit) {
    m_done = true;
    return false;
  }
  const uint8_t* header = BytesAt(m_base, m_fileSize, m_next, kHeader);
  // A header outside the file gives size 0 here, but the check below then ends the walk anyway.
  const uint32_t size = header ? ReadU32(header + offsetof(SubRecordHeaderLayout, size)) : 0;
  // A sub-record cut off by the end of the file ends the record: what
  // follows it cannot be found.
  if (!header || !RangeInside(m_fileSize, m_next + kHeader, size)) {
    m_done = true;
    return false;
  }
  *out = SubRecord{m_next, ReadU32(header + offsetof(SubRecordHeaderLayout, type)), size};
  // The step is at least the header's size, never zero, so every walk moves forward and ends.
  m_next += kHeader + size;
  return true;
}

namespace {

// The steps over the sub-records of a record: none when its header is
// outside the file.
SubRecordSteps RecordSteps(const RecordView& record) {
  uint64_t first = 0, limit = 0;
  // A record whose header lies outside the file gets a default walk, which yields nothing.
  if (!WalkBounds(record, &first, &limit)) return SubRecordSteps();
  return SubRecordSteps(record.base, record.size, first, limit);
}

}  // namespace

SubRecordWalk::SubRecordWalk(const RecordView& record) : m_steps(RecordSteps(record)) {}

SubRecordWalk::SubRecordWalk(const RecordView& record, uint32_t type) : SubRecordWalk(record) {
  m_type = type;
  m_filtered = true;
}

bool SubRecordWalk::Next(SubRecord* out) {
  SubRecord sub;
  while (m_steps.Next(&sub)) {
    // Sub-records of other types or too short for the type's layout are skipped, not ended on, so
    // later matches are still found.
    if (m_filtered && (sub.type != m_type || kHeader + sub.size < SubRecordLayoutLength(m_type))) continue;
    *out = sub;
    return true;
  }
  return false;
}

std::optional<SubRecord> FindSubRecord(const RecordView& record, uint32_t type) {
  if (!CheckAirportRecord(record)) return std::nullopt;
  SubRecordWalk walk(record, type);
  SubRecord sub;
  if (walk.Next(&sub)) return sub;
  // A well-formed record without a sub-record of this type is told apart from a bad record by this
  // error.
  SetLastError(ERROR_FILE_NOT_FOUND);
  return std::nullopt;
}

// ---------------------------------------------------------------------------

LandingAidWalk::LandingAidWalk(const RecordView& record, const SubRecord& runway) : m_record(record) {
  uint64_t first = 0, limit = 0;
  // The walk starts right after the runway's own bytes and runs to the end of the enclosing
  // record; a runway of another type or out of the file gives an empty walk.
  if (runway.type == kRunwayRecordType &&
      BytesAt(record.base, record.size, runway.offset, kHeader + uint64_t(runway.size)) &&
      WalkBounds(record, &first, &limit))
    m_steps = SubRecordSteps(record.base, record.size, runway.offset + kHeader + runway.size, limit);
}

bool LandingAidWalk::Next(IlsFields* out) {
  SubRecord sub;
  while (m_steps.Next(&sub)) {
    // Anything but a readable IlsRecord ends the runway's list.
    const std::optional<IlsFields> aid = ReadIls(m_record, sub);
    if (!aid) break;
    // Aids of the passed-over kind are skipped and the list goes on past them.
    if (aid->kind == kIlsKindPassedOver) continue;
    // Any other kind than the shown one ends the runway's list, as an unreadable sub-record does.
    if (aid->kind != kIlsKindShown) break;
    // An aid that serves neither end of the runway is skipped.
    if (!(aid->endFlags & (kIlsPrimaryEnd | kIlsReciprocalEnd))) continue;
    *out = *aid;
    return true;
  }
  // Stopping keeps later calls from walking on past the point where the list ended.
  m_steps.Stop();
  return false;
}

// ---------------------------------------------------------------------------

EntryArrayWalk::EntryArrayWalk(const RecordView& record, const SubRecord& container)
    : m_base(record.base), m_fileSize(record.size), m_next(0), m_limit(0), m_done(true) {
  if (container.type == kParkingTaxiwayRecordType &&
      BytesAt(record.base, record.size, container.offset, kHeader + uint64_t(container.size))) {
    m_next = container.offset + kHeader;
    // The walk covers the container's body; each array is checked against the file as it is
    // reached.
    m_limit = container.offset + container.size;
    m_done = false;
  }
}

bool EntryArrayWalk::Next(EntryArray* out) {
  if (m_done || m_next > m_limit) {
    m_done = true;
    return false;
  }
  const uint8_t* header = BytesAt(m_base, m_fileSize, m_next, sizeof(EntryArrayLayout));
  if (!header) {
    m_done = true;
    return false;
  }
  const EntryArray array{m_next, ReadU32(header + offsetof(EntryArrayLayout, count)),
                         ReadU32(header + offsetof(EntryArrayLayout, elementSize))};
  // Both factors are below 2^32, so the product fits in 64 bits.
  const uint64_t elements = uint64_t(array.count) * array.elementSize;
  // An array whose elements run past the file ends the walk, since the next array's place is then
  // unknown.
  if (!RangeInside(m_fileSize, m_next + sizeof(EntryArrayLayout), elements)) {
    m_done = true;
    return false;
  }
  // The next array header follows this array's elements directly.
  m_next += sizeof(EntryArrayLayout) + elements;
  *out = array;
  return true;
}

// ---------------------------------------------------------------------------

std::optional<PositionFields> ReadPosition(const RecordView& record, const SubRecord& sub) {
  const uint8_t* p = TypedBytes(record, sub, kPositionRecordType);
  if (!p) return std::nullopt;
  return PositionFields{ReadFixedPoint64(p + offsetof(PositionRecordLayout, latitude)),
                        ReadFixedPoint64(p + offsetof(PositionRecordLayout, longitude)),
                        ReadFixedPoint64(p + offsetof(PositionRecordLayout, elevation))};
}

std::optional<std::string_view> ReadIdent(const RecordView& record, const SubRecord& sub) {
  const uint8_t* p = TypedBytes(record, sub, kIdentRecordType);
  if (!p) return std::nullopt;
  return PaddedText(p + offsetof(IdentRecordLayout, ident), sizeof(IdentRecordLayout::ident));
}

std::optional<FrequencyFields> ReadFrequency(const RecordView& record, const SubRecord& sub) {
  const uint8_t* p = TypedBytes(record, sub, kFrequencyRecordType);
  if (!p) return std::nullopt;
  return FrequencyFields{ReadU32(p + offsetof(FrequencyRecordLayout, frequency)),
                         ReadU32(p + offsetof(FrequencyRecordLayout, kind))};
}

std::optional<RunwayFields> ReadRunway(const RecordView& record, const SubRecord& sub) {
  const uint8_t* p = TypedBytes(record, sub, kRunwayRecordType);
  if (!p) return std::nullopt;
  return RunwayFields{
      ReadU32(p + offsetof(RunwayRecordLayout, angle)), ReadI32(p + offsetof(RunwayRecordLayout, length)),
      ReadU32(p + offsetof(RunwayRecordLayout, designatorCode)), ReadI32(p + offsetof(RunwayRecordLayout, number)),
      ReadU32(p + offsetof(RunwayRecordLayout, surfaceCode))};
}

std::optional<IlsFields> ReadIls(const RecordView& record, const SubRecord& sub) {
  const uint8_t* p = TypedBytes(record, sub, kIlsRecordType);
  if (!p) return std::nullopt;
  return IlsFields{ReadU32(p + offsetof(IlsRecordLayout, heading)), ReadU32(p + offsetof(IlsRecordLayout, frequency)),
                   ReadU32(p + offsetof(IlsRecordLayout, kind)), ReadU32(p + offsetof(IlsRecordLayout, endFlags)),
                   PaddedText(p + offsetof(IlsRecordLayout, ident), sizeof(IlsRecordLayout::ident))};
}

namespace {

// Element `index` of an array of `elementSize`-byte elements, when the array
// is of that size and the element lies inside the file.
const uint8_t* ElementAt(const RecordView& record, const EntryArray& array, uint32_t elementSize, uint32_t index) {
  // A mismatched element size or an index at or past the count gives none before any byte is read.
  if (array.elementSize != elementSize || index >= array.count) return nullptr;
  if (!BytesAt(record.base, record.size, array.offset, sizeof(EntryArrayLayout))) return nullptr;
  return BytesAt(record.base, record.size, array.offset + sizeof(EntryArrayLayout) + uint64_t(index) * elementSize,
                 elementSize);
}

}  // namespace

std::optional<ParkingFields> ReadParkingEntry(const RecordView& record, const EntryArray& array, uint32_t index) {
  const uint8_t* p = ElementAt(record, array, kParkingEntrySize, index);
  if (!p) return std::nullopt;
  const uint32_t word = ReadU32(p + offsetof(ParkingEntryLayout, packed));
  // Bits 0–6, 7–19 and 20–25 of the word; for 0x00300085 the fields are 5, 1 and 3.
  return ParkingFields{word & 0x7F, (word >> 7) & 0x1FFF, (word >> 20) & 0x3F};
}

std::optional<std::string_view> ReadTaxiwayName(const RecordView& record, const EntryArray& array, uint32_t index) {
  const uint8_t* p = ElementAt(record, array, kTaxiwayNameEntrySize, index);
  if (!p) return std::nullopt;
  // A name whose first byte is a space comes back as empty text.
  if (p[0] == ' ') return std::string_view();
  return PaddedText(p + offsetof(TaxiwayNameEntryLayout, name), sizeof(TaxiwayNameEntryLayout::name));
}

// ---------------------------------------------------------------------------

double DecodeLatitude(FixedPoint64 value) {
  // The integer part is signed here, so negative stored values give southern latitudes directly.
  const double units = double(int32_t(value.integer)) + value.fraction / 65536.0;
  double degrees = units * 8.998425275576774e-06;  // 90 / 10001750
  // Values above 90° wrap back by 180°: an integer of 5000875 gives 45°, one of 15002625 gives
  // 135°, then -45°.
  if (degrees > 90.0) degrees -= 180.0;
  return degrees;
}

double DecodeLongitude(FixedPoint64 value) {
  // The integer is unsigned here, so a full turn is 2^32 units: 3·2^30 gives 270°, which becomes
  // -90°.
  double degrees = DecodeFixedValue(value) * 8.381903171539307e-08;  // 360 / 2^32
  if (degrees > 180.0) degrees -= 360.0;
  return degrees;
}

// Treats the integer as unsigned, unlike DecodeLatitude.
double DecodeFixedValue(FixedPoint64 value) { return double(value.integer) + value.fraction / 65536.0; }

double DecodeBcdFrequency(uint32_t word) {
  // Nibbles 7 down to 1 are decimal digits from thousands to thousandths, and nibble 0 is ignored:
  // 0x01181000 gives 118.1.
  auto digit = [word](int k) { return double((word >> (4 * k)) & 0xF); };
  return 1000 * digit(7) + 100 * digit(6) + 10 * digit(5) + digit(4) + 0.1 * digit(3) + 0.01 * digit(2) +
         0.001 * digit(1);
}

// 2^32 units make a full turn and the result is truncated: 0x40000000 gives 90, and 0xFFFFFFFF
// gives 359.
int DecodeAngle(uint32_t angle) { return int(double(angle) * 360.0 / 4294967296.0); }

}  // namespace wexo
