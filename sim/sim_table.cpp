#include "sim/sim_table.h"

#include <atomic>

#include "platform/last_error.h"
#include "platform/wine_registry.h"

namespace wexo {
namespace {

std::atomic<uint32_t> g_enableMask{127};

struct SimConstants {
  const char* shortName;
  const char* displayName;
  const char* regKey;
  const char* regValue;
};

constexpr SimConstants kSims[kSimCount] = {
    {"FS95", "Flight Simulator 95", "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\6.0", "PATH"},
    {"FS98", "Flight Simulator 98", "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\6.1", "PATH"},
    {"CFS1", "Combat Flight Simulator Version 1",
     "SOFTWARE\\Microsoft\\Microsoft Games\\Combat Flight Simulator\\1.00", "PATH"},
    {"FS2K", "Flight Simulator 2000", "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0", "PATH"},
    {"CFS2", "Combat Flight Simulator Version 2",
     "SOFTWARE\\Microsoft\\Microsoft Games\\Combat Flight Simulator\\2.0", "EXE PATH"},
    {"FS22", "Flight Simulator 2002", "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0", "EXE PATH"},
    {"FS24", "Flight Simulator 2004", "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0", "EXE PATH"},
};

}  // namespace

uint32_t SetSimEnableMask(uint32_t mask) { return g_enableMask.exchange(mask); }

int InitSimTable(SimInstall* table) {
  if (!table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (int row = 0; row < kSimCount; ++row) {
    SimInstall& s = table[row];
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

void ApplySimEnableMask(SimInstall* table) {
  if (!table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  const uint32_t mask = g_enableMask.load();
  for (int row = 0; row < kSimCount; ++row) table[row].enabled = int32_t((mask >> row) & 1u);
}

int ReadSimPaths(SimInstall* table, const WineRegistry* hklm) {
  if (!table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WineRegistry own;
  if (!hklm) {
    own = WineRegistry::LoadMachine();
    hklm = &own;
  }
  bool any = false;
  for (int row = 0; row < kSimCount; ++row) {
    SimInstall& s = table[row];
    s.path.reset();
    if (!s.enabled) continue;
    std::optional<std::string> value = hklm->QueryValue(s.regKey, s.regValue);
    if (!value) continue;
    // The folder is the stored data up to its first zero, whether or not the
    // value was stored with one.
    const size_t end = value->find('\0');
    if (end != std::string::npos) value->resize(end);
    s.path = std::move(*value);
    any = true;
  }
  if (!any) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return 1;
}

int DetectSimInstalls(SimInstall* table, const WineRegistry* hklm) {
  if (!InitSimTable(table)) return 0;
  ApplySimEnableMask(table);
  return ReadSimPaths(table, hklm);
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

const std::string* SimPath(const SimInstall* table, int row) {
  if (!table || row < 0 || row >= kSimCount || !table[row].path) return nullptr;
  return &*table[row].path;
}

}  // namespace wexo
