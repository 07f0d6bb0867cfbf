#pragma once
// The window's per-user setting "DefaultSim", read without Qt through the
// same core reader the window uses (sim/sim_choice.h): the window keeps it
// with QSettings("quorvent", "wexo_airports"), which on this platform is the
// INI file <config>/quorvent/wexo_airports.conf, key DefaultSim of section
// [General], <config> being $XDG_CONFIG_HOME or ~/.config.
#include <string>

#include "sim/sim_choice.h"

namespace wexo::cli {

using wexo::kDefaultSimRow;
using wexo::ReadDefaultSim;
using wexo::UserSettingsPath;

}  // namespace wexo::cli
