/*
 * Joins folder and name, adding a backslash only where the folder lacks one.
 */
#include "platform/windows_path.h"

namespace wexo {

std::string JoinWindowsPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '\\') path += '\\';
  path += name;
  return path;
}

}  // namespace wexo
