// The airport record: decoders and their inverses, the walks over
// sub-records, landing aids and parking/taxiway arrays, and records that
// would lead a reader out of the file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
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
using formats::ByteBuffer;
using formats::RawSubRecord;

// A scenery file held in a block of exactly its size, so that the address
// sanitizer reports any read past its end.
class FileImage {
 public:
  // The bytes are copied into a block sized from the vector. For an empty vector nothing is
  // copied, so a view over it reports a size of 0.
  explicit FileImage(const std::vector<uint8_t>& bytes) : m_size(bytes.size()), m_bytes(new uint8_t[bytes.size()]) {
    if (m_size) std::memcpy(m_bytes.get(), bytes.data(), m_size);
  }
  // Every view spans the whole image and only points at the record offset given. The offset is not
  // checked here, so the tests can build views that start outside the file.
  RecordView At(uint64_t offset) const { return RecordView{m_bytes.get(), m_size, offset}; }
  uint64_t size() const { return m_size; }

 private:
  uint64_t m_size;
  std::unique_ptr<uint8_t[]> m_bytes;
};

// Writes the value little-endian over four bytes already in the file. It asserts the range first,
// so a patch can never grow the file or write past its end.
void PatchU32(std::vector<uint8_t>& bytes, uint64_t at, uint32_t value) {
  ASSERT_TRUE(RangeInside(bytes.size(), at, 4)) << "patch at " << at;
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

std::vector<uint8_t> Body(std::initializer_list<uint32_t> words) {
  ByteBuffer b;
  for (uint32_t w : words) b.u32(w);
  return b.take();
}

// One record built from sub-records, placed after a made-up file header.
struct Fixture {
  std::vector<uint8_t> bytes;
  uint32_t record = 0;
  std::vector<uint64_t> subOffsets;  // file offsets of the sub-records, in order
};

// Builds a file around a default spec whose only sub-records are the ones given. Sub-records start
// 16 bytes after the record's start, and each one takes 8 header bytes plus its body. For example,
// a 5-byte body at record+16 puts the next sub-record at record+29.
Fixture MakeFixture(const std::vector<RawSubRecord>& subs) {
  AirportRecordSpec spec;
  spec.extra = subs;
  std::vector<uint32_t> offsets;
  Fixture f{formats::SceneryFileBytes({spec}, &offsets), offsets.at(0), {}};
  uint64_t at = f.record + 16;
  for (const auto& s : subs) {
    f.subOffsets.push_back(at);
    at += 8 + s.body.size();
  }
  return f;
}

std::vector<uint32_t> WalkTypes(const RecordView& record) {
  std::vector<uint32_t> types;
  SubRecordWalk walk(record);
  SubRecord sub;
  while (walk.Next(&sub)) types.push_back(sub.type);
  return types;
}

std::string IdentOf(const RecordView& record) {
  const auto sub = FindSubRecord(record, kIdentRecordType);
  if (!sub) return "<none>";
  return std::string(ReadIdent(record, *sub).value_or("<short>"));
}

// ---------------------------------------------------------------------------
// Decoders.

TEST(Decoders, Latitude) {
  // The integer part counts units of c degrees, and the fraction adds fraction/65536 of a unit.
  // 10001750 units come out at exactly 90 and stay 90. 11113056 units are about 100 degrees, so
  // they come back as 100 − 180 = −80. 0xFFFFFFFF counts as −1 unit, and −2 units plus a half
  // (32768/65536) give −1.5·c.
  const double c = 8.998425275576774e-06;
  EXPECT_EQ(DecodeLatitude({0, 10001750}), 90.0);  // kept, not wrapped
  EXPECT_EQ(DecodeLatitude({0, 11113056}), 11113056 * c - 180.0);
  EXPECT_NEAR(DecodeLatitude({0, 11113056}), -80.0, 1e-5);
  EXPECT_EQ(DecodeLatitude({0, 0xFFFFFFFF}), -8.998425275576774e-06);
  EXPECT_EQ(DecodeLatitude({32768, 0xFFFFFFFE}), -1.349763791336516e-05);
  EXPECT_EQ(DecodeLatitude({0, 0}), 0.0);
}

// A quarter of 2^32 units is 90 degrees. 0x80000000 gives +180, while one unit above it is already
// just above −180, so the top half of the range reads as negative.
TEST(Decoders, Longitude) {
  EXPECT_EQ(DecodeLongitude({0, 0x80000000}), 180.0);
  EXPECT_EQ(DecodeLongitude({0, 0x80000001}), -179.99999991618097);
  EXPECT_EQ(DecodeLongitude({0, 0x40000000}), 90.0);
  EXPECT_EQ(DecodeLongitude({0, 0xC0000000}), -90.0);
  EXPECT_EQ(DecodeLongitude({0, 0}), 0.0);
}

// The fraction is added in units of 1/65536 (16384 is 0.25). An all-ones integer stays a large
// positive value instead of turning negative.
TEST(Decoders, FixedValueIsNeverNegative) {
  EXPECT_EQ(DecodeFixedValue({0, 132}), 132.0);
  EXPECT_EQ(DecodeFixedValue({16384, 7}), 7.25);
  EXPECT_EQ(DecodeFixedValue({32768, 0xFFFFFFFF}), 4294967295.5);
}

// Reading the nibbles from the top, they weigh 1000, 100, 10, 1, 0.1, 0.01 and 0.001. The lowest
// nibble is ignored, and a nibble above 9 is weighed as it is: 0x0A000000 is 10·100 = 1000, and
// 0xF0000000 is 15·1000 = 15000.
TEST(Decoders, BcdFrequency) {
  EXPECT_EQ(DecodeBcdFrequency(0), 0.0);
  EXPECT_DOUBLE_EQ(DecodeBcdFrequency(0x01181250), 118.125);
  EXPECT_EQ(DecodeBcdFrequency(0x0A000000), 1000.0);
  EXPECT_DOUBLE_EQ(DecodeBcdFrequency(0x0118125F), 118.125);  // the lowest digit is not used
  EXPECT_DOUBLE_EQ(DecodeBcdFrequency(0xF0000000), 15000.0);  // digits are not validated
}

// 2^32 units make a full turn, and the decoded degrees are cut down to a whole number. 0x3FFFFFFF
// is just under a quarter turn, so it gives 89.
TEST(Decoders, Angle) {
  EXPECT_EQ(DecodeAngle(0), 0);
  EXPECT_EQ(DecodeAngle(0x40000000), 90);
  EXPECT_EQ(DecodeAngle(0x80000000), 180);
  EXPECT_EQ(DecodeAngle(0xFFFFFFFF), 359);
  EXPECT_EQ(DecodeAngle(0x3FFFFFFF), 89);  // truncated, not rounded
}

// ---------------------------------------------------------------------------
// Encoders: the decoders give back what was written.

TEST(Encoders, PositionRoundTrips) {
  // Tolerances of 2e-10 degrees for positions and 2e-5 for fixed values: the encoders must land
  // within a fraction of one unit of the value given.
  for (double deg : {0.0, 47.5, -33.946111, 89.99999999, -89.5, 1e-7, -1e-7}) {
    SCOPED_TRACE(deg);
    EXPECT_NEAR(DecodeLatitude(formats::EncodeLatitude(deg)), deg, 2e-10);
  }
  for (double deg : {0.0, 2.547778, -122.309722, 180.0, -179.9999, 0.5, -0.5}) {
    SCOPED_TRACE(deg);
    EXPECT_NEAR(DecodeLongitude(formats::EncodeLongitude(deg)), deg, 2e-10);
  }
  for (double meters : {0.0, 132.0, 4321.75, 0.1}) {
    SCOPED_TRACE(meters);
    EXPECT_NEAR(DecodeFixedValue(formats::EncodeFixed(meters)), meters, 2e-5);
  }
}

// The encoders round away from zero, so a decoded position never falls short of the degrees given
// on either side of zero. The last three lines pin exact encodings: 180 degrees is 0x80000000, and
// −1.5 latitude units are the integer 0xFFFFFFFE with a fraction of 32768.
TEST(Encoders, PositionRoundsAwayFromZero) {
  EXPECT_GE(DecodeLatitude(formats::EncodeLatitude(47.5)), 47.5);
  EXPECT_LE(DecodeLatitude(formats::EncodeLatitude(-47.5)), -47.5);
  EXPECT_LE(DecodeLongitude(formats::EncodeLongitude(-122.309722)), -122.309722);
  EXPECT_EQ(formats::EncodeLongitude(180.0).integer, 0x80000000u);
  EXPECT_EQ(formats::EncodeLatitude(-1.349763791336516e-05).integer, 0xFFFFFFFEu);
  EXPECT_EQ(formats::EncodeLatitude(-1.349763791336516e-05).fraction, 32768u);
}

TEST(Encoders, FrequencyAndAngleRoundTrip) {
  EXPECT_EQ(formats::EncodeBcdFrequency(118.125), 0x01181250u);
  // The encoder writes 1000 as the digit 1 in the top nibble. Decoding accepts both this and
  // 0x0A000000 as 1000.
  EXPECT_EQ(formats::EncodeBcdFrequency(1000.0), 0x10000000u);
  for (double mhz : {118.125, 121.5, 108.1, 135.45, 0.0, 9999.999}) {
    SCOPED_TRACE(mhz);
    EXPECT_NEAR(DecodeBcdFrequency(formats::EncodeBcdFrequency(mhz)), mhz, 1e-9);
  }
  for (int deg = 0; deg < 360; ++deg) EXPECT_EQ(DecodeAngle(formats::EncodeAngle(deg)), deg) << deg;
  EXPECT_EQ(formats::EncodeAngle(90), 0x40000000u);
  // 360 degrees is a full turn, which wraps to 0.
  EXPECT_EQ(formats::EncodeAngle(360), 0u);
}

// ---------------------------------------------------------------------------
// The writer's own layout.

TEST(Writer, SubRecordsRejoinToTheSameRecord) {
  // A spec with every part gives six sub-records, the runway's landing aid being the fifth.
  // Joining the sub-records again must give the very bytes the writer emits for the whole record.
  AirportRecordSpec spec;
  spec.position = AirportRecordSpec::Position{1, 2, 3};
  spec.ident = "ABCD";
  spec.frequencies = {{1, 118.125}};
  spec.runways = {{9, 1, 8000, 3, 90, {{110.1, 90, "IABC", true}}}};
  spec.parking = {{12, 4, 8}};
  spec.taxiways = {"A"};
  const auto subs = formats::AirportSubRecords(spec);
  ASSERT_EQ(subs.size(), 6u);  // position, ident, frequency, runway, its aid, parking/taxiways
  EXPECT_EQ(subs[4].type, kIlsRecordType);
  EXPECT_EQ(formats::AirportRecordFromSubRecords(subs), formats::AirportRecordBytes(spec));
}

// The file starts with the first record's offset and the record count, and then lists the offset
// of each record in turn.
TEST(Writer, SceneryFileHeaderPointsAtTheRecords) {
  AirportRecordSpec a;
  a.ident = "AAAA";
  AirportRecordSpec b;
  b.ident = "BBBB";
  std::vector<uint32_t> offsets;
  const auto bytes = formats::SceneryFileBytes({a, b}, &offsets);
  ASSERT_EQ(offsets.size(), 2u);
  EXPECT_NE(offsets[0], 0u);
  EXPECT_EQ(ReadU32(&bytes[0]), offsets[0]);
  EXPECT_EQ(ReadU32(&bytes[4]), 2u);
  EXPECT_EQ(ReadU32(&bytes[8]), offsets[0]);
  EXPECT_EQ(ReadU32(&bytes[12]), offsets[1]);
  const FileImage file(bytes);
  EXPECT_EQ(IdentOf(file.At(offsets[0])), "AAAA");
  EXPECT_EQ(IdentOf(file.At(offsets[1])), "BBBB");
  // The first record's walk ends before the second record begins.
  EXPECT_EQ(WalkTypes(file.At(offsets[0])), std::vector<uint32_t>{kIdentRecordType});
}

// The same file written to disk and mapped must give the second record by its offset. With no
// mapped file, the view has a null base.
TEST(Writer, RecordsOfAMappedFileAreFoundByTheirOffset) {
  testing::TempDir dir;
  AirportRecordSpec a;
  a.ident = "AAAA";
  AirportRecordSpec b;
  b.ident = "BBBB";
  std::vector<uint32_t> offsets;
  formats::WriteFileBytes(dir / "APX.bgl", formats::SceneryFileBytes({a, b}, &offsets));
  MappedFilePtr file(OpenMappedFile(WinePrefix(), (dir / "APX.bgl").c_str()));
  ASSERT_TRUE(file);
  EXPECT_EQ(IdentOf(AirportRecordAt(file.get(), offsets[1])), "BBBB");
  EXPECT_EQ(AirportRecordAt(nullptr, offsets[1]).base, nullptr);
}

// ---------------------------------------------------------------------------
// The walk over the sub-records.

TEST(SubRecordWalk, UnknownTypesArePassedOverBySize) {
  // Two sub-records of types the reader does not know, one with an odd 5-byte body and one with
  // none, lie between known ones. The walk must still step over them by their sizes and reach the
  // frequency sub-record at its exact file offset.
  const Fixture f = MakeFixture({{0x00000099, {1, 2, 3, 4, 5}},
                                 {kIdentRecordType, {'K', 'S', 'E', 'A'}},
                                 {0x00010003, {}},
                                 {kFrequencyRecordType, Body({0x01181250, 1})}});
  const FileImage file(f.bytes);
  const RecordView record = file.At(f.record);
  EXPECT_EQ(WalkTypes(record), (std::vector<uint32_t>{0x00000099, kIdentRecordType, 0x00010003, kFrequencyRecordType}));
  EXPECT_EQ(IdentOf(record), "KSEA");
  const auto freq = FindSubRecord(record, kFrequencyRecordType);
  ASSERT_TRUE(freq);
  EXPECT_EQ(freq->offset, f.subOffsets[3]);
  EXPECT_EQ(ReadFrequency(record, *freq)->kind, 1u);
}

// When a type appears twice, FindSubRecord returns the first, even though the second one is
// complete too.
TEST(SubRecordWalk, OnlyTheFirstOfATypeIsFound) {
  const Fixture f = MakeFixture({{kIdentRecordType, {'A', 'A', 'A', 'A'}}, {kIdentRecordType, {'B', 'B', 0, 0}}});
  const FileImage file(f.bytes);
  EXPECT_EQ(IdentOf(file.At(f.record)), "AAAA");
}

// The first position sub-record has an 8-byte body, short of the 24 bytes a position needs.
// FindSubRecord passes over it and returns the second, whose last word is the elevation's integer
// part.
TEST(SubRecordWalk, ASubRecordTooShortForItsTypeIsPassedOver) {
  const Fixture f =
      MakeFixture({{kPositionRecordType, Body({1, 2})}, {kPositionRecordType, Body({0, 1000, 0, 2000, 0, 30})}});
  const FileImage file(f.bytes);
  const RecordView record = file.At(f.record);
  const auto sub = FindSubRecord(record, kPositionRecordType);
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->offset, f.subOffsets[1]);
  EXPECT_EQ(ReadPosition(record, *sub)->elevation.integer, 30u);
  // The short one is still met by the walk of all sub-records, but not read.
  EXPECT_FALSE(ReadPosition(record, SubRecord{f.subOffsets[0], kPositionRecordType, 8}));
}

