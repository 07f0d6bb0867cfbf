// Writes the seed corpus of airport_record_fuzzer: small scenery files made
// with the format writer; and, given a second folder, airport_facts_fuzzer's:
// the same files after a reference point and filter settings. Built as
// <build>/fuzz/airport_record_seeds; after a change of the writer, run it as
//   build/fuzz/airport_record_seeds fuzz/corpus/airport_record_fuzzer fuzz/corpus/airport_facts_fuzzer
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "format_writer/airport_record_writer.h"
#include "format_writer/byte_buffer.h"

using wexo::formats::AirportRecordSpec;
using wexo::formats::RawSubRecord;

namespace {

AirportRecordSpec FullAirport() {
  AirportRecordSpec a;
  a.position = AirportRecordSpec::Position{47.5, -122.309722, 132};
  a.ident = "KSEA";
  a.frequencies = {{1, 118.125}, {1, 121.5}, {5, 121.9}, {13, 135.45}};
  AirportRecordSpec::Runway r;
  r.number = 16;
  r.designatorCode = 1;
  r.length = 11900;
  r.surface = 2;
  r.headingDeg = 160;
  r.ils = {{110.3, 160, "ISEA", true}, {111.7, 340, "INOR", false}};
  a.runways = {r};
  a.parking = {{10, 4, 9}, {14, 12, 10}, {50, 7, 0}};
  a.taxiways = {"A", "ALPHAONE", " "};
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [FACTS_CORPUS_DIR]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<uint32_t> offsets;
  // Each record file also goes to the facts corpus, after a point line and
  // eight bytes of filter settings (see airport_facts_fuzzer.cpp): points
  // near and far, each filter on in turn.
  static const char* const kPoints[] = {"47.449,-122.309", " -33.9 , 151.2 ", "90,180", "47.5,-122.309722"};
  static const uint8_t kSettings[][8] = {{0x01, 0x01, 0, 0, 0x40, 0x1F, 0x20, 0x00},
                                         {0x06, 0x00, 0x01, 0x00, 0x10, 0x27, 0x00, 0x01},
                                         {0x00, 0x02, 0x00, 0x00, 0, 0, 0x80, 0x00},
                                         {0x07, 0x07, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF}};
  size_t seed = 0;
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    wexo::formats::WriteFileBytes(dir + "/" + name, bytes);
    if (argc < 3) return;
    const size_t k = seed++ % std::size(kPoints);
    std::vector<uint8_t> facts(kPoints[k], kPoints[k] + std::strlen(kPoints[k]));
    facts.push_back('\n');
    facts.insert(facts.end(), kSettings[k], kSettings[k] + 8);
    facts.insert(facts.end(), bytes.begin(), bytes.end());
    wexo::formats::WriteFileBytes(std::string(argv[2]) + "/" + name, facts);
  };

  write("full_airport", wexo::formats::SceneryFileBytes({FullAirport()}, &offsets));

  AirportRecordSpec helipad;
  helipad.runways = {{2, 4, 100, 4, 0, {}}};
  helipad.extra = {RawSubRecord{0x00050005, {1, 2, 3, 4}}};
  write("two_records", wexo::formats::SceneryFileBytes({helipad, FullAirport()}, &offsets));

  AirportRecordSpec aids;
  aids.ident = "AIDS";
  AirportRecordSpec::Runway r{9, 1, 8000, 3, 90, {}};
  r.ils = {{109.1, 90, "IAAA", true, 5},
           {109.3, 90, "IBBB", true, 4, 0u},
           {109.5, 270, "ICCC", false},
           {109.7, 90, "IDDD", true, 3},
           {109.9, 90, "IEEE", true}};
  aids.runways = {r, {18, 3, 5000, 11, 180, {}}};
  write("landing_aids", wexo::formats::SceneryFileBytes({aids}, &offsets));

  // A parking/taxiway record with an empty array and one of 12-byte elements.
  wexo::formats::ByteBuffer body;
  body.u32(0);
  body.u32(20);
  body.u32(2);
  body.u32(12);
  body.zeros(24);
  body.u32(1);
  body.u32(8);
  body.fixed("BRAVO", 8);
  AirportRecordSpec arrays;
  arrays.extra = {RawSubRecord{wexo::kParkingTaxiwayRecordType, body.bytes()}};
  write("entry_arrays", wexo::formats::SceneryFileBytes({arrays}, &offsets));

  // The full airport cut off in the middle of its runway.
  std::vector<uint8_t> cut = wexo::formats::SceneryFileBytes({FullAirport()}, &offsets);
  cut.resize(offsets[0] + 120);
  write("cut_short", cut);

  // Nine runways: the runway section fills up.
  AirportRecordSpec busy;
  for (int i = 1; i <= 9; ++i) busy.runways.push_back({i, 2, 3000 + i, 1, 0, {}});
  write("nine_runways", wexo::formats::SceneryFileBytes({busy}, &offsets));
  return 0;
}
