#pragma once
// Reading a small text file of the simulator (Scenery.cfg, system.reg) whole.
#include <cstddef>
#include <string>

namespace wexo {

// Reads at most `limit` bytes of the regular file at a host path into
// *text. False with the last error set when it cannot be opened or read (a
// folder or other non-regular file: ERROR_ACCESS_DENIED; with
// `folderMissing`, a missing file counts as a missing folder).
bool ReadHostFile(const std::string& hostPath, size_t limit, std::string* text, bool folderMissing = false);

}  // namespace wexo
