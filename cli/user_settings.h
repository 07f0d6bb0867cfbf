#pragma once
// The window's per-user setting "DefaultSim", read without Qt: the window
// keeps it with QSettings("quorvent", "wexo_airports"), which on this
// platform is the INI file <config>/quorvent/wexo_airports.conf, key
// DefaultSim of section [General], <config> being $XDG_CONFIG_HOME or
// ~/.config.
#include <string>

namespace wexo::cli {

// The simulator row the window starts with when nothing is stored.
inline constexpr int kDefaultSimRow = 5;

// Host path of the window's settings file.
std::string UserSettingsPath();

// "DefaultSim" as the window reads it: the stored whole number, or 5 when
// the file, the key or a number is missing. The row is not checked here.
int ReadDefaultSim();

}  // namespace wexo::cli
