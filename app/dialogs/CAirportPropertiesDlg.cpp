/*
 * Builds the Airport Properties dialog from its generated form, finds the three fields and the OK
 * button by object name, and fills them only when the dialog is first shown. The fields are
 * disabled, so their tips are served by hand: the dialog filters its own events and each field's,
 * matches a ToolTip event's global position against the registered fields and shows or hides the
 * tip itself. m_toolTip pairs each field with its tip, the file name's tip being replaced by the
 * full path once it is known.
 */
#include "app/dialogs/CAirportPropertiesDlg.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>

#include "controls/XFlatEdit.h"
#include "controls/dialog_units.h"
#include "controls/windows1252_text.h"
#include "facility/airport_texts.h"
#include "ui_CAirportPropertiesDlg.h"

namespace {

using wexo::ui::FromWindows1252;

}  // namespace

CAirportPropertiesDlg::CAirportPropertiesDlg(QWidget* parent, std::string airportName, std::string filePath,
                                             const uint32_t* fileGuid, uint32_t airportOffset)
    : QDialog(parent),
      m_airportName(std::move(airportName)),
      m_filePath(std::move(filePath)),
      m_fileGuid{0, 0, 0, 0},
      m_airportOffset(airportOffset) {
  // A null GUID leaves all four words zero.
  if (fileGuid)
    for (int i = 0; i < 4; ++i) m_fileGuid[i] = fileGuid[i];
  // setupUi parents every widget to the dialog, so the Ui struct can go out of scope; the widgets
  // are found again by name.
  Ui_CAirportPropertiesDlg ui;
  ui.setupUi(this);
  // Caption and modal frame, no system menu.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  wexo::ui::ApplyDialogUnits(this);
  // Must come after setupUi and before ConnectMessageMap, which uses m_okButton.
  DoDataExchange();
  ConnectMessageMap();
}

void CAirportPropertiesDlg::DoDataExchange() {
  m_fileNameEdit = findChild<XFlatEdit*>(QStringLiteral("m_fileNameEdit"));
  m_guidEdit = findChild<XFlatEdit*>(QStringLiteral("m_guidEdit"));
  m_offsetEdit = findChild<XFlatEdit*>(QStringLiteral("m_offsetEdit"));
  m_okButton = findChild<QPushButton*>(QStringLiteral("m_okButton"));
}

void CAirportPropertiesDlg::ConnectMessageMap() {
  connect(m_okButton, &QPushButton::clicked, this, &CAirportPropertiesDlg::OnOK);
}

void CAirportPropertiesDlg::setVisible(bool visible) {
  // Only the first show runs OnInitDialog, before the base class shows the dialog, so the fields
  // are filled before they are first painted; later shows do not refill them.
  if (visible && !m_initialised) {
    m_initialised = true;
    OnInitDialog();
  }
  QDialog::setVisible(visible);
}

bool CAirportPropertiesDlg::OnInitDialog() {
  // The tips: the file name's text becomes the full path below.
  AddTool(m_fileNameEdit, QString());
  AddTool(m_guidEdit, QString::fromLatin1(kGuidTip));
  AddTool(m_offsetEdit, QString::fromLatin1(kOffsetTip));

  // An empty name keeps the form's own caption.
  if (!m_airportName.empty()) setWindowTitle(FromWindows1252(wexo::PropertiesCaption(m_airportName)));
  m_fileNameEdit->setText(FromWindows1252(wexo::SceneryFileNameOf(m_filePath)));
  UpdateTipText(m_fileNameEdit, FromWindows1252(m_filePath));
  m_guidEdit->setText(QString::fromLatin1(wexo::FileGuidText(m_fileGuid)));
  m_offsetEdit->setText(QString::fromLatin1(wexo::AirportOffsetText(m_airportOffset)));
  for (XFlatEdit* edit : {m_fileNameEdit, m_guidEdit, m_offsetEdit}) {
    // Long texts show their beginning.
    edit->setCursorPosition(0);
    // The fields are disabled only so that they cannot be changed; their
    // text stays readable, a mid grey between text and ground.
    QPalette p = edit->palette();
    const QColor text = p.color(QPalette::Active, QPalette::Text);
    const QColor ground = p.color(QPalette::Active, QPalette::Base);
    // Three parts text to two parts ground: black text on white gives (0*3+255*2)/5 = 102 in each
    // channel.
    p.setColor(QPalette::Disabled, QPalette::Text,
               QColor((text.red() * 3 + ground.red() * 2) / 5, (text.green() * 3 + ground.green() * 2) / 5,
                      (text.blue() * 3 + ground.blue() * 2) / 5));
    edit->setPalette(p);
  }
  // The disabled fields cannot take focus, so it goes to OK.
  m_okButton->setFocus(Qt::OtherFocusReason);
  return true;
}

void CAirportPropertiesDlg::AddTool(QWidget* field, const QString& text) {
  m_toolTip.push_back({field, text});
  field->setToolTip(text);
  // Disabled fields get no mouse events of their own, and Qt may hand the
  // tip request to them or to the dialog: both are watched.
  field->installEventFilter(this);
  // The dialog's own filter is installed once, with the first tip.
  if (m_toolTip.size() == 1) installEventFilter(this);
}

void CAirportPropertiesDlg::UpdateTipText(QWidget* field, const QString& text) {
  for (Tool& tool : m_toolTip)
    if (tool.field == field) tool.text = text;
  field->setToolTip(text);
}

QString CAirportPropertiesDlg::ToolTipOf(const QWidget* field) const {
  for (const Tool& tool : m_toolTip)
    if (tool.field == field) return tool.text;
  return {};
}

const CAirportPropertiesDlg::Tool* CAirportPropertiesDlg::ToolAt(const QPoint& globalPos) const {
  for (const Tool& tool : m_toolTip) {
    // The field's area in screen coordinates; the first registered field containing the point
    // wins.
    const QRect area(tool.field->mapToGlobal(QPoint(0, 0)), tool.field->size());
    if (tool.field->isVisible() && area.contains(globalPos)) return &tool;
  }
  return nullptr;
}

bool CAirportPropertiesDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    if (const Tool* tool = ToolAt(help->globalPos())) {
      // An empty tip still consumes the event, so Qt shows no tip of its own there.
      if (tool->text.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(help->globalPos(), tool->text, tool->field, tool->field->rect());
      return true;
    }
  }
  // Other events, and tip requests outside every field, go on to the base class.
  return QDialog::eventFilter(watched, event);
}
