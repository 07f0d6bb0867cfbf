#pragma once
// The program's tooltips: short lines, as the windows' own tips wrap.
#include <QString>

namespace wexo::ui {

// The widest a tooltip grows before its text wraps, in pixels.
inline constexpr int kTipWidth = 256;

// Breaks a tip into lines no wider than kTipWidth in the tooltip font, at
// blanks; a word wider than that stands on a line of its own.
QString WrapTipText(const QString& text);

}  // namespace wexo::ui
