#include "controls/resources.h"

#include <QPixmap>
#include <QString>

// The resource files are compiled into the static window library; a program
// links their data only when something calls their initialisers, which must
// be named outside any namespace.
static void InitResourceFiles() {
  Q_INIT_RESOURCE(pictures);
  Q_INIT_RESOURCE(text);
}

namespace wexo::ui {

void InitResources() {
  static const bool done = (InitResourceFiles(), true);
  (void)done;
}

QIcon ProgramIcon() {
  InitResources();
  QIcon icon;
  for (const char* name : {"icon_128_16.png", "icon_128.png", "icon_128_48.png", "icon_128_64.png", "icon_128_256.png"})
    icon.addFile(QStringLiteral(":/pictures/") + QLatin1String(name));
  return icon;
}

QCursor HandCursor() {
  InitResources();
  return QCursor(QPixmap(QStringLiteral(":/cursors/hand_132.png")), kHandCursorHotSpot.x(), kHandCursorHotSpot.y());
}

}  // namespace wexo::ui
