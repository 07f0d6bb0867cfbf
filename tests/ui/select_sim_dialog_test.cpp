// The simulator choice dialog: which simulators it offers, which it selects,
// and which row it gives back.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/dialogs/CSelectSimDlg.h"
#include "controls/XFlatComboBox.h"
#include "ui/support/sim_fixture.h"

namespace {

// A table with the rows of `found` given a folder.
void MakeTable(wexo::SimTable& table, std::initializer_list<int> found) {
  // InitSimTable resets every row first, so only the listed rows carry a folder, each its own: row
  // 5, for example, gets C:\Sim5.
  wexo::InitSimTable(table);
  for (int row : found) table[row].path = "C:\\Sim" + std::to_string(row);
}

// The combo's entry texts in order, the trailing "Other Wine prefix…" entry included.
QStringList Items(const CSelectSimDlg& dlg) {
  QStringList items;
  for (int i = 0; i < dlg.m_simCombo->count(); ++i) items << dlg.m_simCombo->itemText(i);
  return items;
}

}  // namespace

class SelectSimDialogTest : public QObject {
  Q_OBJECT
 private slots:
  void listsFoundRowsAndSelectsTheCurrent_data();
  void listsFoundRowsAndSelectsTheCurrent();
  void okGivesTheRowOfTheSelectedEntry();
  void typedTextGivesNoRow();
  void withoutTableOnlyAnotherPrefixIsOffered();
  void cancelLeavesTheRow();
  void templateTextsAndButtons();
};

// Each row gives the found rows, the row stored before the dialog opens, the entries expected and
// the combo index expected to be selected.
void SelectSimDialogTest::listsFoundRowsAndSelectsTheCurrent_data() {
  QTest::addColumn<QList<int>>("found");
  QTest::addColumn<int>("current");
  QTest::addColumn<QStringList>("items");
  QTest::addColumn<int>("selPos");
  const QString cfs2 = "Combat Flight Simulator Version 2", fs2002 = "Flight Simulator 2002",
                fs2004 = "Flight Simulator 2004", other = QString::fromUtf8("Other Wine prefix\u2026");
  // Found rows 4, 5 and 6 are listed in row order, so current row 5 sits at index 1; the entry for
  // another prefix always comes last.
  QTest::newRow("three found, 2002 current")
      << QList<int>{4, 5, 6} << 5 << QStringList{cfs2, fs2002, fs2004, other} << 1;
  QTest::newRow("three found, 2004 current")
      << QList<int>{4, 5, 6} << 6 << QStringList{cfs2, fs2002, fs2004, other} << 2;
  QTest::newRow("one found") << QList<int>{4} << 4 << QStringList{cfs2, other} << 0;
  // Current row 4 has no folder, so nothing is selected and the position is -1.
  QTest::newRow("current not found") << QList<int>{5, 6} << 4 << QStringList{fs2002, fs2004, other} << -1;
  // Row 0 is listed as well, so the entries follow the found rows of the table, whatever they are.
  QTest::newRow("found rows outside the supported ones")
      << QList<int>{0, 5} << 5 << QStringList{"Flight Simulator 95", fs2002, other} << 1;
}

void SelectSimDialogTest::listsFoundRowsAndSelectsTheCurrent() {
  QFETCH(QList<int>, found);
  QFETCH(int, current);
  QFETCH(QStringList, items);
  QFETCH(int, selPos);
  wexo::SimTable table;
  wexo::InitSimTable(table);
  // Every row gets the same folder: the expected entries hold only simulator names.
  for (int row : found) table[row].path = "C:\\Sim";
  CSelectSimDlg dlg(nullptr, table);
  // The row is set before OnInitDialog, which selects the entry matching it.
  dlg.m_selRow = current;
  QVERIFY(dlg.OnInitDialog());
  QCOMPARE(Items(dlg), items);
  QCOMPARE(dlg.m_selPos, selPos);
  QCOMPARE(dlg.m_simCombo->currentIndex(), selPos);
}

