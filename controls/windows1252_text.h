#pragma once
// The window layer's one conversion between the simulator's Windows-1252
// bytes and Qt's text.
#include <QString>
#include <string>
#include <string_view>

namespace wexo::ui {

// Each byte as the one character it stands for (UTF-16 units straight from
// the code page's table).
QString FromWindows1252(std::string_view bytes);

// Text typed by the user as Windows-1252 bytes; a character the code page
// cannot hold becomes '?'.
std::string ToWindows1252(const QString& text);

}  // namespace wexo::ui
