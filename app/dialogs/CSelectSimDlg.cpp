/*
 * Runs the simulator chooser: exec fills the combo through OnInitDialog and shows it modally, and
 * OnOK reads the selected item back into m_selPrefix, m_selLabel and m_selRow. Each item's data is
 * the index of its choice in m_choices, or -1 for the last entry, which hands over to
 * ChooseOtherPrefix and its folder prompt in m_chooseFolder.
 */
#include "app/dialogs/CSelectSimDlg.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "controls/XFlatComboBox.h"
#include "controls/dialog_units.h"
#include "controls/error_box.h"
#include "platform/windows1252.h"
#include "sim/prefix_discovery.h"
#include "sim/sim_choice.h"
#include "ui_CSelectSimDlg.h"

const QString CSelectSimDlg::kOtherPrefixText = QStringLiteral("Other Wine prefix\u2026");

namespace {

// One choice per row whose path is set, in row order, each with an empty prefix and label; a null
// table gives no choices.
std::vector<wexo::ui::SimChoice> ChoicesOf(const wexo::SimInstall* table) {
  std::vector<wexo::ui::SimChoice> choices;
  if (!table) return choices;
  for (int row = 0; row < wexo::kSimCount; ++row)
    if (table[row].path) choices.push_back({wexo::WinePrefix(), std::string(), row});
  return choices;
}

QString AskForFolder(QWidget* owner) {
  return QFileDialog::getExistingDirectory(owner, QStringLiteral("Choose the folder of a Wine prefix"),
                                           QDir::homePath());
}

}  // namespace

CSelectSimDlg::CSelectSimDlg(QWidget* owner, const wexo::SimInstall* table) : CSelectSimDlg(owner, ChoicesOf(table)) {}

CSelectSimDlg::CSelectSimDlg(QWidget* owner, std::vector<wexo::ui::SimChoice> choices)
    : QDialog(owner), m_choices(std::move(choices)), m_chooseFolder(AskForFolder) {
  Ui_CSelectSimDlg ui;
  ui.setupUi(this);
  // A caption and a frame, no system menu and no help button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  wexo::ui::ApplyDialogUnits(this);
  DoDataExchange();
  m_simCombo->setInsertPolicy(QComboBox::NoInsert);
  connect(findChild<QPushButton*>(QStringLiteral("m_okButton")), &QPushButton::clicked, this, &CSelectSimDlg::OnOK);
  connect(findChild<QPushButton*>(QStringLiteral("m_cancelButton")), &QPushButton::clicked, this, &QDialog::reject);
}

CSelectSimDlg::~CSelectSimDlg() = default;

void CSelectSimDlg::DoDataExchange() { m_simCombo = findChild<XFlatComboBox*>(QStringLiteral("m_simCombo")); }

bool CSelectSimDlg::OnInitDialog() {
  // Rebuilt on each call. Only the first entry matching both m_selRow and the prefix folder is
  // selected; when none matches, m_selPos stays -1 and setCurrentIndex(-1) leaves the field
  // unselected.
  m_simCombo->clear();
  m_selPos = -1;
  // Entries name their prefix once there is more than one to tell apart.
  const bool labelled = wexo::ui::PrefixCount(m_choices) > 1;
  for (size_t i = 0; i < m_choices.size(); ++i) {
    const wexo::ui::SimChoice& choice = m_choices[i];
    if (m_selPos < 0 && choice.row == m_selRow && wexo::ui::SamePrefixFolder(choice.prefix, m_selPrefix))
      m_selPos = m_simCombo->count();
    // The data is the index into m_choices, which OnOK reads back; the -1 given below marks the
    // Other entry.
    m_simCombo->addItem(wexo::ui::SimChoiceText(choice, labelled), static_cast<int>(i));
  }
  m_simCombo->addItem(kOtherPrefixText, -1);
  m_simCombo->setCurrentIndex(m_selPos);
  FitLongestEntry();
  return true;
}

