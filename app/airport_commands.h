#pragma once
// The two commands of the results list's context menu: "&Facility
// Information..." and "Proper&ties...", acting on the airport of the row at
// the list's selection mark.
#include <cstdint>
#include <optional>
#include <string>

#include "index/facility_index.h"
#include "platform/host_path.h"
#include "sim/sim_table.h"

class QWidget;

namespace wexo {
struct SceneryCatalogue;
}

namespace wexo::ui {

// The airport a command acts on.
struct MarkedAirport {
  uint32_t entryOffset = 0;  // its INDEX_FILE entry
  AirportFileRef fileRef{};  // the scenery file's GUID and the record's offset
  std::string name;          // as column 0 shows it, Windows-1252, at most 259 characters
};

// The airport of the row at the selection mark, or none: no mark
// (`markedEntry` empty), an index that is not open, or an entry that is not
// an airport of this index (a row left over from an index closed since).
std::optional<MarkedAirport> MarkedAirportOf(const FacilityIndex& index, std::optional<uint32_t> markedEntry);

// "&Facility Information...": the airport's report in the Facility
// Information dialog, run modally over `owner`. Nothing without a marked
// airport of the open index (a beep when the index is not open or the row is
// not its own); "ERROR:%X Cannot get file name for GUID<%08X, %08X, %08X,
// %08X>." and no dialog when `catalogue` does not know the GUID;
// "ERROR:CE Cannot open file(%s)." and no dialog for a path that would not
// fit in 260 characters.
void ShowFacilityInformation(QWidget* owner, const FacilityIndex& index, const SceneryCatalogue& catalogue,
                             const WinePrefix& prefix, const SimInstall* sims, int simIndex,
                             std::optional<uint32_t> markedEntry);

// "Proper&ties...": where the airport's record lives, in the Airport
// Properties dialog, run modally over `owner`. As ShowFacilityInformation,
// except that a GUID the catalogue does not know gives the file name "ERROR"
// (shown as 'ERROR.bgl') and no message.
void ShowAirportProperties(QWidget* owner, const FacilityIndex& index, const SceneryCatalogue& catalogue,
                           const SimInstall* sims, int simIndex, std::optional<uint32_t> markedEntry);

}  // namespace wexo::ui
