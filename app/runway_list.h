#pragma once
// The items of the window's "Runway/Starting Position" list for the airport
// selected in the results list: its runway ends and parking places, read
// from its scenery file.
#include <QStringList>
#include <cstdint>
#include <optional>

#include "index/facility_index.h"
#include "sim/scenery_catalogue.h"
#include "sim/sim_table.h"

namespace wexo::ui {

// Empty when no airport is given, the open index does not list it, or its
// scenery file or record cannot be read: the list then simply stays empty.
QStringList StartingPositionItems(const FacilityIndex& index, const SceneryCatalogue& catalogue,
                                  const WinePrefix& prefix, const SimInstall* sims, int simIndex,
                                  std::optional<uint32_t> airport);

}  // namespace wexo::ui