// Only grows, by the smaller of what the longest text needs beyond the field's width and what
// keeps the dialog within three quarters of the screen width (1000 without a screen). For example
// a field of 200, text of 300 and chrome of 40 ask for 140; a dialog of 400 on a 1920 screen may
// grow by 1040, so it grows by 140.
void CSelectSimDlg::FitLongestEntry() {
  const QFontMetrics fm(m_simCombo->font());
  int longest = 0;
  for (int i = 0; i < m_simCombo->count(); ++i) longest = qMax(longest, fm.horizontalAdvance(m_simCombo->itemText(i)));
  // The field's frame and arrow take what the text does not.
  const int chrome = m_simCombo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4 * fm.averageCharWidth();
  const QScreen* shown = screen();
  const int most = shown ? shown->availableGeometry().width() * 3 / 4 : 1000;
  const int grow = qMin(longest + chrome - m_simCombo->width(), most - width());
  if (grow <= 0) return;
  setFixedSize(width() + grow, height());
  m_simCombo->resize(m_simCombo->width() + grow, m_simCombo->height());
  if (auto* prompt = findChild<QLabel*>(QStringLiteral("m_promptLabel")))
    prompt->resize(prompt->width() + grow, prompt->height());
  // The buttons stay centred under the list.
  for (const char* name : {"m_okButton", "m_cancelButton"})
    if (auto* button = findChild<QPushButton*>(QLatin1String(name))) button->move(button->x() + grow / 2, button->y());
}

// Data -1 opens the folder chooser, which either closes the dialog itself or leaves it open. A
// valid index copies that choice out. Anything else, such as -2 for edited text, sets m_selRow to
// -1 and keeps m_selPrefix and m_selLabel as they were.
void CSelectSimDlg::OnOK() {
  const int pos = m_simCombo->currentIndex();
  // Typing into the list's field loses its selection unless the text still
  // names the selected entry.
  const bool selected = pos >= 0 && m_simCombo->currentText() == m_simCombo->itemText(pos);
  const int choice = selected ? m_simCombo->itemData(pos).toInt() : -2;
  if (choice == -1) {
    ChooseOtherPrefix();
    return;
  }
  if (choice >= 0 && choice < static_cast<int>(m_choices.size())) {
    m_selPrefix = m_choices[choice].prefix;
    m_selLabel = m_choices[choice].label;
    m_selRow = m_choices[choice].row;
  } else {
    m_selRow = -1;
  }
  QDialog::accept();
}

bool CSelectSimDlg::ChooseOtherPrefix() {
  const QString chosen = m_chooseFolder ? m_chooseFolder(this) : QString();
  if (chosen.isEmpty()) return false;
  const std::string folder = QDir::cleanPath(chosen).toStdString();
  if (!wexo::IsWinePrefixFolder(folder)) {
    wexo::ui::ShowErrorBox(this, wexo::Utf8ToWindows1252(folder) +
                                     " is not a Wine prefix: it holds no system.reg.\r\n\r\n"
                                     "Choose the folder that holds system.reg and drive_c.");
    return false;
  }
  const wexo::WinePrefix prefix(folder);
  wexo::SimTable sims;
  wexo::DetectSupportedSims(sims, prefix);
  // When ChooseStartSim, given the current row, yields a negative row, the loop takes the lowest
  // row whose path is set.
  int row = wexo::ChooseStartSim(sims, m_selRow);
  for (int r = 0; row < 0 && r < wexo::kSimCount; ++r)
    if (sims[r].path) row = r;
  if (row < 0) {
    wexo::ui::ShowErrorBox(this,
                           "No Combat Flight Simulator 2, Flight Simulator 2002 or Flight Simulator 2004 was "
                           "found in the Wine prefix " +
                               wexo::Utf8ToWindows1252(folder) + ".");
    return false;
  }
  m_selPrefix = prefix;
  // No discovered prefixes are passed, so the label is the folder itself, with the home folder
  // written as "~".
  m_selLabel = wexo::ui::PrefixLabel(prefix, {}, wexo::DiscoveryPlacesFromEnvironment().home);
  m_selRow = row;
  QDialog::accept();
  return true;
}

// Runs on every exec, so the list is rebuilt each time the dialog is shown.
int CSelectSimDlg::exec() {
  OnInitDialog();
  return QDialog::exec();
}
