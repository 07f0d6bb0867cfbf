#pragma once
// Hands the keyboard focus back to the control that had it, once a piece of
// work that disabled the window's controls (and so moved the focus off a
// disabled one) is over and the control is enabled again.
#include <QPointer>
#include <QWidget>

namespace wexo::ui {

class FocusKeeper {
 public:
  explicit FocusKeeper(QWidget* window) : m_widget(window->focusWidget()) {}
  ~FocusKeeper() {
    if (m_widget && m_widget->isEnabled() && m_widget->isVisibleTo(m_widget->window()))
      m_widget->setFocus(Qt::OtherFocusReason);
  }
  FocusKeeper(const FocusKeeper&) = delete;
  FocusKeeper& operator=(const FocusKeeper&) = delete;

 private:
  QPointer<QWidget> m_widget;
};

}  // namespace wexo::ui
