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
// closes the box. The thread's last-error code is the caller's again when it
// returns, whatever ran while the box was open.
void ShowErrorBox(QWidget* owner, const std::string& text);

// `text` as the box shows it: converted for display, lines broken at "\n",
// no line end after the last line.
QString ErrorBoxText(const std::string& text);

// The window a box for `owner` is placed over: `owner` when it is shown, else
// its nearest shown ancestor (a dialog failing while it opens), else `owner`.
QWidget* PlacementOwner(QWidget* owner);

// Who shows the boxes: by default a modal QMessageBox. Tests put a recorder
// here; an empty handler restores the box. Returns the handler it replaces.
using ErrorBoxHandler = std::function<void(QWidget* owner, const std::string& text)>;
ErrorBoxHandler SetErrorBoxHandler(ErrorBoxHandler handler);

}  // namespace wexo::ui