void SelectSimDialogTest::okGivesTheRowOfTheSelectedEntry() {
  wexo::SimTable table;
  MakeTable(table, {4, 5, 6});
  CSelectSimDlg dlg(nullptr, table);
  dlg.m_selRow = 5;
  dlg.OnInitDialog();
  // Index 2 of the entries for rows 4, 5 and 6 is row 6, which OnOK writes back to m_selRow.
  dlg.m_simCombo->setCurrentIndex(2);
  dlg.OnOK();
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(dlg.m_selRow, 6);

  // The current row again gives that row.
  CSelectSimDlg again(nullptr, table);
  again.m_selRow = 4;
  again.OnInitDialog();
  again.OnOK();
  QCOMPARE(again.m_selRow, 4);

  // No entry selected: no row.
  CSelectSimDlg none(nullptr, table);
  // Row 2 has no folder, so no entry is selected and OnOK gives -1 in place of the stored row.
  none.m_selRow = 2;
  none.OnInitDialog();
  none.OnOK();
  QCOMPARE(none.m_selRow, -1);
}

void SelectSimDialogTest::typedTextGivesNoRow() {
  wexo::SimTable table;
  MakeTable(table, {4, 5});
  CSelectSimDlg dlg(nullptr, table);
  dlg.m_selRow = 5;
  dlg.OnInitDialog();
  QVERIFY(dlg.m_simCombo->isEditable());
  // The combo is editable, but text that matches no entry is not taken as a simulator.
  dlg.m_simCombo->lineEdit()->setText("Flight Simulator 2010");
  dlg.OnOK();
  QCOMPARE(dlg.m_selRow, -1);
}

void SelectSimDialogTest::withoutTableOnlyAnotherPrefixIsOffered() {
  // A null table gives only the entry for another prefix, with none selected; OK then gives -1,
  // because that entry is not a row of the table.
  CSelectSimDlg dlg(nullptr, nullptr);
  dlg.m_selRow = 5;
  QVERIFY(dlg.OnInitDialog());
  QCOMPARE(Items(dlg), QStringList{QString::fromUtf8("Other Wine prefix\u2026")});
  QCOMPARE(dlg.m_simCombo->currentIndex(), -1);
  dlg.OnOK();
  QCOMPARE(dlg.m_selRow, -1);
}

void SelectSimDialogTest::cancelLeavesTheRow() {
  wexo::SimTable table;
  MakeTable(table, {4, 5});
  CSelectSimDlg dlg(nullptr, table);
  dlg.m_selRow = 5;
  // A zero-delay timer runs once exec has started its event loop: it changes the selection and
  // then presses Cancel.
  QTimer::singleShot(0, &dlg, [&dlg] {
    dlg.m_simCombo->setCurrentIndex(0);
    dlg.findChild<QPushButton*>("m_cancelButton")->click();
  });
  QCOMPARE(dlg.exec(), int(QDialog::Rejected));
  // The selection was changed to row 4, yet the stored row stays 5, since only OK writes m_selRow.
  QCOMPARE(dlg.m_selRow, 5);
}

void SelectSimDialogTest::templateTextsAndButtons() {
  CSelectSimDlg dlg(nullptr, nullptr);
  QCOMPARE(dlg.windowTitle(), QString("Select Flight Simulator"));
  auto* ok = dlg.findChild<QPushButton*>("m_okButton");
  auto* cancel = dlg.findChild<QPushButton*>("m_cancelButton");
  QVERIFY(ok && cancel);
  QCOMPARE(ok->text(), QString("&Ok"));
  QVERIFY(ok->isDefault());
  QCOMPARE(cancel->text(), QString("&Cancel"));
  // The combo and buttons carry fixed numeric ids in a "controlId" property, and these values are
  // pinned here.
  QCOMPARE(dlg.m_simCombo->property("controlId").toInt(), 1016);
  QCOMPARE(ok->property("controlId").toInt(), 1);
  QCOMPARE(cancel->property("controlId").toInt(), 2);
  // The list sits above the buttons, the buttons side by side.
  QVERIFY(dlg.m_simCombo->geometry().bottom() < ok->geometry().top());
  QCOMPARE(ok->geometry().top(), cancel->geometry().top());
  QVERIFY(ok->geometry().right() < cancel->geometry().left());
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  dlg.m_selRow = -1;
  // The grab of the shown dialog must save as an image in the screenshot folder, or the case
  // fails.
  QVERIFY(dlg.grab().save(wexo::uitest::ScreenshotDir() + "/select_sim_dialog.png"));
}

QTEST_MAIN(SelectSimDialogTest)
#include "select_sim_dialog_test.moc"
