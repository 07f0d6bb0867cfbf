#pragma once
// The program's own resources: pictures, the hand cursor, the icon and the
// help text, compiled into the program from res/*.qrc.
#include <QCursor>
#include <QIcon>
#include <QPoint>

namespace wexo::ui {

// The hot spot of the hand cursor: the tip of the index finger.
inline constexpr QPoint kHandCursorHotSpot{6, 0};

// Makes the resources reachable under ":/pictures", ":/cursors" and ":/text".
// The program's window classes call it themselves; calling it again is harmless.
void InitResources();

// The program icon (icon 128) in every size it is drawn in.
QIcon ProgramIcon();

// The hand cursor (cursor 132), 32 x 32, hot spot kHandCursorHotSpot.
QCursor HandCursor();

}  // namespace wexo::ui
