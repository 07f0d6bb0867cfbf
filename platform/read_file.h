#pragma once
// Reading a small text file of the simulator (Scenery.cfg, system.reg, the
// settings file) whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/open_file.h"

namespace wexo {

// Reads at most `limit` bytes of the regular file at a host path into
// *text; a file larger than `sizeCap` bytes (0: no cap) is refused rather
// than read in part. False with the last error set, and *failure (if given)
// naming the file and the cause, when it cannot be opened or read (see
// OpenRegularFile; with `folderMissing`, a missing file counts as a missing
// folder).
bool ReadHostFile(const std::string& hostPath, size_t limit, std::string* text, bool folderMissing = false,
                  uint64_t sizeCap = 0, FileFailure* failure = nullptr);

}  // namespace wexo
