/*
 * Holds the seven simulator rows: their short and display names and the registry key and value
 * that name each install folder. Detection runs InitSimTable, then the enable mask, then
 * ReadSimPaths, in that order, because each step overwrites what the one before it set.
 * ReadSimPaths queries the machine registry of a Wine prefix, or a registry already loaded, for
 * every enabled row. When no row gets a folder, the last error is the registry file's own code if
 * the file was unreadable, else ERROR_FILE_NOT_FOUND.
 */
#include "sim/sim_table.h"

#include "platform/host_path.h"
#include "platform/last_error.h"
#include "platform/open_file.h"
#include "platform/wine_registry.h"

namespace wexo {
namespace {

struct SimConstants {
  const char* shortName;
  const char* displayName;
  const char* regKey;
  const char* regValue;
};

// The index of each entry is its row: table[row] takes its names and registry location from
// kSims[row].
constexpr SimConstants kSims[kSimCount] = {
    {"FS95", "Flight Simulator 95", "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\6.0", "PATH"},
    {"FS98", "Flight Simulator 98", "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\6.1", "PATH"},
    {"CFS1", "Combat Flight Simulator Version 1", "SOFTWARE\\Microsoft\\Microsoft Games\\Combat Flight Simulator\\1.00",
     "PATH"},
    {"FS2K", "Flight Simulator 2000", "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0", "PATH"},
    {"CFS2", "Combat Flight Simulator Version 2", "SOFTWARE\\Microsoft\\Microsoft Games\\Combat Flight Simulator\\2.0",
     "EXE PATH"},
    {"FS22", "Flight Simulator 2002", "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0", "EXE PATH"},
    {"FS24", "Flight Simulator 2004", "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0", "EXE PATH"},
};

}  // namespace

int InitSimTable(SimInstall* table) {
  if (!table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (int row = 0; row < kSimCount; ++row) {
    SimInstall& s = table[row];
    // Every row starts enabled until a mask is applied, and any folder from an earlier detection
    // is dropped.
    s.enabled = 1;
    s.path.reset();
    s.shortName = kSims[row].shortName;
    s.displayName = kSims[row].displayName;
    s.regKey = kSims[row].regKey;
    s.regValue = kSims[row].regValue;
  }
  return 1;
}

void SetSimEnabled(SimInstall* table, int row, int32_t value) {
  if (table && row >= 0 && row < kSimCount) table[row].enabled = value;
}

void ApplySimEnableMask(SimInstall* table, uint32_t mask) {
  if (!table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  // Bit r of the mask enables row r and bits above the last row are ignored: a mask of 0x30
  // enables rows 4 and 5 only.
  for (int row = 0; row < kSimCount; ++row) table[row].enabled = int32_t((mask >> row) & 1u);
}

namespace {

int ReadSimPathsFrom(SimInstall* table, const WineRegistry& hklm, const FileFailure& loadFailure) {
  bool any = false;
  for (int row = 0; row < kSimCount; ++row) {
    SimInstall& s = table[row];
    // The folder is cleared even for a disabled row, so such a row never keeps a folder from an
    // earlier read.
    s.path.reset();
    if (!s.enabled) continue;
    std::optional<std::string> value = hklm.QueryValue(s.regKey, s.regValue);
    if (!value) continue;
    // The folder is the stored data up to its first zero, whether or not the
    // value was stored with one.
    const size_t end = value->find('\0');
    // For example, the data "C:\FS\0junk" becomes "C:\FS".
    if (end != std::string::npos) value->resize(end);
    s.path = std::move(*value);
    any = true;
  }
  if (!any) {
    SetLastError(RegistryFileUnreadable(loadFailure) ? loadFailure.code : ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return 1;
}

}  // namespace

bool RegistryFileUnreadable(const FileFailure& f) {
  // A missing registry file or folder means nothing is installed rather than an unreadable file,
  // and code 0 means it loaded.
  return f.code != 0 && f.code != ERROR_FILE_NOT_FOUND && f.code != ERROR_PATH_NOT_FOUND;
}

int ReadSimPaths(SimInstall* table, const WineRegistry& hklm) {
  if (!table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With an empty failure, finding nothing always reports ERROR_FILE_NOT_FOUND.
  return ReadSimPathsFrom(table, hklm, FileFailure{});
}

int ReadSimPaths(SimInstall* table, const WinePrefix& prefix, FileFailure* registryFailure) {
  if (registryFailure) *registryFailure = FileFailure{};
  if (!table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  FileFailure loadFailure;
  const WineRegistry hklm = WineRegistry::LoadMachine(prefix, &loadFailure);
  // Only an unreadable file is copied out; a missing one leaves *registryFailure empty.
  if (registryFailure && RegistryFileUnreadable(loadFailure)) *registryFailure = loadFailure;
  return ReadSimPathsFrom(table, hklm, loadFailure);
}

int DetectSimInstalls(SimInstall* table, uint32_t mask, const WineRegistry& hklm) {
  if (!InitSimTable(table)) return 0;
  ApplySimEnableMask(table, mask);
  return ReadSimPaths(table, hklm);
}

int DetectSimInstalls(SimInstall* table, uint32_t mask, const WinePrefix& prefix, FileFailure* registryFailure) {
  // This is cleared before the table is checked, so a null table still leaves it empty.
  if (registryFailure) *registryFailure = FileFailure{};
  if (!InitSimTable(table)) return 0;
  ApplySimEnableMask(table, mask);
  return ReadSimPaths(table, prefix, registryFailure);
}

int DetectSupportedSims(SimInstall* table, const WinePrefix& prefix, FileFailure* registryFailure) {
  return DetectSimInstalls(table, kSupportedSimMask, prefix, registryFailure);
}

int CountFoundSims(const SimInstall* table) {
  if (!table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = 0;
  for (int row = 0; row < kSimCount; ++row) n += table[row].path ? 1 : 0;
  return n;
}

std::string SimFolderProblem(const std::string& folder) {
  size_t start = 0;
  // Running to i == size also checks the part after the last separator. For example, "C:\Games\FS"
  // is checked as "C", "Games" and "FS".
  for (size_t i = 0; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '\\' && folder[i] != '/') continue;
    std::string_view part(folder.data() + start, i - start);
    // The drive's colon is the one place a colon belongs.
    if (start == 0 && part.size() == 2 && part[1] == ':') part = part.substr(0, 1);
    if (!IsWindowsName(part))
      return ErrorMessage(ERROR_INVALID_NAME, "Cannot open the simulator folder(" + folder + ").") +
             "The folder's name holds characters that Windows-1252 cannot hold.\r\n";
    start = i + 1;
  }
  return {};
}

const std::string* SimPath(const SimInstall* table, int row) {
  if (!table || row < 0 || row >= kSimCount || !table[row].path) return nullptr;
  // The pointer points into the table and holds only until the row's folder is reset by
  // InitSimTable or ReadSimPaths.
  return &*table[row].path;
}

}  // namespace wexo
