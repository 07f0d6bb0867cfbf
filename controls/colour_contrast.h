#pragma once
// How well text stands out from its ground, as the accessibility guidelines
// measure it, and colours moved until they read well.
#include <QColor>

namespace wexo::ui {

// Text of normal size reads well from this contrast on.
inline constexpr double kReadableContrast = 4.5;

// The relative luminance of a colour (0 black to 1 white).
double Luminance(const QColor& colour);
// The contrast of two colours, from 1 (the same) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b);
// `colour` itself when it reads well on `ground`; otherwise the same hue made
// lighter (on a dark ground) or darker (on a light one) until it does.
QColor ReadableOn(const QColor& colour, const QColor& ground);

}  // namespace wexo::ui
