#pragma once
// The dialogs' multi-line text box. It behaves as a dialog's edit control:
// Enter reaches the dialog's default button (Ctrl+Enter starts a new line),
// Tab moves to the next control, and what the user types or pastes is refused
// once the text would grow past the limit; text the program sets is never cut.
#include <QPlainTextEdit>

class LimitedTextEdit : public QPlainTextEdit {
 public:
  explicit LimitedTextEdit(QWidget* parent = nullptr);

  // The most characters the user can bring the text to; a line end counts
  // two, as "\r\n". 0 (the default) means no limit.
  void setUserTextLimit(int characters) { m_limit = characters; }
  int userTextLimit() const { return m_limit; }

  // Shows text whose lines end in "\r\n" (or "\n") line by line.
  void setWindowsText(const QString& text);
  // The text with its lines ending in "\r\n".
  QString windowsText() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // Whether `inserted` (in "\r\n" terms) may replace the selection.
  bool RoomFor(qsizetype inserted) const;
  static qsizetype WindowsLength(const QString& text);

  int m_limit = 0;
};
