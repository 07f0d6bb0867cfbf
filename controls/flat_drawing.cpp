/*
 * Draws the frame as four one-pixel fillRect strips; the top-left strips stop one pixel short, so
 * the bottom-right strips own both shared corners.
 */
#include "controls/flat_drawing.h"

namespace wexo::ui {

void Draw3dRect(QPainter& painter, int left, int top, int right, int bottom, const QColor& topLeft,
                const QColor& bottomRight) {
  const int width = right - left;
  const int height = bottom - top;
  if (width <= 0 || height <= 0) return;
  painter.fillRect(left, top, width - 1, 1, topLeft);
  painter.fillRect(left, top, 1, height - 1, topLeft);
  painter.fillRect(right - 1, top, 1, height, bottomRight);
  painter.fillRect(left, bottom - 1, width, 1, bottomRight);
}

}  // namespace wexo::ui
