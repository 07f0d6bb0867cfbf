#include "ui/support/modal_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "controls/error_box.h"

namespace wexo::uitest {

ErrorBoxRecorder::ErrorBoxRecorder() : boxes_(std::make_shared<std::vector<Box>>()) {
  previous_ = wexo::ui::SetErrorBoxHandler([boxes = boxes_](QWidget* owner, const std::string& text) {
    boxes->push_back({owner, owner ? QString::fromLatin1(owner->metaObject()->className()) : QString(), text,
                      wexo::ui::ErrorBoxText(text)});
  });
}

ErrorBoxRecorder::~ErrorBoxRecorder() { wexo::ui::SetErrorBoxHandler(std::move(previous_)); }

bool WhileModal(const std::function<void()>& trigger, const std::function<void(QDialog*)>& inspect,
                const std::function<void(QDialog*)>& close) {
  bool seen = false;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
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

ShownWindowGuard::ShownWindowGuard(const char* className, std::function<void(QWidget*)> act, const char* file,
                                   int line)
    : state_(std::make_unique<State>()) {
  state_->className = className;
  state_->file = file;
  state_->line = line;
  State* state = state_.get();
  QObject::connect(&state->timer, &QTimer::timeout, [state, act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || !w->inherits(state->className.constData())) continue;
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
  if (!state_) return;
  state_->timer.stop();
  if (!state_->fired && !QTest::currentTestFailed()) {
    const QByteArray message = "no " + state_->className + " opened while the test waited for one";
    QTest::qFail(message.constData(), state_->file, state_->line);
  }
}

bool ShownWindowGuard::fired() const { return state_ && state_->fired; }

}  // namespace wexo::uitest
