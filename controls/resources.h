#pragma once
// The program's own resources: pictures, the hand cursor, the icon and the
// help text, compiled into the program from res/*.qrc.
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QPoint>

namespace wexo::ui {

// The hot spot of the hand cursor: the tip of the index finger.
inline constexpr QPoint kHandCursorHotSpot{6, 0};

// Makes the resources reachable under ":/pictures", ":/cursors" and ":/text".
// The program's window classes call it themselves; calling it again is harmless.
void InitResources();

// The program icon (icon 128) in every size it is drawn in.
QIcon ProgramIcon();

// The about box's picture.
inline constexpr int kAboutPictureId = 129;

// Picture `bitmapId` (129, or the simulator pictures 130 and 131) for a
// screen of `pixelRatio` device pixels per pixel, in its own size in pixels.
// At a ratio of 1 it is the bitmap itself; at a higher one it is drawn from
// its SVG source at that ratio, never enlarged pixel by pixel: the simulator
// pictures with the same pure-white ground and crisp edge the masked picture
// control relies on, the about box's scene over white. Null for an unknown id.
QPixmap ProgramPicture(int bitmapId, qreal pixelRatio);

// The hand cursor (cursor 132), 32 x 32, hot spot kHandCursorHotSpot.
QCursor HandCursor();

}  // namespace wexo::ui
