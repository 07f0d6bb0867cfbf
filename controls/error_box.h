#pragma once
// The program's error message box: caption "Wexo Airports", error icon, an
// OK button, owned by the window concerned.
#include <functional>
#include <string>

class QString;
class QWidget;

namespace wexo::ui {

// The caption of every message box of the program.
inline constexpr char kMessageCaption[] = "Wexo Airports";

// Shows `text` (Windows-1252, lines ending in "\r\n") and waits until the user
// closes the box.
void ShowErrorBox(QWidget* owner, const std::string& text);

// `text` (Windows-1252, lines ending in "\r\n") as a message box shows it.
QString MessageBoxText(const std::string& text);

// Who shows the boxes: by default a modal QMessageBox. Tests put a recorder
// here; an empty handler restores the box. Returns the handler it replaces.
using ErrorBoxHandler = std::function<void(QWidget* owner, const std::string& text)>;
ErrorBoxHandler SetErrorBoxHandler(ErrorBoxHandler handler);

}  // namespace wexo::ui
