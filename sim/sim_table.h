#pragma once
// The seven simulator versions the program knows, and which of them are
// installed. The row index (0 to 6) is a simulator's identity everywhere: it
// is stored in "DefaultSim", chooses the catalogue kind and the picture.
#include <cstdint>
#include <optional>
#include <string>

namespace wexo {

class WinePrefix;
class WineRegistry;
struct FileFailure;

struct SimInstall {
  int32_t enabled = 0;
  // The installation folder as stored in the registry (its bytes up to the
  // first zero); empty optional when the row was not found.
  std::optional<std::string> path;
  const char* displayName = "";
  const char* shortName = "";
  const char* regKey = "";
  const char* regValue = "";
};

inline constexpr int kSimCount = 7;
using SimTable = SimInstall[kSimCount];

inline constexpr int kSimCfs2 = 4;
inline constexpr int kSimFs2002 = 5;
inline constexpr int kSimFs2004 = 6;

// The rows the running program looks for: CFS2, FS2002 and FS2004.
inline constexpr uint32_t kSupportedSimMask = 112;

// Every row to its constants, enabled, without a path. 1, or 0 without a table.
int InitSimTable(SimInstall* table);
void SetSimEnabled(SimInstall* table, int row, int32_t value);
// Enables row i when bit i of `mask` is set, disables it otherwise; bits above
// bit 6 change nothing.
void ApplySimEnableMask(SimInstall* table, uint32_t mask);

// Reads the folder of every enabled row from HKEY_LOCAL_MACHINE. 1 when at
// least one row was found, else 0 with ERROR_FILE_NOT_FOUND.
int ReadSimPaths(SimInstall* table, const WineRegistry& hklm);
// The same from the system.reg of `prefix`; when that file exists but cannot
// be read (a named pipe, a folder, no permission, too large) the last error is
// the reason instead, and *registryFailure (if given) names the file and the
// cause for the message.
int ReadSimPaths(SimInstall* table, const WinePrefix& prefix, FileFailure* registryFailure = nullptr);

// InitSimTable, ApplySimEnableMask with `mask`, ReadSimPaths.
int DetectSimInstalls(SimInstall* table, uint32_t mask, const WineRegistry& hklm);
int DetectSimInstalls(SimInstall* table, uint32_t mask, const WinePrefix& prefix,
                      FileFailure* registryFailure = nullptr);
// True when the prefix's registry file is there but could not be read: a
// reason of its own, which the "cannot be located" message shows. A prefix
// without a registry file simply has nothing installed.
bool RegistryFileUnreadable(const FileFailure& registryFailure);

// What the program itself looks for in a prefix: DetectSimInstalls with
// kSupportedSimMask.
int DetectSupportedSims(SimInstall* table, const WinePrefix& prefix, FileFailure* registryFailure = nullptr);

// Rows that have a path, 0 to 7.
int CountFoundSims(const SimInstall* table);

// The message for a simulator folder under which no file can be opened, or
// an empty text for a usable one: a folder whose name holds a character no
// Windows name may hold, which is what the registry's conversion to
// Windows-1252 leaves ('?') of a character that code page cannot hold. The
// program never looks such a name up, so it cannot open another folder's
// files; the message names the folder:
// "ERROR:7B Cannot open the simulator folder(<folder>).\r\n\r\n<text>".
std::string SimFolderProblem(const std::string& folder);

// The folder of a row, or null when the row is out of range or not found.
const std::string* SimPath(const SimInstall* table, int row);

}  // namespace wexo
