#pragma once
// Helpers of the window tests for what runs modally: the error boxes (taken
// through the program's injectable handler, never looked for on screen) and
// dialogs that open inside the call under test.
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QTimer;
class QWidget;

namespace wexo::uitest {

// Takes every error box the program shows while it lives, in place of the
// box, and records it; the call that showed it goes on as after Ok.
class ErrorBoxRecorder {
 public:
  struct Box {
    QPointer<QWidget> owner;  // null once the owner is gone
    QString ownerClass;
    std::string text;  // as the program wrote it: Windows-1252, "\r\n"
    QString shown;     // as the box would show it
  };
  ErrorBoxRecorder();
  ~ErrorBoxRecorder();
  ErrorBoxRecorder(const ErrorBoxRecorder&) = delete;
  ErrorBoxRecorder& operator=(const ErrorBoxRecorder&) = delete;
  const std::vector<Box>& boxes() const { return *m_boxes; }
  void clear() { m_boxes->clear(); }

 private:
  std::shared_ptr<std::vector<Box>> m_boxes;
  std::function<void(QWidget*, const std::string&)> m_previous;
};

// Runs `trigger`; if a modal dialog opens meanwhile, `inspect` looks at it
// and then `close` ends it (Ok by default). True when a dialog opened.
bool WhileModal(const std::function<void()>& trigger, const std::function<void(QDialog*)>& inspect,
                const std::function<void(QDialog*)>& close = {});

// Runs `trigger` and gives the object name of the pop-up menu it opened
// ("" when none opened), which is closed unchosen.
QString PopupOpenedBy(const std::function<void()>& trigger);

// Acts on the first visible top-level window of a class once it opens (a
// dialog the test cannot reach while it runs modally). The guard must be
// kept until the window was expected: it stops looking when it goes, and
// fails the running test if the window never opened, so that it can never
// act on a window of a later test.
class [[nodiscard]] ShownWindowGuard {
 public:
  ShownWindowGuard(const char* className, std::function<void(QWidget*)> act, const char* file, int line);
  ~ShownWindowGuard();
  ShownWindowGuard(ShownWindowGuard&&) noexcept;
  ShownWindowGuard(const ShownWindowGuard&) = delete;
  ShownWindowGuard& operator=(const ShownWindowGuard&) = delete;
  bool fired() const;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

template <typename T>
ShownWindowGuard WhenShownAt(std::function<void(T*)> act, const char* file, int line) {
  return ShownWindowGuard(
      T::staticMetaObject.className(), [act](QWidget* w) { act(static_cast<T*>(w)); }, file, line);
}
// WHEN_SHOWN(T, act): a ShownWindowGuard for class T that names the test line.
#define WHEN_SHOWN(T, ...) ::wexo::uitest::WhenShownAt<T>(__VA_ARGS__, __FILE__, __LINE__)

}  // namespace wexo::uitest
