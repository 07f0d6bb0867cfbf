#pragma once
// The tips of the main window's controls.
class QWidget;

namespace wexo::ui {

// Puts each control's tip on the main window `window`, wrapped to the tip
// width; the tips show also while the window is not the active one.
void InstallSearchWindowTips(QWidget* window);

}  // namespace wexo::ui
