#pragma once
// The one-pixel three-dimensional frame the flat controls are drawn with.
#include <QColor>
#include <QPainter>
#include <QRect>

namespace wexo::ui {

// Frames the rectangle from (left, top) to (right, bottom), right and bottom
// exclusive: the top row and the left column, each without its last pixel, in
// `topLeft`; the right column (x = right - 1, full height) and the bottom row
// (y = bottom - 1, full width) in `bottomRight`. Nothing for an empty rectangle.
void Draw3dRect(QPainter& painter, int left, int top, int right, int bottom, const QColor& topLeft,
                const QColor& bottomRight);

}  // namespace wexo::ui
