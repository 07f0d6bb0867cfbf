/*
 * A multi-line text box that counts its text as "\r\n" lines, each line break two characters, and
 * refuses user input past the limit. Typed keys, input-method commits and pastes or drops each ask
 * RoomFor before the base class inserts; setWindowsText and windowsText convert between "\r\n" and
 * single line breaks.
 */
#include "controls/LimitedTextEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

LimitedTextEdit::LimitedTextEdit(QWidget* parent) : QPlainTextEdit(parent) { setTabChangesFocus(true); }

void LimitedTextEdit::setWindowsText(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  setPlainText(shown);
}

QString LimitedTextEdit::windowsText() const {
  QString text = toPlainText();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text;
}

qsizetype LimitedTextEdit::WindowsLength(const QString& text) {
  // QTextCursor hands selections out with U+2029 between paragraphs.
  return text.size() + text.count(QLatin1Char('\n')) + text.count(QChar(QChar::ParagraphSeparator));
}

bool LimitedTextEdit::RoomFor(qsizetype inserted) const {
  if (m_limit <= 0 || inserted == 0) return true;
  // Plain text length plus one per line break: lines "ab" and "cd" give 5 + 1 = 6.
  const qsizetype now = toPlainText().size() + (document()->blockCount() - 1);
  const qsizetype selected = WindowsLength(textCursor().selectedText());
  // Limit 10, text 8, selection 2, inserting 4: 8 - 2 + 4 = 10, allowed.
  return now - selected + inserted <= m_limit;
}

void LimitedTextEdit::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Ignored, plain Enter travels up to the dialog; Ctrl+Enter goes on.
  if (enter && !(event->modifiers() & Qt::ControlModifier)) {
    // The dialog's default button, as in every dialog's edit box.
    event->ignore();
    return;
  }
  if (!isReadOnly()) {
    if (enter) {
      // A line break goes in only when two characters fit; the key is accepted either way so the
      // base class adds none.
      if (RoomFor(2)) textCursor().insertText(QStringLiteral("\n"));
      event->accept();
      return;
    }
    const QString text = event->text();
    // Only printable keys without Ctrl are checked; deletions, movement and shortcuts reach the
    // base class unchecked.
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier) &&
        !RoomFor(WindowsLength(text))) {
      event->accept();
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

void LimitedTextEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (!RoomFor(WindowsLength(event->commitString()))) {
    event->accept();
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void LimitedTextEdit::insertFromMimeData(const QMimeData* source) {
  // Only text is measured; data without text goes straight to the base class.
  if (source && source->hasText() && !RoomFor(WindowsLength(source->text()))) return;
  QPlainTextEdit::insertFromMimeData(source);
}
