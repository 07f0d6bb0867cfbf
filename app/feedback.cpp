#include "app/feedback.h"

#include <QApplication>
#include <QCursor>

namespace wexo::ui {

void Beep(int frequencyHz, int durationMs) {
  // The platform's beep has neither pitch nor length; listeners still learn
  // which refusal it was.
  QApplication::beep();
  emit Beeper::instance()->beeped(frequencyHz, durationMs);
}

Beeper* Beeper::instance() {
  static Beeper beeper;
  return &beeper;
}

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace wexo::ui
