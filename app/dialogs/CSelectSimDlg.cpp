#include "app/dialogs/CSelectSimDlg.h"

#include <QPushButton>

#include "controls/XFlatComboBox.h"
#include "controls/dialog_units.h"
#include "ui_CSelectSimDlg.h"

CSelectSimDlg::CSelectSimDlg(QWidget* owner, const wexo::SimInstall* table) : QDialog(owner), m_table(table) {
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
  m_simCombo->clear();
  m_selPos = -1;
  if (!m_table) return true;
  for (int row = 0; row < wexo::kSimCount; ++row) {
    if (!m_table[row].path) continue;
    if (row == m_selRow) m_selPos = m_simCombo->count();
    m_simCombo->addItem(QString::fromLatin1(m_table[row].displayName), row);
  }
  m_simCombo->setCurrentIndex(m_selPos);
  return true;
}

void CSelectSimDlg::OnOK() {
  const int pos = m_simCombo->currentIndex();
  // Typing into the list's field loses its selection unless the text still
  // names the selected entry.
  const bool selected = pos >= 0 && m_simCombo->currentText() == m_simCombo->itemText(pos);
  m_selRow = selected ? m_simCombo->itemData(pos).toInt() : -1;
  QDialog::accept();
}

int CSelectSimDlg::exec() {
  OnInitDialog();
  return QDialog::exec();
}
