/*
 * Finds the window's settings file and reads its DefaultSim value.
 */
#include "cli/user_settings.h"

#include <charconv>
#include <cstdlib>

#include "platform/private_profile.h"

namespace wexo::cli {

std::string UserSettingsPath() {
  std::string config;
  // XDG_CONFIG_HOME counts only when set and non-empty; otherwise $HOME/.config, or ./.config with
  // no HOME.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    config = std::string(home && *home ? home : ".") + "/.config";
  }
  return config + "/quorvent/wexo_airports.conf";
}

int ReadDefaultSim() {
  const std::string text =
      PrivateProfile::Load(UserSettingsPath()).GetString("General", "DefaultSim", "");
  int value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  // An empty value, or one with any non-digit, such as "2x", falls back to kDefaultSimRow.
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return kDefaultSimRow;
  return value;
}

}  // namespace wexo::cli
