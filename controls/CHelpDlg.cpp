/*
 * Builds the help window from its template and loads its text on first showing. The constructor
 * sets up the form, finds the controls by object name, then connects the buttons and installs
 * event filters on the text box and its viewport. setVisible runs OnInitDialog once, and
 * eventFilter sends any focus the text box would get to Ok.
 */
#include "controls/CHelpDlg.h"

#include <QEvent>
#include <QFile>
#include <QPushButton>

#include "controls/CAboutDlg.h"
#include "controls/LimitedTextEdit.h"
#include "controls/dialog_units.h"
#include "controls/resources.h"
#include "controls/windows1252_text.h"
#include "ui_CHelpDlg.h"

CHelpDlg::CHelpDlg(QWidget* parent) : QDialog(parent) {
  wexo::ui::InitResources();
  Ui_CHelpDlg ui;
  ui.setupUi(this);
  // Caption and modal frame, no system menu; it can be made larger.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
  wexo::ui::ApplyDialogUnits(this);
  DoDataExchange();
  ConnectMessageMap();
}

void CHelpDlg::DoDataExchange() {
  m_helpEdit = findChild<LimitedTextEdit*>(QStringLiteral("m_helpEdit"));
  m_okButton = findChild<QPushButton*>(QStringLiteral("m_okButton"));
  m_aboutButton = findChild<QPushButton*>(QStringLiteral("m_aboutButton"));
}

void CHelpDlg::ConnectMessageMap() {
  connect(m_okButton, &QPushButton::clicked, this, &CHelpDlg::OnOK);
  connect(m_aboutButton, &QPushButton::clicked, this, &CHelpDlg::OnAbout);
  // The text box's focus and the pointer's work on its text (caret,
  // selection, menu, dropping) are taken from it; the scroll bar and the
  // wheel still scroll.
  m_helpEdit->installEventFilter(this);
  // The pointer's clicks, moves and drops arrive at the viewport, not the text box itself, so both
  // need the filter.
  m_helpEdit->viewport()->installEventFilter(this);
}

void CHelpDlg::setVisible(bool visible) {
  // m_initialised keeps the set-up to the first showing; later hides and shows keep the loaded
  // text.
  if (visible && !m_initialised) {
    m_initialised = true;
    OnInitDialog();
  }
  QDialog::setVisible(visible);
}

bool CHelpDlg::OnInitDialog() {
  wexo::ui::InitResources();
  QFile resource(QString::fromLatin1(kHelpResource));
  // A failed open leaves m_helpText empty, so the box shows nothing.
  if (resource.open(QIODevice::ReadOnly)) m_helpText = resource.readAll();
  m_helpEdit->setUserTextLimit(kHelpEditLimit);
  const std::string bytes(m_helpText.constData(), size_t(m_helpText.size()));
  // The stored bytes are decoded from Windows-1252, then setWindowsText turns each "\r\n" into a
  // line break.
  m_helpEdit->setWindowsText(wexo::ui::FromWindows1252(bytes));
  m_okButton->setFocus(Qt::OtherFocusReason);
  return true;
}

void CHelpDlg::OnAbout() {
  // Modal over the help window, destroyed when exec returns.
  CAboutDlg about(this);
  about.exec();
}

void CHelpDlg::OnHelpEditSetFocus() { m_okButton->setFocus(Qt::OtherFocusReason); }

bool CHelpDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_helpEdit && event->type() == QEvent::FocusIn) {
    OnHelpEditSetFocus();
    // Swallowing the focus-in means the text box never shows focus or a caret.
    return true;
  }
  if (watched == m_helpEdit->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        // All listed events are consumed, so no caret, selection, menu or drop; a press also moves
        // focus to Ok. The wheel and all other events reach the default handling.
        if (event->type() == QEvent::MouseButtonPress) OnHelpEditSetFocus();
        return true;
      default: break;
    }
  }
  return QDialog::eventFilter(watched, event);
}
