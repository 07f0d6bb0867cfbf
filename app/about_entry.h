#pragma once
// How the user reaches the about box and the help window from the main window.
class QMenu;
class QWidget;

namespace wexo::ui {

// The about entry's command (as in the system menu) and its text.
inline constexpr int kAboutCommand = 16;
inline constexpr char kAboutEntryText[] = "&About Wexo Airports...";

// Gives `window` its about entry. On Windows it is appended, after a
// separator, to the window's system menu. Elsewhere the window manager's menu
// is out of the program's reach, so the window gets a window menu of its own
// holding the entry: a right click on the window's background (wherever no
// control has a menu of its own) opens it at the pointer, and Alt+Space, the
// system menu's key, opens it at the window's top-left corner. The entry runs
// ShowAboutBox over the window.
void InstallAboutEntry(QWidget* window);

// The window menu InstallAboutEntry gave `window`; null on Windows or before.
QMenu* AboutMenuOf(const QWidget* window);

// A system command for the window: when `command`, its four lowest bits
// cleared, is kAboutCommand, shows the about box and gives true; otherwise
// false and the caller hands the command on.
bool OnAboutCommand(QWidget* window, int command);

// The about box, run modally over `owner`; its result is not used.
void ShowAboutBox(QWidget* owner);

// The help window (the Help button's OnHelp), run modally over `owner`; its
// result is not used.
void ShowHelpWindow(QWidget* owner);

}  // namespace wexo::ui
