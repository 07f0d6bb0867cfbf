/*
 * Builds the starting-position list for one airport by following the index's file reference to the
 * airport's scenery file, mapping that file and reading the record at the stored offset; any step
 * that finds nothing returns the list unchanged, so the result is empty.
 */
#include "app/runway_list.h"

#include "app/airport_commands.h"
#include "controls/windows1252_text.h"
#include "facility/airport_record.h"
#include "facility/starting_positions.h"
#include "platform/mapped_file.h"

namespace wexo::ui {

QStringList StartingPositionItems(const FacilityIndex& index, const SceneryCatalogue& catalogue,
                                  const WinePrefix& prefix, const SimInstall* sims, int simIndex,
                                  std::optional<uint32_t> airport) {
  QStringList items;
  const std::optional<MarkedAirport> marked = MarkedAirportOf(index, airport);
  const std::string* folder = SimPath(sims, simIndex);
  // A zero airport offset is treated like a missing record, so the list stays empty.
  if (!marked || !folder || marked->fileRef.airportOffset == 0) return items;
  const char* name = FindSceneryFileName(catalogue, marked->fileRef.fileGuid);
  if (!name) return items;
  const std::optional<std::string> path = SceneryFilePath(*folder, name);
  if (!path) return items;
  MappedFilePtr file(OpenMappedFile(prefix, path->c_str()));
  if (!file) return items;
  for (const std::string& item : StartingPositions(AirportRecordAt(file.get(), marked->fileRef.airportOffset)))
    items << FromWindows1252(item);
  return items;
}

}  // namespace wexo::ui
