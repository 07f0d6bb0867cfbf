#pragma once
// A dark desktop palette: light text on dark grounds, as a dark theme gives
// the window. The tests that check the list's tint stays readable and the
// screenshots of the dark window use the same one.
#include <QColor>
#include <QPalette>

namespace wexo::uitest {

inline QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(45, 45, 48));
  p.setColor(QPalette::WindowText, QColor(230, 230, 230));
  p.setColor(QPalette::Base, QColor(30, 30, 30));
  p.setColor(QPalette::AlternateBase, QColor(50, 50, 50));
  p.setColor(QPalette::Text, QColor(230, 230, 230));
  p.setColor(QPalette::Button, QColor(60, 60, 64));
  p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  p.setColor(QPalette::Highlight, QColor(60, 110, 200));
  p.setColor(QPalette::HighlightedText, Qt::white);
  return p;
}

}  // namespace wexo::uitest
