/*
 * Gives a window an about entry and runs it. On Windows the entry is appended after a separator to
 * the window's system menu, and one native filter installed on the application catches
 * WM_SYSCOMMAND for that window and hands the command to OnAboutCommand. Elsewhere the entry lives
 * in a QMenu child of the window, found again by its object name and opened by a right click
 * reaching the window or by Alt+Space. Both paths end in ShowAboutBox; ShowHelpWindow runs the
 * help dialog the same modal way.
 */
#include "app/about_entry.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

#include "controls/CAboutDlg.h"
#include "controls/CHelpDlg.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#endif

namespace wexo::ui {
namespace {

// The object name AboutMenuOf looks for among the window's direct children; only InstallAboutEntry
// gives it.
constexpr char kMenuName[] = "m_windowMenu";

#ifdef Q_OS_WIN
// WM_SYSCOMMAND of the about entry, for the one window that has it.
class SysCommandFilter : public QAbstractNativeEventFilter {
 public:
  explicit SysCommandFilter(QWidget* window) : m_window(window) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
    // The QPointer turns null when the window is destroyed, so from then on every message passes
    // through untouched.
    if (!m_window || type != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_SYSCOMMAND || msg->hwnd != reinterpret_cast<HWND>(m_window->winId())) return false;
    // A false result leaves every other system command (move, size, close) to Qt's own handling.
    if (!OnAboutCommand(m_window, int(msg->wParam))) return false;
    *result = 0;
    // A result of 0 and true mark the message as handled, so it goes no further.
    return true;
  }

 private:
  QPointer<QWidget> m_window;
};
#else
// Opens the window menu on a right click that no control took for itself.
class WindowMenuOpener : public QObject {
 public:
  WindowMenuOpener(QWidget* window, QMenu* menu) : QObject(window), m_window(window), m_menu(menu) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Context-menu events that reach the window, including those a child control passes up, open
    // the menu at the pointer; true stops them there.
    if (watched == m_window && event->type() == QEvent::ContextMenu) {
      auto* context = static_cast<QContextMenuEvent*>(event);
      m_menu->popup(context->globalPos());
      return true;
    }
    return false;
  }

 private:
  QWidget* m_window;
  QMenu* m_menu;
};
#endif

}  // namespace

void InstallAboutEntry(QWidget* window) {
#ifdef Q_OS_WIN
  HMENU systemMenu = GetSystemMenu(reinterpret_cast<HWND>(window->winId()), FALSE);
  if (!systemMenu) return;
  AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(systemMenu, MF_STRING, kAboutCommand, L"&About Wexo Airports...");
  // Static, so one filter serves the whole process and watches only the window it was made for;
  // later calls add only the menu items.
  static SysCommandFilter* filter = nullptr;
  if (!filter) {
    filter = new SysCommandFilter(window);
    QCoreApplication::instance()->installNativeEventFilter(filter);
  }
#else
  // A second call on the same window adds nothing.
  if (AboutMenuOf(window)) return;
  auto* menu = new QMenu(window);
  menu->setObjectName(QLatin1String(kMenuName));
  QAction* about = menu->addAction(QString::fromLatin1(kAboutEntryText));
  about->setData(kAboutCommand);
  // The action passes kAboutCommand itself, so OnAboutCommand's mask test always succeeds here.
  QObject::connect(about, &QAction::triggered, window, [window] { OnAboutCommand(window, kAboutCommand); });
  window->installEventFilter(new WindowMenuOpener(window, menu));
  auto* key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window);
  key->setContext(Qt::WindowShortcut);
  QObject::connect(key, &QShortcut::activated, menu,
                   [window, menu] { menu->popup(window->mapToGlobal(QPoint(0, 0))); });
#endif
}

QMenu* AboutMenuOf(const QWidget* window) {
  return window ? window->findChild<QMenu*>(QLatin1String(kMenuName), Qt::FindDirectChildrenOnly) : nullptr;
}

bool OnAboutCommand(QWidget* window, int command) {
  // The four low bits are cleared first: 16 and 0x1F both give 16 and show the box, while 32 gives
  // false.
  if ((command & ~0xF) != kAboutCommand) return false;
  ShowAboutBox(window);
  return true;
}

void ShowAboutBox(QWidget* owner) {
  // Lives on the stack; exec blocks until the box closes, and its result is dropped.
  CAboutDlg about(owner);
  about.exec();
}

void ShowHelpWindow(QWidget* owner) {
  CHelpDlg help(owner);
  help.exec();
}

}  // namespace wexo::ui
