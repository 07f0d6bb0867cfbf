#include "app/dialogs/CFacilityInfoDlg.h"

#include <QFontDatabase>
#include <QPushButton>

#include "controls/dialog_units.h"
#include "controls/LimitedTextEdit.h"
#include "controls/error_box.h"
#include "facility/airport_record.h"
#include "facility/facility_report.h"
#include "platform/last_error.h"
#include "platform/windows1252.h"
#include "ui_CFacilityInfoDlg.h"

CFacilityInfoDlg::CFacilityInfoDlg(QWidget* parent, std::string airportName, std::string filePath,
                                   uint32_t airportOffset)
    : QDialog(parent),
      m_airportName(std::move(airportName)),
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

void CFacilityInfoDlg::ReportFailure(const std::string& what) {
  const uint32_t code = wexo::LastError();
  m_errorText = wexo::SystemMessageText(code);
  wexo::ui::ShowErrorBox(this, wexo::ErrorMessage(code, what));
  wexo::SetLastError(code);
}

int CFacilityInfoDlg::FillReport() {
  if (m_filePath.empty() || m_airportOffset == 0) {
    wexo::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ReleaseSceneryFile();
  m_sceneryFile.reset(wexo::OpenMappedFile(m_filePath.c_str()));
  if (!m_sceneryFile) {
    ReportFailure("Cannot open file(" + m_filePath + ").");
    return 0;
  }
  // The record's header must lie inside the file before anything is read
  // from it; the file stays mapped until the dialog closes either way.
  const wexo::RecordView record = wexo::AirportRecordAt(m_sceneryFile.get(), m_airportOffset);
  if (!wexo::CheckAirportRecord(record)) {
    ReportFailure("Cannot get container.");
    return 0;
  }
  const std::string report = wexo::BuildFacilityReport(record, m_airportName);
  m_reportEdit->setWindowsText(QString::fromStdString(wexo::Windows1252ToUtf8(report)));
  return 1;
}

void CFacilityInfoDlg::ReleaseSceneryFile() { m_sceneryFile.reset(); }

void CFacilityInfoDlg::OnOK() {
  ReleaseSceneryFile();
  QDialog::accept();
}

void CFacilityInfoDlg::OnCancel() {
  ReleaseSceneryFile();
  QDialog::reject();
}