// Mutations of the record size against the walk limit (start + size, inclusive).
struct LimitCase {
  const char* name;
  int64_t sizeFromLastSubRecord;  // record size = (last sub-record - record start) + this
  bool lastVisited;
};

class SubRecordWalkLimit : public ::testing::TestWithParam<LimitCase> {};

// The record size at record+4 sets the walk limit. The frequency sub-record takes 16 bytes, so the
// last one starts at record+32; a size of 32 puts the limit exactly on it, and 31 puts the limit a
// byte short. When the identifier is not found, LastError is left at ERROR_FILE_NOT_FOUND.
TEST_P(SubRecordWalkLimit, LastSubRecord) {
  Fixture f = MakeFixture({{kFrequencyRecordType, Body({0x01181250, 1})}, {kIdentRecordType, {'L', 'A', 'S', 'T'}}});
  const int64_t size = int64_t(f.subOffsets[1] - f.record) + GetParam().sizeFromLastSubRecord;
  PatchU32(f.bytes, f.record + 4, uint32_t(size));
  const FileImage file(f.bytes);
  SetLastError(0);
  EXPECT_EQ(IdentOf(file.At(f.record)), GetParam().lastVisited ? "LAST" : "<none>");
  if (!GetParam().lastVisited) {
    EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SubRecordWalkLimit,
                         ::testing::Values(LimitCase{"ExactlyAtLimit", 0, true},
                                           LimitCase{"OneByteBeyondLimit", -1, false},
                                           LimitCase{"WellInside", 100, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a record size under 16 the limit falls before the first sub-record. Nothing is walked, and
// every search ends with ERROR_FILE_NOT_FOUND.
TEST(SubRecordWalk, ARecordSizeBelowSixteenHasNoSubRecords) {
  for (uint32_t size : {0u, 8u, 15u}) {
    SCOPED_TRACE(size);
    Fixture f =
        MakeFixture({{kIdentRecordType, {'K', 'S', 'E', 'A'}}, {kPositionRecordType, Body({0, 1, 0, 2, 0, 3})}});
    PatchU32(f.bytes, f.record + 4, size);
    const FileImage file(f.bytes);
    for (uint32_t type : {kIdentRecordType, kPositionRecordType, kRunwayRecordType}) {
      SetLastError(0);
      EXPECT_FALSE(FindSubRecord(file.At(f.record), type));
      EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
    }
    EXPECT_TRUE(WalkTypes(file.At(f.record)).empty());
  }
}

// A size of 16 puts the limit exactly at the first sub-record, which is still visited. Its empty
// body puts the identifier at record+24, past the limit.
TEST(SubRecordWalk, SixteenVisitsAnEmptyFirstSubRecord) {
  Fixture f = MakeFixture({{0x00070007, {}}, {kIdentRecordType, {'K', 'S', 'E', 'A'}}});
  PatchU32(f.bytes, f.record + 4, 16);
  const FileImage file(f.bytes);
  EXPECT_EQ(WalkTypes(file.At(f.record)), std::vector<uint32_t>{0x00070007});
}

// ---------------------------------------------------------------------------
// A runway's landing aids.

std::vector<std::string> AidIdents(const RecordView& record) {
  const auto runway = FindSubRecord(record, kRunwayRecordType);
  if (!runway) return {"<no runway>"};
  std::vector<std::string> idents;
  LandingAidWalk walk(record, *runway);
  IlsFields aid;
  while (walk.Next(&aid)) idents.emplace_back(aid.ident);
  return idents;
}

// Every aid gets the same frequency. Only the identifier, the kind and the end flags vary between
// the cases.
AirportRecordSpec::Ils Aid(const char* ident, uint32_t kind, uint32_t flags) {
  AirportRecordSpec::Ils ils;
  ils.mhz = 110.1;
  ils.ident = ident;
  ils.kind = kind;
  ils.endFlags = flags;
  return ils;
}

// Only aids of kind 4 are listed, and only with flag bit 2, bit 4 or both set. NOFLAG is passed
// over, and so is SKIP5, since PRIM after it is still listed. AFTER would qualify but is missing,
// so the walk ends at the kind-3 aid before it.
TEST(LandingAidWalk, KindsAndFlagsDecideWhatIsListed) {
  AirportRecordSpec spec;
  spec.runways = {{9,
                   1,
                   8000,
                   3,
                   90,
                   {Aid("SKIP5", 5, 2), Aid("PRIM", 4, 2), Aid("NOFLAG", 4, 0), Aid("RECIP", 4, 4), Aid("BOTH", 4, 6),
                    Aid("END3", 3, 2), Aid("AFTER", 4, 2)}}};
  std::vector<uint32_t> offsets;
  const FileImage file(formats::SceneryFileBytes({spec}, &offsets));
  EXPECT_EQ(AidIdents(file.At(offsets[0])), (std::vector<std::string>{"PRIM", "RECIP", "BOTH"}));
}

// The record has no file header, so it starts at offset 0. The aid copied after the unknown
// sub-record is never listed, because the aid list ends at the first sub-record that is not an
// aid.
TEST(LandingAidWalk, AnotherSubRecordEndsTheList) {
  AirportRecordSpec spec;
  spec.runways = {{9, 1, 8000, 3, 90, {Aid("FIRST", 4, 2)}}};
  auto subs = formats::AirportSubRecords(spec);
  subs.push_back({0x00000099, {}});
  subs.push_back(formats::AirportSubRecords(spec).back());  // an aid no runway list reaches
  const FileImage file(formats::AirportRecordFromSubRecords(subs));
  EXPECT_EQ(AidIdents(file.At(0)), std::vector<std::string>{"FIRST"});
}

TEST(LandingAidWalk, TheRecordsWalkLimitEndsTheList) {
  AirportRecordSpec spec;
  spec.runways = {{9, 1, 8000, 3, 90, {Aid("ONE", 4, 2), Aid("TWO", 4, 4)}}};
  auto bytes = formats::AirportRecordBytes(spec);
  // Limit at the start of the second aid: still listed; one byte before: not.
  const uint32_t secondAid = 16 + 60 + 64;
  PatchU32(bytes, 4, secondAid);
  EXPECT_EQ(AidIdents(FileImage(bytes).At(0)), (std::vector<std::string>{"ONE", "TWO"}));
  PatchU32(bytes, 4, secondAid - 1);
  EXPECT_EQ(AidIdents(FileImage(bytes).At(0)), std::vector<std::string>{"ONE"});
}

TEST(LandingAidWalk, EightCharacterIdentifierNeedsNoTerminator) {
  AirportRecordSpec spec;
  spec.runways = {{9, 1, 8000, 3, 90, {Aid("ABCDEFGH", 4, 2)}}};
  const auto bytes = formats::AirportRecordBytes(spec);
  // The file ends exactly at the end of the identifier, so a reader looking for a terminator would
  // have to read past the block.
  ASSERT_EQ(bytes.size(), 16u + 60 + 64);  // the identifier is the file's last 8 bytes
  EXPECT_EQ(AidIdents(FileImage(bytes).At(0)), std::vector<std::string>{"ABCDEFGH"});
}

// ---------------------------------------------------------------------------
// Parking and taxiway arrays.

struct ArraySeen {
  uint32_t count;
  uint32_t elementSize;
  uint64_t offsetInBody;
  bool operator==(const ArraySeen&) const = default;
};

std::vector<ArraySeen> Arrays(const RecordView& record) {
  std::vector<ArraySeen> seen;
  const auto container = FindSubRecord(record, kParkingTaxiwayRecordType);
  if (!container) return seen;
  EntryArrayWalk walk(record, *container);
  EntryArray array;
  while (walk.Next(&array)) seen.push_back({array.count, array.elementSize, array.offset - container->offset - 8});
  return seen;
}

// Each array has an 8-byte header of count and element size. The empty 20-byte array takes only
// those 8 bytes, the 2 × 12 one takes 8 + 24 and ends at 40, and the last holds one 8-byte name.
// The readers check the index against the count and the element size against the kind they read,
// so an array of 8-byte names is not read as parking.
TEST(EntryArrayWalk, EmptyAndUnknownArraysArePassedOverBySize) {
  ByteBuffer body;
  body.u32(0);
  body.u32(20);  // no elements: 8 bytes
  body.u32(2);
  body.u32(12);
  body.zeros(24);  // 2 x 12
  body.u32(1);
  body.u32(8);
  body.fixed("BRAVO", 8);
  const Fixture f = MakeFixture({{kParkingTaxiwayRecordType, body.bytes()}});
  const FileImage file(f.bytes);
  const RecordView record = file.At(f.record);
  EXPECT_EQ(Arrays(record), (std::vector<ArraySeen>{{0, 20, 0}, {2, 12, 8}, {1, 8, 40}}));
  const auto container = FindSubRecord(record, kParkingTaxiwayRecordType);
  EntryArrayWalk walk(record, *container);
  EntryArray array;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(walk.Next(&array));
  EXPECT_EQ(ReadTaxiwayName(record, array, 0), "BRAVO");
  EXPECT_FALSE(ReadTaxiwayName(record, array, 1));   // past the count
  EXPECT_FALSE(ReadParkingEntry(record, array, 0));  // not an array of parking places
}

TEST(EntryArrayWalk, ArrayStartingAtContainerStartPlusSizeIsVisited) {
  // Two empty arrays: the second starts at container start + 16, which is
  // container start + size for a body of 16 bytes.
  const Fixture f = MakeFixture({{kParkingTaxiwayRecordType, Body({0, 20, 0, 8})}});
  EXPECT_EQ(Arrays(FileImage(f.bytes).At(f.record)), (std::vector<ArraySeen>{{0, 20, 0}, {0, 8, 8}}));
  // A copy, so the first expectation keeps the body as written. The size field is patched at the
  // container's offset + 4.
  Fixture shorter = f;
  PatchU32(shorter.bytes, shorter.subOffsets[0] + 4, 15);  // limit one byte before the second array
  // The body now ends a byte early; the record still holds the last byte.
  EXPECT_EQ(Arrays(FileImage(shorter.bytes).At(shorter.record)), (std::vector<ArraySeen>{{0, 20, 0}}));
}

// The first entry's values are all ones in binary (127, 8191 and 63). A field read with the wrong
// shift or mask would pick up bits of its neighbour and show a different value.
TEST(EntryArrayWalk, ParkingWordIsSplitIntoItsFields) {
  AirportRecordSpec spec;
  spec.parking = {{127, 8191, 63}, {14, 12, 10}};
  std::vector<uint32_t> offsets;
  const FileImage file(formats::SceneryFileBytes({spec}, &offsets));
  const RecordView record = file.At(offsets[0]);
  const auto container = FindSubRecord(record, kParkingTaxiwayRecordType);
  ASSERT_TRUE(container);
  EntryArrayWalk walk(record, *container);
  EntryArray array;
  ASSERT_TRUE(walk.Next(&array));
  const auto first = ReadParkingEntry(record, array, 0);
  const auto second = ReadParkingEntry(record, array, 1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(std::make_tuple(first->nameCode, first->number, first->type), std::make_tuple(127u, 8191u, 63u));
  EXPECT_EQ(std::make_tuple(second->nameCode, second->number, second->type), std::make_tuple(14u, 12u, 10u));
}

// ---------------------------------------------------------------------------
// Corrupt records: every reader stays inside the file.

AirportRecordSpec FullAirport() {
  AirportRecordSpec a;
  a.position = AirportRecordSpec::Position{47.5, -122.309722, 132};
  a.ident = "KSEA";
  a.frequencies = {{1, 118.125}, {5, 121.9}};
  a.runways = {{16, 1, 11900, 2, 160, {{110.3, 160, "ISEA", true}}}};
  a.parking = {{12, 4, 8}};
  a.taxiways = {"ALPHA"};
  return a;
}

// Offsets of the full airport's parts, counted from the record's start.
constexpr uint64_t kPositionAt = 16;
// The sizes come from the full airport: the position takes 32 bytes, the identifier 12, and each
// frequency 16. The runway takes 60, its aid 64, and the container header 8. The parking array is
// an 8-byte header plus one 20-byte place, and the taxiway array an 8-byte header plus one 8-byte
// name. This gives 48, 60, 92, 152, 216, 224 and 252, and 268 bytes in all.
constexpr uint64_t kIdentAt = kPositionAt + 32;
constexpr uint64_t kFirstFrequencyAt = kIdentAt + 12;
constexpr uint64_t kRunwayAt = kFirstFrequencyAt + 2 * 16;
constexpr uint64_t kIlsAt = kRunwayAt + 60;
constexpr uint64_t kContainerAt = kIlsAt + 64;
constexpr uint64_t kParkingArrayAt = kContainerAt + 8;
constexpr uint64_t kTaxiwayArrayAt = kParkingArrayAt + 8 + 20;
constexpr uint64_t kRecordLength = kTaxiwayArrayAt + 8 + 8;

// Each case either patches one 32-bit word of the record or cuts the file short. It then states
// which sub-records the walk must still meet, which identifier is read and how many parking arrays
// are handed out.
struct CorruptCase {
  const char* name;
  uint64_t patchAt;  // from the record's start; kRecordLength and beyond: no patch
  uint32_t value;
  uint64_t cutTo;               // file length from the record's start; 0: as written
  std::vector<uint32_t> types;  // what the walk of all sub-records meets
  std::string ident;
  size_t parkingArrays;  // arrays of 20-byte elements the walk hands out
};

// One-letter aliases, so that each expected walk fits on one line of the table below.
constexpr uint32_t F = kFrequencyRecordType;
constexpr uint32_t P = kPositionRecordType;
constexpr uint32_t I = kIdentRecordType;
constexpr uint32_t R = kRunwayRecordType;
constexpr uint32_t L = kIlsRecordType;
constexpr uint32_t T = kParkingTaxiwayRecordType;
// An offset no record reaches, used to mean no patch.
constexpr uint64_t kNoPatch = ~uint64_t(0);

class CorruptRecord : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptRecord, WalksEndInsideTheFile) {
  const CorruptCase& c = GetParam();
  std::vector<uint32_t> offsets;
  std::vector<uint8_t> bytes = formats::SceneryFileBytes({FullAirport()}, &offsets);
  // Checks that the offsets above match what the writer emits, before they are used to aim any
  // patch or cut.
  ASSERT_EQ(bytes.size(), offsets[0] + kRecordLength);
  if (c.patchAt != kNoPatch) PatchU32(bytes, offsets[0] + c.patchAt, c.value);
  if (c.cutTo) bytes.resize(offsets[0] + c.cutTo);
  const FileImage file(bytes);
  const RecordView record = file.At(offsets[0]);

  EXPECT_EQ(WalkTypes(record), c.types);
  EXPECT_EQ(IdentOf(record), c.ident);
  size_t parkingArrays = 0;
  if (const auto container = FindSubRecord(record, kParkingTaxiwayRecordType)) {
    EntryArrayWalk walk(record, *container);
    EntryArray array;
    while (walk.Next(&array)) {
      if (array.elementSize != kParkingEntrySize) continue;
      ++parkingArrays;
      // Every element the count claims must be readable. A count that runs past the file must make
      // the walk drop the array, not hand it out with entries that cannot be read.
      for (uint32_t k = 0; k < array.count; ++k) ASSERT_TRUE(ReadParkingEntry(record, array, k));
    }
  }
  EXPECT_EQ(parkingArrays, c.parkingArrays);
  // The whole report is built from what is left, without leaving the file.
  const std::string report = BuildFacilityReport(record, "Corrupt");
  // rfind from position 0 tests that the report begins with the name given.
  EXPECT_EQ(report.rfind("Corrupt", 0), 0u);
}

// When a record size runs past the file, the walk is still bounded by the file and meets all seven
// sub-records. When a sub-record's own size runs past the end, or wraps the 32-bit offset back,
// the walk ends before that sub-record. A bad parking count drops only the parking array, and a
// bad taxiway count drops only the taxiway array, so the parking one is still counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptRecord,
    ::testing::Values(
        CorruptCase{"AsWritten", kNoPatch, 0, 0, {P, I, F, F, R, L, T}, "KSEA", 1},
        CorruptCase{"RecordSizePastTheEnd", 4, 0xFFFFFFFF, 0, {P, I, F, F, R, L, T}, "KSEA", 1},
        CorruptCase{"FirstSubRecordSizeFFFFFFF8", kPositionAt + 4, 0xFFFFFFF8, 0, {}, "<none>", 0},
        CorruptCase{"IdentSizePastTheEnd", kIdentAt + 4, 0x7FFFFFFF, 0, {P}, "<none>", 0},
        CorruptCase{"RunwaySizeWrapsBack", kRunwayAt + 4, 0xFFFFFFF8, 0, {P, I, F, F}, "KSEA", 0},
        CorruptCase{"ContainerSizePastTheEnd", kContainerAt + 4, 0x100, 0, {P, I, F, F, R, L}, "KSEA", 0},
        CorruptCase{"ParkingCountPastTheEnd", kParkingArrayAt, 0xFFFFFFFF, 0, {P, I, F, F, R, L, T}, "KSEA", 0},
        // 0x0CCCCCCD x 20 is 4 in 32 bits: the array must not shrink to 4 bytes.
        CorruptCase{"ParkingCountOverflows32Bits", kParkingArrayAt, 0x0CCCCCCD, 0, {P, I, F, F, R, L, T}, "KSEA", 0},
        CorruptCase{"ParkingElementSizeFFFFFFFF", kParkingArrayAt + 4, 0xFFFFFFFF, 0, {P, I, F, F, R, L, T}, "KSEA", 0},
        CorruptCase{"TaxiwayCountPastTheEnd", kTaxiwayArrayAt, 2, 0, {P, I, F, F, R, L, T}, "KSEA", 1},
        CorruptCase{"CutInsideTheRunway", kNoPatch, 0, kRunwayAt + 30, {P, I, F, F}, "KSEA", 0},
        CorruptCase{"CutInsideASubRecordHeader", kNoPatch, 0, kIdentAt + 5, {P}, "<none>", 0},
        CorruptCase{"CutInsideTheLastName", kNoPatch, 0, kRecordLength - 1, {P, I, F, F, R, L}, "KSEA", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Record offsets that leave no room for the record's header.
class RecordOutsideTheFile : public ::testing::TestWithParam<int64_t> {};

TEST_P(RecordOutsideTheFile, IsRefusedAsInvalidData) {
  std::vector<uint32_t> offsets;
  const FileImage file(formats::SceneryFileBytes({FullAirport()}, &offsets));
  // For example, -15 puts the record 15 bytes before the end, one byte short of the 16-byte
  // header. 0xFFFFFFFF and 1 << 40 lie far past the file, the second beyond 32 bits.
  const uint64_t offset = GetParam() >= 0 ? uint64_t(GetParam()) : file.size() + GetParam();
  const RecordView record = file.At(offset);
  SetLastError(0);
  // Each entry point refuses the view with ERROR_INVALID_DATA, and LastError is cleared before
  // each one so that every refusal is checked on its own. The report for such a record is empty.
  EXPECT_EQ(CheckAirportRecord(record), 0);
  EXPECT_EQ(LastError(), ERROR_INVALID_DATA);
  SetLastError(0);
  EXPECT_FALSE(FindSubRecord(record, kIdentRecordType));
  EXPECT_EQ(LastError(), ERROR_INVALID_DATA);
  EXPECT_TRUE(WalkTypes(record).empty());
  SetLastError(0);
  EXPECT_EQ(BuildFacilityReport(record, "Outside"), "");
  EXPECT_EQ(LastError(), ERROR_INVALID_DATA);
}

INSTANTIATE_TEST_SUITE_P(Offsets, RecordOutsideTheFile,
                         ::testing::Values(-1 /* the last byte */, -15 /* 15 bytes left */, 0xFFFFFFFF,
                                           int64_t(1) << 40));

// Exactly 16 bytes left at the end of the file are enough for a record header. With none left, the
// record is refused.
TEST(RecordOutsideTheFile, SixteenBytesAtTheEndAreARecord) {
  std::vector<uint32_t> offsets;
  const FileImage file(formats::SceneryFileBytes({FullAirport()}, &offsets));
  EXPECT_EQ(CheckAirportRecord(file.At(file.size() - 16)), 1);
  EXPECT_EQ(CheckAirportRecord(file.At(file.size())), 0);
}

// The offsets put a sub-record a few bytes below 2^64, where adding its size would wrap, 8 bytes
// before the end of the file, and at the very end. Every reader and walk must refuse them all.
TEST(RecordOutsideTheFile, ReadersRefuseViewsMadeUpByTheCaller) {
  std::vector<uint32_t> offsets;
  const FileImage file(formats::SceneryFileBytes({FullAirport()}, &offsets));
  const RecordView record = file.At(offsets[0]);
  const uint64_t nearTheTop = ~uint64_t(0) - 4;
  for (uint64_t at : {nearTheTop, file.size() - 8, file.size()}) {
    SCOPED_TRACE(at);
    EXPECT_FALSE(ReadRunway(record, SubRecord{at, kRunwayRecordType, 52}));
    EXPECT_FALSE(ReadIls(record, SubRecord{at, kIlsRecordType, 56}));
    EXPECT_FALSE(ReadPosition(record, SubRecord{at, kPositionRecordType, 24}));
    EXPECT_FALSE(ReadParkingEntry(record, EntryArray{at, 1, kParkingEntrySize}, 0));
    EXPECT_FALSE(ReadTaxiwayName(record, EntryArray{at, 1, kTaxiwayNameEntrySize}, 0));
    LandingAidWalk aids(record, SubRecord{at, kRunwayRecordType, 52});
    IlsFields aid;
    EXPECT_FALSE(aids.Next(&aid));
    EntryArrayWalk arrays(record, SubRecord{at, kParkingTaxiwayRecordType, 0xFFFFFFFF});
    EntryArray array;
    EXPECT_FALSE(arrays.Next(&array));
  }
  // A sub-record of the wrong type is not read as another.
  EXPECT_FALSE(ReadRunway(record, SubRecord{offsets[0] + kIlsAt, kIlsRecordType, 56}));
  EXPECT_TRUE(ReadIls(record, SubRecord{offsets[0] + kIlsAt, kIlsRecordType, 56}));
}

// A view with a null base is refused with ERROR_INVALID_PARAMETER, even when it claims a size of
// 100. This is not the ERROR_INVALID_DATA given for offsets outside a real file.
TEST(RecordOutsideTheFile, NoRecordIsAnInvalidParameter) {
  SetLastError(0);
  EXPECT_FALSE(FindSubRecord(RecordView{nullptr, 0, 0}, kIdentRecordType));
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(BuildFacilityReport(RecordView{nullptr, 100, 0}, "None"), "");
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace wexo
