#pragma once
// What the main window keeps between runs, in the user's settings file
// (UserSettingsPath, the file the query tool reads "DefaultSim" from): the
// simulator it was closed on, its place and size on the desktop and whether
// the map pane was shown.
#include <QRect>
#include <optional>

#include "platform/host_path.h"

namespace wexo::ui {

// Stores the simulator row and the Wine prefix it lives in (the next start
// without $WINEPREFIX opens the same one), the window's normal place and
// whether it was maximized. Nothing is stored when
// the file is not usable (a named pipe or another special file in its
// place, which the store would block on, or no config folder at all).
void StoreWindowSettings(int simIndex, const WinePrefix& prefix, const QRect& geometry, bool maximized);

// What was stored at the last close: the place, when a screen present now
// still shows its title bar and a fair part of it (a monitor may have been
// unplugged), and whether the window was maximized.
struct StoredWindowPlace {
  std::optional<QRect> geometry;
  bool maximized = false;
};
StoredWindowPlace StoredWindowSettings();

// Whether the map pane beside the list is shown ("MapShown"), stored when
// the window is accepted and read when it is made: hidden when nothing is
// stored or the file is not usable.
void StoreMapShown(bool shown);
bool StoredMapShown();

}  // namespace wexo::ui
