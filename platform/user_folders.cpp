/*
 * Chooses the user's config, cache or data folder from the environment, trying the kind's XDG
 * variable first, then HOME with a fixed suffix.
 */
#include "platform/user_folders.h"

#include <cstdlib>

namespace wexo {
namespace {

bool Absolute(const char* path) { return path && path[0] == '/'; }

}  // namespace

std::string UserFolder(UserFolderKind kind) {
  const char* variable = "XDG_CONFIG_HOME";
  const char* underHome = "/.config";
  switch (kind) {
    case UserFolderKind::Config: break;
    case UserFolderKind::Cache:
      variable = "XDG_CACHE_HOME";
      underHome = "/.cache";
      break;
    case UserFolderKind::Data:
      variable = "XDG_DATA_HOME";
      underHome = "/.local/share";
      break;
  }
  if (const char* xdg = std::getenv(variable); Absolute(xdg)) return xdg;
  // With HOME=/home/u and the variable unset or relative, Cache gives /home/u/.cache.
  if (const char* home = std::getenv("HOME"); Absolute(home)) return std::string(home) + underHome;
  return {};
}

}  // namespace wexo
