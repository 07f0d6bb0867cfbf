#pragma once
// The places a flight can start from at an airport: each end of each runway
// (with its length, surface and ILS identifier) and each parking place, as
// the items of the window's "Runway/Starting Position" list.
#include <string>
#include <vector>

#include "facility/airport_record.h"

namespace wexo {

// "Runway 16L  11901 ft  Asphalt  ILS ISEA" for each runway end in file
// order (a helipad has one), then "GATE A4 -- GATE MEDIUM" for each parking
// place as the report names it. Empty when the record cannot be read.
std::vector<std::string> StartingPositions(const RecordView& record);

}  // namespace wexo
