#include "controls/error_box.h"

#include <QMessageBox>
#include <QString>

#include "controls/windows1252_text.h"
#include "platform/last_error.h"

namespace wexo::ui {
namespace {

ErrorBoxHandler& Handler() {
  static ErrorBoxHandler handler;
  return handler;
}

void ShowMessageBox(QWidget* owner, const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kMessageCaption), ErrorBoxText(text), QMessageBox::Ok,
                  PlacementOwner(owner));
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

QString ErrorBoxText(const std::string& text) {
  // A label breaks lines at "\n"; the blank line before the system's text
  // stays, its own final line end goes.
  QString shown = FromWindows1252(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  while (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
  return shown;
}

QWidget* PlacementOwner(QWidget* owner) {
  // A dialog that reports a failure while it opens is not shown yet: a box
  // over it would sit in a corner of the screen, far from the window the
  // user works in.
  for (QWidget* w = owner; w; w = w->parentWidget())
    if (w->isVisible()) return w;
  return owner;
}

void ShowErrorBox(QWidget* owner, const std::string& text) {
  // The box's event loop may run timers and loader posts that call the core
  // on this thread; the code of the failure being shown is the caller's
  // result.
  const uint32_t code = LastError();
  if (Handler())
    Handler()(owner, text);
  else
    ShowMessageBox(owner, text);
  SetLastError(code);
}

ErrorBoxHandler SetErrorBoxHandler(ErrorBoxHandler handler) {
  ErrorBoxHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

}  // namespace wexo::ui
