/*
 * Turns one airport record into the starting-position list's items. A walk over the runway
 * sub-records gives one or two items per runway, then a walk over the parking and taxiway
 * containers gives one per parking entry, so every runway item comes before every parking item.
 * RunwayEnd formats one runway end.
 */
#include "facility/starting_positions.h"

#include <cstdio>
#include <cstring>

#include "facility/facility_report.h"

namespace wexo {
namespace {

std::string RunwayEnd(const char* designator, int32_t length, const char* surface, const RunwayIlsTexts& ils) {
  char text[96];
  // Text longer than the 96-byte buffer is cut short by snprintf.
  std::snprintf(text, sizeof text, "Runway %s  %d ft  %s", designator, length, surface);
  std::string item = text;
  // The ILS texts read "***" for an end without one.
  if (std::strcmp(ils.ident, "***") != 0 && ils.ident[0]) item += std::string("  ILS ") + ils.ident;
  return item;
}

}  // namespace

std::vector<std::string> StartingPositions(const RecordView& record) {
  std::vector<std::string> items;
  // A record that fails the airport check gives an empty list.
  if (!CheckAirportRecord(record)) return items;
  SubRecordWalk runways(record, kRunwayRecordType);
  SubRecord sub;
  while (runways.Next(&sub)) {
    const std::optional<RunwayFields> runway = ReadRunway(record, sub);
    // A runway whose fields can't be read is left out, and the walk goes on to the next one.
    if (!runway) continue;
    char primaryEnd[8], reciprocalEnd[8];
    RunwayIlsTexts primary, reciprocal;
    FormatRunwayDesignators(*runway, primaryEnd, sizeof primaryEnd, reciprocalEnd, sizeof reciprocalEnd);
    FormatRunwayIls(record, sub, &primary, &reciprocal);
    const char* surface = SurfaceName(runway->surfaceCode);
    items.push_back(RunwayEnd(primaryEnd, runway->length, surface, primary));
    // Designator code 4 gets only its primary end.
    if (runway->designatorCode != 4) items.push_back(RunwayEnd(reciprocalEnd, runway->length, surface, reciprocal));
  }
  SubRecordWalk containers(record, kParkingTaxiwayRecordType);
  while (containers.Next(&sub)) {
    EntryArrayWalk arrays(record, sub);
    EntryArray array;
    while (arrays.Next(&array)) {
      if (array.elementSize != kParkingEntrySize) continue;
      for (uint32_t k = 0; k < array.count; ++k) {
        const std::optional<ParkingFields> p = ReadParkingEntry(record, array, k);
        // The first unreadable entry ends this array, and the walk moves to the next array.
        if (!p) break;
        char text[64];
        // The report's own wording: a space before the number up to "DOCK".
        std::snprintf(text, sizeof text, p->nameCode > 11 ? "%s%u -- %s" : "%s %u -- %s",
                      ParkingNamePrefix(p->nameCode), p->number, ParkingTypeName(p->type));
        items.push_back(text);
      }
    }
  }
  return items;
}

}  // namespace wexo
