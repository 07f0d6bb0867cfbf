#pragma once
// A folder of the user's own (the program's cache), held open by its
// descriptor so that every file in it is opened, made, renamed and removed
// relative to the folder that was checked, never by a path another user
// could point elsewhere in between. Trusted only when the user owns it,
// nobody else may write in it, and its own name is not a symbolic link; a
// file in it, likewise.
#include <cstdint>
#include <string>

#include "platform/open_file.h"

namespace wexo {

class OwnFolder {
 public:
  // Opens the folder at a host path. With `create`, a missing folder is
  // made, private to the user, with any folder on the way to it. False when
  // it is missing (*why left empty) or is not the user's alone (*why says
  // why, naming the folder).
  bool Open(const std::string& hostPath, bool create, std::string* why);
  bool isOpen() const { return bool(m_fd); }
  int fd() const { return m_fd.get(); }
  const std::string& path() const { return m_path; }

  // Opens the regular file `name` in the folder for reading, without
  // following a link, within `sizeCap` bytes. False when it is missing
  // (*why left empty), or is a link, not a regular file, not the user's or
  // writable by others (*why says why, naming the file).
  bool OpenFile(const std::string& name, uint64_t sizeCap, OpenedFile* out, std::string* why) const;

  // Removes `name` only while it is still the file `st` describes.
  bool RemoveIfSame(const std::string& name, const struct stat& st) const;

 private:
  UniqueFd m_fd;
  std::string m_path;
};

// Why a folder or file so described is not the user's alone, or empty when
// it is: owned by another user, or writable by group or others.
std::string NotOwnWhy(const struct stat& st);

}  // namespace wexo
