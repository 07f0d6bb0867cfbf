#include "app/airport_commands.h"

#include <cstdio>

#include "app/dialogs/CAirportPropertiesDlg.h"
#include "app/dialogs/CFacilityInfoDlg.h"
#include "app/feedback.h"
#include "controls/error_box.h"
#include "index/airport_search.h"
#include "platform/last_error.h"
#include "platform/mapped_file.h"
#include "sim/scenery_catalogue.h"

namespace wexo::ui {
namespace {

// The cell text buffer of the results list holds 259 characters and a zero.
constexpr size_t kMaxCellText = kMaxPath - 1;

// True when `entry` is listed in the airport table of the index: then it is
// an entry the index was validated with, safe to read.
bool IsAirportOfIndex(const FacilityIndex& index, uint32_t entry) {
  const int32_t count = AirportCount(index.strIndex.get());
  const uint8_t* table = AirportTable(index.strIndex.get());
  if (count <= 0 || !table) return false;
  for (int32_t i = 0; i < count; ++i)
    if (TableElement(table, i) == entry) return true;
  return false;
}

std::string GuidLookupFailure(const AirportFileRef& ref) {
  char what[96];
  std::snprintf(what, sizeof what, "Cannot get file name for GUID<%08X, %08X, %08X, %08X>.", ref.fileGuid[0],
                ref.fileGuid[1], ref.fileGuid[2], ref.fileGuid[3]);
  return what;
}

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

// The scenery file's path, or none after the message that refuses it.
std::optional<std::string> PathOrMessage(QWidget* owner, const std::string& simFolder, const std::string& fileName) {
  std::optional<std::string> path = SceneryFilePath(simFolder, fileName);
  if (!path) {
    const std::string whole = JoinSceneryPath(simFolder, fileName);
    ShowErrorBox(owner, ErrorMessage(ERROR_FILENAME_EXCED_RANGE, "Cannot open file(" + whole + ")."));
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
  }
  return path;
}

}  // namespace

std::optional<MarkedAirport> MarkedAirportOf(const FacilityIndex& index, std::optional<uint32_t> markedEntry) {
  if (!markedEntry || !index.isOpen()) return std::nullopt;
  if (!IsAirportOfIndex(index, *markedEntry)) return std::nullopt;
  MarkedAirport airport;
  airport.entryOffset = *markedEntry;
  airport.fileRef = ReadAirportFileRef(index.indexFile.get(), *markedEntry);
  // The row's name cell as it is shown: its first kMaxCellText bytes.
  const char* name = AirportRowCell(index, *markedEntry, 0);
  airport.name = name ? std::string(ShownName(name)) : std::string();
  static_assert(kMaxCellText == kMaxNameBytes);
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
    ShowErrorBox(owner, ErrorMessage(LastError(), GuidLookupFailure(ref)));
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
  const char* found = FindSceneryFileName(catalogue, ref.fileGuid);
  const std::string fileName = found ? std::string(found) : std::string("ERROR");
  std::optional<std::string> path = PathOrMessage(owner, target->simFolder, fileName);
  if (!path) return;
  CAirportPropertiesDlg dialog(owner, target->airport.name, *path, ref.fileGuid, ref.airportOffset);
  dialog.exec();
}

}  // namespace wexo::ui
