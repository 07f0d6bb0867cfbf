#include "app/airport_commands.h"

#include "app/dialogs/CAirportPropertiesDlg.h"
#include "app/dialogs/CFacilityInfoDlg.h"
#include "app/feedback.h"
#include "controls/error_box.h"
#include "facility/airport_texts.h"
#include "platform/last_error.h"
#include "platform/mapped_file.h"
#include "sim/scenery_catalogue.h"

namespace wexo::ui {
namespace {

// Steps shared by both commands: the marked airport and its simulator
// folder, or none after the beep that refuses the command.
struct CommandTarget {
  MarkedAirport airport;
  std::string simFolder;
};

std::optional<CommandTarget> TargetOf(const FacilityIndex& index, const SimInstall* sims, int simIndex,
                                      std::optional<uint32_t> markedEntry) {
  if (!markedEntry) return std::nullopt;
  std::optional<MarkedAirport> airport = MarkedAirportOf(index, markedEntry);
  const std::string* folder = SimPath(sims, simIndex);
  if (!airport || !folder) {
    // A row the open index does not own: refused, nothing read through it.
    Beep(800, 100);
    return std::nullopt;
  }
  return CommandTarget{std::move(*airport), *folder};
}

// The scenery file's path (the placeholder's for a null `catalogued`), or
// none after the message that refuses it.
std::optional<std::string> PathOrMessage(QWidget* owner, const std::string& simFolder, const char* catalogued) {
  std::string refusal;
  std::optional<std::string> path = AirportFilePath(simFolder, catalogued, &refusal);
  if (!path) {
    ShowErrorBox(owner, ErrorMessage(ERROR_FILENAME_EXCED_RANGE, refusal));
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
  }
  return path;
}

}  // namespace

std::optional<MarkedAirport> MarkedAirportOf(const FacilityIndex& index, std::optional<uint32_t> markedEntry) {
  if (!markedEntry || !IsAirportOfIndex(index, *markedEntry)) return std::nullopt;
  MarkedAirport airport;
  airport.entryOffset = *markedEntry;
  airport.fileRef = ReadAirportFileRef(index.indexFile.get(), *markedEntry);
  airport.name = ShownAirportName(index, *markedEntry);
  return airport;
}

void ShowFacilityInformation(QWidget* owner, const FacilityIndex& index, const SceneryCatalogue& catalogue,
                             const WinePrefix& prefix, const SimInstall* sims, int simIndex,
                             std::optional<uint32_t> markedEntry) {
  std::optional<CommandTarget> target = TargetOf(index, sims, simIndex, markedEntry);
  if (!target) return;
  const AirportFileRef& ref = target->airport.fileRef;
  const char* fileName = FindSceneryFileName(catalogue, ref.fileGuid);
  if (!fileName) {
    ShowErrorBox(owner, ErrorMessage(LastError(), GuidLookupFailureText(ref.fileGuid)));
    return;
  }
  // The window keeps its catalogue while the dialog shows; the name is copied
  // into the path at once all the same.
  std::optional<std::string> path = PathOrMessage(owner, target->simFolder, fileName);
  if (!path) return;
  CFacilityInfoDlg dialog(owner, target->airport.name, prefix, *path, ref.airportOffset);
  dialog.exec();
}

void ShowAirportProperties(QWidget* owner, const FacilityIndex& index, const SceneryCatalogue& catalogue,
                           const SimInstall* sims, int simIndex, std::optional<uint32_t> markedEntry) {
  std::optional<CommandTarget> target = TargetOf(index, sims, simIndex, markedEntry);
  if (!target) return;
  const AirportFileRef& ref = target->airport.fileRef;
  std::optional<std::string> path =
      PathOrMessage(owner, target->simFolder, FindSceneryFileName(catalogue, ref.fileGuid));
  if (!path) return;
  CAirportPropertiesDlg dialog(owner, target->airport.name, *path, ref.fileGuid, ref.airportOffset);
  dialog.exec();
}

}  // namespace wexo::ui
