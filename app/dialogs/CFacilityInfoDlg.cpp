#include "app/dialogs/CFacilityInfoDlg.h"

#include <QFontDatabase>
#include <QPushButton>

#include "controls/LimitedTextEdit.h"
#include "controls/dialog_units.h"
#include "controls/error_box.h"
#include "controls/windows1252_text.h"
#include "facility/facility_report.h"
#include "platform/last_error.h"
#include "ui_CFacilityInfoDlg.h"

CFacilityInfoDlg::CFacilityInfoDlg(QWidget* parent, std::string airportName, wexo::WinePrefix prefix,
                                   std::string filePath, uint32_t airportOffset)
    : QDialog(parent),
      m_airportName(std::move(airportName)),
      m_prefix(std::move(prefix)),
      m_filePath(std::move(filePath)),
      m_airportOffset(airportOffset) {
  Ui_CFacilityInfoDlg ui;
  ui.setupUi(this);
  // Caption and modal frame, no system menu; it can be made larger.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
  wexo::ui::ApplyDialogUnits(this);
  DoDataExchange();
  // The report lays its runway table out in columns of spaces: they line up
  // only in the desktop's fixed-pitch font.
  m_reportEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  ConnectMessageMap();
}

CFacilityInfoDlg::~CFacilityInfoDlg() = default;

void CFacilityInfoDlg::DoDataExchange() {
  m_reportEdit = findChild<LimitedTextEdit*>(QStringLiteral("m_reportEdit"));
  m_okButton = findChild<QPushButton*>(QStringLiteral("m_okButton"));
}

void CFacilityInfoDlg::ConnectMessageMap() {
  connect(m_okButton, &QPushButton::clicked, this, &CFacilityInfoDlg::OnOK);
}

void CFacilityInfoDlg::setVisible(bool visible) {
  if (visible && !m_initialised) {
    m_initialised = true;
    OnInitDialog();
  }
  QDialog::setVisible(visible);
}

bool CFacilityInfoDlg::OnInitDialog() {
  m_reportEdit->setUserTextLimit(kReportEditLimit);
  FillReport();
  m_okButton->setFocus(Qt::OtherFocusReason);
  return true;
}

int CFacilityInfoDlg::FillReport() {
  if (m_filePath.empty() || m_airportOffset == 0) {
    wexo::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The record's bytes are read once and the file closed at once: nothing
  // another program does to the file while the dialog shows can reach it.
  std::string message;
  const std::optional<std::string> report =
      wexo::FacilityReportFromFile(m_prefix, m_filePath, m_airportOffset, m_airportName, &message);
  if (!report) {
    const uint32_t code = wexo::LastError();
    m_errorText = wexo::SystemMessageText(code);
    wexo::ui::ShowErrorBox(this, message);
    return 0;
  }
  m_reportEdit->setWindowsText(wexo::ui::FromWindows1252(*report));
  return 1;
}

void CFacilityInfoDlg::OnOK() { QDialog::accept(); }

void CFacilityInfoDlg::OnCancel() { QDialog::reject(); }
