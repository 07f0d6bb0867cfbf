#include "controls/colour_contrast.h"

#include <algorithm>
#include <cmath>

namespace wexo::ui {

double Luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& ground) {
  if (Contrast(colour, ground) >= kReadableContrast) return colour;
  const bool lighten = Luminance(ground) < 0.18;
  const QColor hsl = colour.toHsl();
  // Lightness moves in small steps toward white or black; both ends reach
  // the contrast on any ground, so the walk always ends.
  for (int step = 1; step <= 255; ++step) {
    const int lightness = lighten ? std::min(255, hsl.lightness() + step) : std::max(0, hsl.lightness() - step);
    const QColor moved = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness);
    if (Contrast(moved, ground) >= kReadableContrast) return moved;
  }
  return lighten ? QColor(Qt::white) : QColor(Qt::black);
}

}  // namespace wexo::ui
