/*
 * Reads and writes the window's remembered state in the user's INI settings file through
 * QSettings. Each function first checks that the file is usable; if it is not, it stores nothing
 * or returns the defaults. Stored geometry is kept only when a screen present now still shows it.
 */
#include "app/window_settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <string>

#include "sim/sim_choice.h"

namespace wexo::ui {
namespace {

// The window's place and size on the desktop when the user last closed it,
// kept beside "DefaultSim".
constexpr const char* kGeometryKey = "WindowGeometry";
constexpr const char* kMaximizedKey = "WindowMaximized";
constexpr const char* kMapShownKey = "MapShown";

// A rectangle counts as shown when its top edge lies within some screen's available area and that
// area covers at least min(width, 100) by min(height, 50) of it. For example, an 800x600 window
// whose top is on a screen but of which only 80 px of width overlap that screen is refused.
bool ShownOnSomeScreen(const QRect& rect) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    const QRect seen = area.intersected(rect);
    if (rect.top() >= area.top() && rect.top() < area.bottom() && seen.width() >= qMin(rect.width(), 100) &&
        seen.height() >= qMin(rect.height(), 50))
      return true;
  }
  return false;
}

}  // namespace

void StoreWindowSettings(int simIndex, const WinePrefix& prefix, const QRect& geometry, bool maximized) {
  // The store reads the file before it writes it.
  const std::string file = UserSettingsPath();
  if (!SettingsFileUsable(file)) return;
  QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
  settings.setValue(QLatin1String(kDefaultSimKey), simIndex);
  settings.setValue(QLatin1String(kDefaultPrefixKey), QString::fromStdString(prefix.Root()));
  settings.setValue(QLatin1String(kGeometryKey), geometry);
  settings.setValue(QLatin1String(kMaximizedKey), maximized);
  settings.sync();
}

StoredWindowPlace StoredWindowSettings() {
  StoredWindowPlace place;
  const std::string file = UserSettingsPath();
  if (!SettingsFileUsable(file)) return place;
  const QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
  const QRect stored = settings.value(QLatin1String(kGeometryKey)).toRect();
  // An invalid or off-screen rectangle leaves geometry empty, while the maximized flag is still
  // read.
  if (stored.isValid() && ShownOnSomeScreen(stored)) place.geometry = stored;
  place.maximized = settings.value(QLatin1String(kMaximizedKey)).toBool();
  return place;
}

void StoreMapShown(bool shown) {
  const std::string file = UserSettingsPath();
  if (!SettingsFileUsable(file)) return;
  QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
  settings.setValue(QLatin1String(kMapShownKey), shown);
  settings.sync();
}

bool StoredMapShown() {
  const std::string file = UserSettingsPath();
  if (!SettingsFileUsable(file)) return false;
  const QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
  return settings.value(QLatin1String(kMapShownKey), false).toBool();
}

}  // namespace wexo::ui
