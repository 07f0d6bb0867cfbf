/*
 * Catches what the program shows modally during window tests. ErrorBoxRecorder swaps the program's
 * error-box handler for one that appends to a shared list, and puts the previous handler back when
 * it goes. WhileModal and PopupOpenedBy poll with zero-interval timers, which fire only inside the
 * nested event loop of the dialog or menu opened by `trigger`. ShownWindowGuard polls the
 * top-level windows every 10 ms for a class, acts once, and fails the test if that never happened.
 */
#include "ui/support/modal_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "controls/error_box.h"

namespace wexo::uitest {

ErrorBoxRecorder::ErrorBoxRecorder() : m_boxes(std::make_shared<std::vector<Box>>()) {
  // The handler holds its own copy of the shared list. It stores the owner's class name at once,
  // so the name is still known after the owner's QPointer turns null, together with the raw text
  // and its shown form.
  m_previous = wexo::ui::SetErrorBoxHandler([boxes = m_boxes](QWidget* owner, const std::string& text) {
    boxes->push_back({owner, owner ? QString::fromLatin1(owner->metaObject()->className()) : QString(), text,
                      wexo::ui::ErrorBoxText(text)});
  });
}

// Putting the previous handler back lets recorders nested in one another unwind in order.
ErrorBoxRecorder::~ErrorBoxRecorder() { wexo::ui::SetErrorBoxHandler(std::move(m_previous)); }

bool WhileModal(const std::function<void()>& trigger, const std::function<void(QDialog*)>& inspect,
                const std::function<void(QDialog*)>& close) {
  bool seen = false;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Only the first modal dialog is handled. The timer fires only inside the dialog's own event
    // loop, so the dialog is closed while `trigger` is still running.
    if (!dialog || seen) return;
    seen = true;
    inspect(dialog);
    if (close)
      close(dialog);
    else
      dialog->accept();
  });
  poll.start();
  trigger();
  poll.stop();
  return seen;
}

QString PopupOpenedBy(const std::function<void()>& trigger) {
  QString opened;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !opened.isEmpty()) return;
    // The menu is closed without a choice, so no action of it runs.
    opened = menu->objectName().isEmpty() ? QStringLiteral("(unnamed menu)") : menu->objectName();
    menu->close();
  });
  poll.start();
  trigger();
  // A menu opened by popup() rather than exec() is still up after the call.
  QTest::qWait(20);
  poll.stop();
  return opened;
}

struct ShownWindowGuard::State {
  QTimer timer;
  bool fired = false;
  QByteArray className;
  const char* file;
  int line;
};

ShownWindowGuard::ShownWindowGuard(const char* className, std::function<void(QWidget*)> act, const char* file, int line)
    : m_state(std::make_unique<State>()) {
  m_state->className = className;
  m_state->file = file;
  m_state->line = line;
  // The lambda keeps a raw pointer to State, because State stays at one address when the
  // unique_ptr moves with the guard.
  State* state = m_state.get();
  QObject::connect(&state->timer, &QTimer::timeout, [state, act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || !w->inherits(state->className.constData())) continue;
      // The timer stops before `act`, which may open a modal loop of its own in which the timer
      // would fire again.
      state->timer.stop();
      state->fired = true;
      act(w);
      return;
    }
  });
  state->timer.start(10);
}

ShownWindowGuard::ShownWindowGuard(ShownWindowGuard&&) noexcept = default;

ShownWindowGuard::~ShownWindowGuard() {
  // A moved-from guard has no state and reports nothing.
  if (!m_state) return;
  m_state->timer.stop();
  // A test that has already failed gets no second failure. Otherwise the failure is reported at
  // the file and line given, which WHEN_SHOWN fills in with the test's own line.
  if (!m_state->fired && !QTest::currentTestFailed()) {
    const QByteArray message = "no " + m_state->className + " opened while the test waited for one";
    QTest::qFail(message.constData(), m_state->file, m_state->line);
  }
}

bool ShownWindowGuard::fired() const { return m_state && m_state->fired; }

}  // namespace wexo::uitest
