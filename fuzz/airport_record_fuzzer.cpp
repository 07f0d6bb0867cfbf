// Reads a scenery file as the Facility Information dialog does: the airport
// record at an offset taken from the file, turned into the whole report. The
// offset is the file's first word (where the sample files keep their first
// record), then up to three more from the sample files' offset table, and the
// file's last byte. Sections are also formatted into small buffers so that
// cut lines are exercised.
#include <cstddef>
#include <cstdint>

#include "facility/airport_record.h"
#include "facility/facility_report.h"

namespace {

void ReadRecord(const uint8_t* data, size_t size, uint64_t offset, size_t smallBuffer) {
  const wexo::RecordView record{data, size, offset};
  const std::string report = wexo::BuildFacilityReport(record, "Fuzz Field");
  (void)report;

  char small[64];
  wexo::FormatIdent(record, small, smallBuffer);
  wexo::FormatPosition(record, small, smallBuffer);
  wexo::FormatFrequencies(record, wexo::FrequencyService::kAwos, small, smallBuffer);
  wexo::FormatRunwayTable(record, small, smallBuffer);
  wexo::FormatParkingList(record, small, smallBuffer);
  wexo::FormatTaxiwayList(record, small, smallBuffer);

  // The walks on their own, as other readers use them.
  wexo::SubRecordWalk walk(record);
  wexo::SubRecord sub;
  while (walk.Next(&sub)) {
    if (sub.type == wexo::kRunwayRecordType) {
      wexo::LandingAidWalk aids(record, sub);
      wexo::IlsFields aid;
      while (aids.Next(&aid)) {
      }
    }
    if (sub.type == wexo::kParkingTaxiwayRecordType) {
      wexo::EntryArrayWalk arrays(record, sub);
      wexo::EntryArray array;
      while (arrays.Next(&array)) {
        if (array.count > 0) {
          wexo::ReadParkingEntry(record, array, array.count - 1);
          wexo::ReadTaxiwayName(record, array, array.count - 1);
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t smallBuffer = 1 + data[size - 1] % 64;
  ReadRecord(data, size, wexo::ReadU32(data), smallBuffer);
  for (size_t k = 0; k < 3 && wexo::RangeInside(size, 8 + 4 * k, 4); ++k)
    ReadRecord(data, size, wexo::ReadU32(data + 8 + 4 * k), smallBuffer);
  ReadRecord(data, size, size - 1, smallBuffer);
  return 0;
}
