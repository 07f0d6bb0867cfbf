#pragma once
// "Select Flight Simulator": offers the simulators found on the machine and
// gives back the row of the one chosen.
#include <QDialog>

#include "sim/sim_table.h"

class XFlatComboBox;

class CSelectSimDlg : public QDialog {
  Q_OBJECT
 public:
  // `table` is the simulator table to list (may be null: the list stays empty).
  CSelectSimDlg(QWidget* owner, const wexo::SimInstall* table);
  ~CSelectSimDlg() override;

  // Fills the list with the found rows in row order and selects the current
  // one (m_selRow); none is selected when it is not among them.
  bool OnInitDialog();
  // The row of the selected entry into m_selRow (-1 when the text typed into
  // the list's field no longer names the selected entry), then closes with
  // Accepted.
  void OnOK();

  // Runs OnInitDialog, then the dialog modally.
  int exec() override;
  void accept() override { OnOK(); }

  XFlatComboBox* m_simCombo = nullptr;
  int m_selRow = -1;  // in: the current row; out: the chosen row or -1
  int m_selPos = -1;  // list position of the current row
  const wexo::SimInstall* m_table = nullptr;

 private:
  void DoDataExchange();
};
