#include "app/dialogs/CFacilityInfoDlg.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTextDocument>
#include <cmath>

#include "controls/LimitedTextEdit.h"
#include "controls/dialog_units.h"
#include "controls/error_box.h"
#include "controls/windows1252_text.h"
#include "facility/facility_report.h"
#include "platform/last_error.h"
#include "sim/sim_choice.h"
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
  OpenAtReportSize();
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
  const wexo::Result<std::string> report =
      wexo::FacilityReportFromFile(m_prefix, m_filePath, m_airportOffset, m_airportName);
  if (!report) {
    const uint32_t code = report.failure().code;
    m_errorText = wexo::SystemMessageText(code);
    // The box keeps the code across its own event loop.
    wexo::SetLastError(code);
    wexo::ui::ShowErrorBox(this, wexo::FacilityReportMessage(report.failure(), wexo::MessageForm::kErrorBox));
    return 0;
  }
  m_reportEdit->setWindowsText(wexo::ui::FromWindows1252(*report));
  return 1;
}

QSize CFacilityInfoDlg::ReportSize(const QRect& available) const {
  // The widest line of the report in the box's fixed-pitch font, with the
  // text's margins, the box's frame and its vertical scroll bar.
  const QFontMetrics fm(m_reportEdit->font());
  int widest = 0;
  for (const QString& line : m_reportEdit->toPlainText().split(QLatin1Char('\n')))
    widest = qMax(widest, fm.horizontalAdvance(line));
  const int margins = 2 * int(std::ceil(m_reportEdit->document()->documentMargin())) + 2 * m_reportEdit->frameWidth() +
                      m_reportEdit->verticalScrollBar()->sizeHint().width() + fm.averageCharWidth();
  const int grow = qMax(0, widest + margins - m_reportEdit->width());
  // Taller too, to show the whole report (runway table and parking
  // included), up to three quarters of the screen.
  const int lines = m_reportEdit->document()->blockCount();
  const int textHeight = lines * fm.lineSpacing() + 2 * int(std::ceil(m_reportEdit->document()->documentMargin())) +
                         2 * m_reportEdit->frameWidth();
  int growDown = qMax(0, textHeight - m_reportEdit->height());
  if (available.isValid()) growDown = qMin(growDown, qMax(0, available.height() * 3 / 4 - height()));
  QSize fitted(width() + grow, height() + growDown);
  if (available.isValid()) fitted = fitted.boundedTo(available.size() - QSize(10, 40));
  return fitted.expandedTo(minimumSize());
}

void CFacilityInfoDlg::OpenAtReportSize() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  QSize size = ReportSize(available);
  // The size the user left it at, when one is stored.
  const std::string file = wexo::UserSettingsPath();
  if (wexo::SettingsFileUsable(file)) {
    const QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
    const QSize stored = settings.value(QLatin1String(kSizeKey)).toSize();
    if (stored.isValid()) size = stored.expandedTo(minimumSize());
  }
  if (available.isValid()) size = size.boundedTo(available.size());
  resize(size);
}

void CFacilityInfoDlg::StoreSize() {
  const std::string file = wexo::UserSettingsPath();
  if (!wexo::SettingsFileUsable(file)) return;
  QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
  settings.setValue(QLatin1String(kSizeKey), isMaximized() ? normalGeometry().size() : size());
}

void CFacilityInfoDlg::OnOK() {
  StoreSize();
  QDialog::accept();
}

void CFacilityInfoDlg::OnCancel() {
  StoreSize();
  QDialog::reject();
}
