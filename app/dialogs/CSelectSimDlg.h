#pragma once
// "Select Flight Simulator": offers the simulators found on the machine, in
// every Wine prefix, and "Other Wine prefix…" to open a prefix of the user's
// choosing; gives back the prefix and the row of the one chosen.
#include <QDialog>
#include <functional>
#include <vector>

#include "app/prefix_choices.h"
#include "platform/host_path.h"
#include "sim/sim_table.h"

class XFlatComboBox;

class CSelectSimDlg : public QDialog {
  Q_OBJECT
 public:
  // The text of the last entry, which opens a folder chooser.
  static const QString kOtherPrefixText;

  // `table` lists the simulators of the one prefix in use (may be null: no
  // simulator is listed).
  CSelectSimDlg(QWidget* owner, const wexo::SimInstall* table);
  // `choices` lists the simulators of several prefixes: each entry then
  // names its prefix.
  CSelectSimDlg(QWidget* owner, std::vector<wexo::ui::SimChoice> choices);
  ~CSelectSimDlg() override;

  // Fills the list with the choices in their order, then "Other Wine
  // prefix…", and selects the current one (m_selPrefix, m_selRow); none is
  // selected when it is not among them.
  bool OnInitDialog();
  // The prefix and row of the selected entry into m_selPrefix, m_selLabel
  // and m_selRow (-1 when the text typed into the list's field no longer
  // names the selected entry), then closes with Accepted. On "Other Wine
  // prefix…" asks for a folder first (see ChooseOtherPrefix).
  void OnOK();
  // Asks for a folder through m_chooseFolder. A Wine prefix (a folder holding
  // system.reg) with a simulator: becomes the choice (its row as the start
  // choice picks it) and the dialog closes with Accepted. Otherwise a box says
  // why and the dialog stays; nothing when no folder was chosen. True when
  // the dialog closed.
  bool ChooseOtherPrefix();

  // Runs OnInitDialog, then the dialog modally.
  int exec() override;
  void accept() override { OnOK(); }

  XFlatComboBox* m_simCombo = nullptr;
  int m_selRow = -1;             // in: the current row; out: the chosen row or -1
  int m_selPos = -1;             // list position of the current entry
  wexo::WinePrefix m_selPrefix;  // in: the prefix in use; out: the chosen one
  std::string m_selLabel;        // out: the chosen prefix's label
  std::vector<wexo::ui::SimChoice> m_choices;
  // Asks the user for a folder; an empty text when none was chosen.
  std::function<QString(QWidget* owner)> m_chooseFolder;

 private:
  void DoDataExchange();
  // Widens the dialog so that the longest entry shows whole, within the screen.
  void FitLongestEntry();
};
