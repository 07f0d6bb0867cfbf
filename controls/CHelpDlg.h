#pragma once
// The help window (template 106): the program's help text, which the user
// can read and scroll but never edit, select or put a caret into: whatever
// would give the text box the focus hands it to Ok. Its about button opens
// the about box.
#include <QByteArray>
#include <QDialog>

class LimitedTextEdit;
class QPushButton;

class CHelpDlg : public QDialog {
  Q_OBJECT
 public:
  // The most characters the user could bring the text box to.
  static constexpr int kHelpEditLimit = 4096;
  // Where the help text lives among the program's resources.
  static constexpr char kHelpResource[] = ":/text/help.txt";

  explicit CHelpDlg(QWidget* parent = nullptr);

  // The set-up run once, just before the window is first shown: the help
  // text (none, silently, when the resource is missing), focus on Ok. True.
  bool OnInitDialog();

  // The help text as stored: Windows-1252, lines ending in "\r\n".
  const QByteArray& helpText() const { return m_helpText; }

  // Control 1028.
  LimitedTextEdit* m_helpEdit = nullptr;

 public slots:
  void OnOK() { QDialog::accept(); }
  void OnCancel() { QDialog::reject(); }
  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }
  // The about box, over the help window: the window manager's menu, where
  // the main window's about entry lives, is out of reach on many desktops.
  void OnAbout();
  // The text box was about to get the focus: Ok takes it.
  void OnHelpEditSetFocus();

 public:
  void setVisible(bool visible) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DoDataExchange();
  void ConnectMessageMap();

  QPushButton* m_okButton = nullptr;
  QPushButton* m_aboutButton = nullptr;
  QByteArray m_helpText;
  bool m_initialised = false;
};
