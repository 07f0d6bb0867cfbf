#pragma once
// A file or folder of the user's own put in place whole: it is written under
// a temporary name beside the one it replaces, "<name>.XXXXXX" (six random
// letters), and renamed over it once complete, so that a reader finds the
// old one or the new one, never half of one. Its writer holds the temporary
// locked (flock) for as long as it writes; a temporary whose lock is free was
// left by a writer that stopped, and the next writer's sweep removes it,
// however young it is. The search cache and the sample simulator are written
// this way.
#include <string>
#include <string_view>

#include "platform/open_file.h"

namespace wexo {

class Replacement {
 public:
  enum Kind { kFile, kFolder };

  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  // A replacement neither put in place nor abandoned is abandoned.
  ~Replacement() { Abandon(); }

  // Makes the temporary for `name` in the folder open as `folderFd` (which
  // stays open while this lives): a file open for writing, or a folder,
  // readable and writable by the user alone and locked. With
  // `removedOnStop` (files only, one at a time in the process), a stop
  // signal's handler removes it through RemoveReplacementOnStop; those
  // signals wait while it is made and while it is put in place. False on
  // failure.
  bool Begin(int folderFd, const std::string& name, Kind kind, bool removedOnStop = false);

  // The new file's descriptor, to write to; or the new folder's, to make
  // files in it relative to it.
  int fd() const { return m_fd.get(); }
  // The temporary's name in the folder.
  const std::string& temporaryName() const { return m_temp; }

  // Puts the new file or folder in the place of `name`: a file is renamed
  // over the old one; a folder is exchanged with the old one, which is then
  // removed (a removal cut short leaves a temporary without lock, which the
  // next sweep removes). On failure the temporary is removed.
  bool Commit();
  // Removes the temporary; nothing when none is under way.
  void Abandon();

 private:
  int m_folder = -1;
  Kind m_kind = kFile;
  bool m_onStop = false;
  std::string m_name;
  std::string m_temp;
  UniqueFd m_fd;
};

// Removes from the folder open as `folderFd` the temporaries, files and
// folders, of replacements of names ending in `nameEnd` that no writer holds
// locked any more.
void SweepAbandonedReplacements(int folderFd, std::string_view nameEnd);

// For a stop signal's handler: removes the temporary file of the
// replacement begun with `removedOnStop`, if one is under way.
// Async-signal-safe.
void RemoveReplacementOnStop();

// Removes `name` in the folder open as `folderFd`: a file, or a folder with
// everything in it; links are removed, never followed. True when it is gone.
bool RemoveTreeAt(int folderFd, const std::string& name);

}  // namespace wexo
