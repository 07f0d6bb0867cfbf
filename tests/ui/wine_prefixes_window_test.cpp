// The window across Wine prefixes: the simulator dialog offers the
// simulators of every prefix found in the home folder, a choice in another
// prefix reloads the window on it and is where the next window starts, and
// "Other Wine prefix…" takes only a folder holding system.reg.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>
#include <cstdlib>

#include "app/CAirportSearchDlg.h"
#include "app/XAirportListCtrl.h"
#include "app/dialogs/CSelectSimDlg.h"
#include "app/prefix_choices.h"
#include "controls/XFlatComboBox.h"
#include "ui/support/modal_helpers.h"
#include "ui/support/search_window_controls.h"
#include "ui/support/sim_fixture.h"

using wexo::uitest::Cfs2;
using wexo::uitest::ErrorBoxRecorder;
using wexo::uitest::Fs2002;
using wexo::uitest::Fs2004;
using wexo::uitest::ScopedSettings;
using wexo::uitest::SimPrefix;
using namespace wexo::uitest::search_window;

namespace {

// Written with the single ellipsis character, so a lookup by text with three dots would not find
// it.
const QString kOther = QString::fromUtf8("Other Wine prefix\u2026");

// Copies the item texts in index order, so a test compares the whole offered list, order included,
// in one QCOMPARE.
QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// Reads each row's display text in model order, so a comparison also checks how the list is
// sorted.
QStringList Column(const CAirportSearchDlg& dlg, int column) {
  QStringList cells;
  const QAbstractItemModel* model = ResultList(dlg)->model();
  for (int row = 0; row < model->rowCount(); ++row) cells << model->index(row, column).data().toString();
  return cells;
}

// $WINEPREFIX unset for the life of the object, as on a desktop where the
// game managers keep the prefixes.
class NoWinePrefixVariable {
 public:
  // The old value is saved before the variable is unset, so the destructor can put it back.
  NoWinePrefixVariable() {
    if (const char* old = std::getenv("WINEPREFIX")) m_old = old;
    ::unsetenv("WINEPREFIX");
  }
  // Sets the variable again only when a value was saved.
  ~NoWinePrefixVariable() {
    if (m_old) ::setenv("WINEPREFIX", m_old->c_str(), 1);
  }

 private:
  std::optional<std::string> m_old;
};

// Stores a prefix and row under the keys StartPrefix is expected to read. sync makes them visible
// to a QSettings opened later.
void Remember(const std::string& prefix, int row) {
  QSettings settings("quorvent", "wexo_airports");
  settings.setValue("DefaultPrefix", QString::fromStdString(prefix));
  settings.setValue("DefaultSim", row);
  settings.sync();
}

}  // namespace

// init and cleanup run around each test function, so every test gets a fresh ScopedSettings with
// an empty store and scratch home.
class WinePrefixesWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { m_settings = std::make_unique<ScopedSettings>(); }
  void cleanup() { m_settings.reset(); }

  void dialogOffersEveryPrefixAndTheChoiceIsKeptAcrossARestart();
  void startPrefix_data();
  void startPrefix();
  void otherPrefixTakesOnlyAPrefixWithASimulator_data();
  void otherPrefixTakesOnlyAPrefixWithASimulator();
  void otherPrefixReloadsTheWindow();
  void cannotLocateNamesEveryPrefixLookedAt();
  void screenshot();

 private:
  // Prefixes under Games in the scratch home are the ones discovery labels "Lutris: <name>", as
  // the captions checked below show.
  std::string Games(const std::string& name) const { return m_settings->Home() + "/Games/" + name; }
  std::unique_ptr<ScopedSettings> m_settings;
};

void WinePrefixesWindowTest::dialogOffersEveryPrefixAndTheChoiceIsKeptAcrossARestart() {
  // With the variable unset, the window can only start in a discovered prefix.
  NoWinePrefixVariable unset;
  // Two Lutris prefixes; Alpha comes first, so the window starts there.
  SimPrefix alpha({Fs2002()}, Games("Alpha"));
  SimPrefix bravo({Cfs2(), Fs2004()}, Games("Bravo"));
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  QCOMPARE(dlg->prefix().Root(), alpha.path());
  QCOMPARE(dlg->simIndex(), 5);
  // When more than one prefix holds simulators, the caption adds the prefix label after an em
  // dash. Compare otherPrefixReloadsTheWindow, where a single prefix gives just "FS22".
  QCOMPARE(SimButton(*dlg)->text(), QString::fromUtf8("FS22 \u2014 Lutris: Alpha"));
  QCOMPARE(SimButton(*dlg)->accessibleName(),
           QString::fromUtf8("Simulator: Flight Simulator 2002 \u2014 Lutris: Alpha"));
  // The button must be wide enough to show its whole caption.
  QVERIFY(SimButton(*dlg)->width() >= SimButton(*dlg)->fontMetrics().horizontalAdvance(SimButton(*dlg)->text()));

  // Chosen by keyboard alone: the list has the focus, one step down, Enter.
  QStringList offered;
  // Starts at -2, so if the callback never runs the check against 0 fails instead of passing by
  // chance.
  int current = -2;
  bool listFocused = false;
  bool closedByEnter = false;
  // The callback answers the dialog that the SimButton click opens. It only records what it sees,
  // because a QCOMPARE inside a lambda would return from the lambda alone; the checks run after
  // the click returns.
  const auto answer = WHEN_SHOWN(CSelectSimDlg, [&](CSelectSimDlg* sel) {
    offered = Items(sel->m_simCombo);
    current = sel->m_simCombo->currentIndex();
    // The dialog opens with the focus in the list (once the window system
    // has made it the active window).
    listFocused = QTest::qWaitFor(
        [sel] {
          const QWidget* focused = sel->focusWidget();
          return focused && (focused == sel->m_simCombo || focused == sel->m_simCombo->lineEdit());
        },
        10000);
    // Down moves from index 0 (Alpha's 2002) to index 1, Bravo's Combat Flight Simulator 2.
    QTest::keyClick(sel->m_simCombo, Qt::Key_Down);
    QTest::keyClick(sel->m_simCombo, Qt::Key_Return);
    closedByEnter = !sel->isVisible();
    // Rejecting a dialog that Enter left open ends its modal loop; closedByEnter then fails the
    // test.
    if (!closedByEnter) sel->reject();
  });
  // The spy is attached before the click so it counts the fill caused by the reload.
  QSignalSpy searches(dlg.get(), &CAirportSearchDlg::airportListFilled);
  SimButton(*dlg)->click();
  QCOMPARE(offered, QStringList({QString::fromUtf8("Flight Simulator 2002 \u2014 Lutris: Alpha"),
                                 QString::fromUtf8("Combat Flight Simulator Version 2 \u2014 Lutris: Bravo"),
                                 QString::fromUtf8("Flight Simulator 2004 \u2014 Lutris: Bravo"), kOther}));
  QCOMPARE(current, 0);
  QVERIFY(listFocused);
  QVERIFY(closedByEnter);
  QCOMPARE(searches.count(), 1);
  QCOMPARE(dlg->prefix().Root(), bravo.path());
  QCOMPARE(dlg->simIndex(), 4);
  QCOMPARE(SimButton(*dlg)->text(), QString::fromUtf8("CFS2 \u2014 Lutris: Bravo"));
  // Bravo's Pacific world: its two airports, in name order.
  QCOMPARE(Column(*dlg, 0), QStringList({"Bankstown", "Sydney Kingsford Smith"}));
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(2 airports found)"));
  // The window is accepted before it is destroyed; the second start below then expects Bravo and
  // row 4.
  dlg->findChild<QPushButton*>("m_okButton")->click();
  QCOMPARE(dlg->result(), int(QDialog::Accepted));
  dlg.reset();

  // The next window, started as the program starts it, opens the same
  // prefix and simulator, not the first prefix found.
  auto again = wexo::uitest::StartMainWindow();
  QVERIFY(again);
  QCOMPARE(again->prefix().Root(), bravo.path());
  QCOMPARE(again->simIndex(), 4);
  QCOMPARE(FoundLabel(*again)->text(), QString("(2 airports found)"));
}

void WinePrefixesWindowTest::startPrefix_data() {
  QTest::addColumn<QString>("remembered");  // a folder under Games, "" for none
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("winePrefix");  // $WINEPREFIX under Games, "" for unset
  QTest::addColumn<QString>("expected");    // under Games; "~/.wine" for the default
  // With remembered empty, Remember is skipped and row is unused; -100 matches ScopedSettings's
  // value for nothing stored.
  QTest::newRow("nothing remembered: the first found") << "" << -100 << ""
                                                       << "Alpha";
  QTest::newRow("remembered with its simulator") << "Bravo" << 4 << ""
                                                 << "Bravo";
  QTest::newRow("remembered, another row of it") << "Bravo" << 5 << ""
                                                 << "Bravo";
  QTest::newRow("remembered holds 2004 only now") << "Charlie" << 6 << ""
                                                  << "Alpha";
  // No prefix named "Gone" is ever created, so the remembered folder does not exist.
  QTest::newRow("remembered folder gone") << "Gone" << 5 << ""
                                          << "Alpha";
  // $WINEPREFIX naming Charlie wins over the remembered Bravo.
  QTest::newRow("WINEPREFIX comes first") << "Bravo" << 4 << "Charlie"
                                          << "Charlie";
}

void WinePrefixesWindowTest::startPrefix() {
  QFETCH(QString, remembered);
  QFETCH(int, row);
  QFETCH(QString, winePrefix);
  QFETCH(QString, expected);
  NoWinePrefixVariable unset;
  SimPrefix alpha({Fs2002()}, Games("Alpha"));
  SimPrefix bravo({Cfs2()}, Games("Bravo"));
  SimPrefix charlie({Fs2004()}, Games("Charlie"));
  if (!remembered.isEmpty()) Remember(Games(remembered.toStdString()), row);
  // setenv runs after NoWinePrefixVariable has unset the variable, so each row starts with it
  // unset.
  if (!winePrefix.isEmpty()) ::setenv("WINEPREFIX", Games(winePrefix.toStdString()).c_str(), 1);
  QCOMPARE(QString::fromStdString(wexo::ui::StartPrefix().Root()),
           QString::fromStdString(Games(expected.toStdString())));
  // --prefix beats everything.
  const wexo::WinePrefix named(Games("Charlie"));
  // In every data row, an explicitly passed prefix wins over both the variable and the remembered
  // folder.
  QCOMPARE(wexo::ui::StartPrefix(&named).Root(), Games("Charlie"));
}

void WinePrefixesWindowTest::otherPrefixTakesOnlyAPrefixWithASimulator_data() {
  QTest::addColumn<QString>("folder");  // under the home folder; "" for none chosen
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("box");  // the message shown, %1 the folder
  // An empty folder means the chooser returns an empty path, as a cancelled folder dialog would;
  // no box is expected.
  QTest::newRow("none chosen") << "" << false << 5 << "";
  QTest::newRow("no system.reg") << "Documents" << false << 5
                                 << "%1 is not a Wine prefix: it holds no system.reg.\n\n"
                                    "Choose the folder that holds system.reg and drive_c.";
  QTest::newRow("a prefix without simulators")
      << "Empty" << false << 5
      << "No Combat Flight Simulator 2, Flight Simulator 2002 or Flight Simulator 2004 was found in the Wine "
         "prefix %1.";
  // The row in use when the other prefix has it, else the start choice.
  QTest::newRow("a prefix with the row in use") << "Sims" << true << 5 << "";
  // Nine holds only 2004, so row 5 cannot carry over and the row becomes 6. Sims holds 2002, so
  // row 5 is kept.
  QTest::newRow("a prefix with 2004 alone") << "Nine" << true << 6 << "";
}

void WinePrefixesWindowTest::otherPrefixTakesOnlyAPrefixWithASimulator() {
  QFETCH(QString, folder);
  QFETCH(bool, accepted);
  QFETCH(int, row);
  QFETCH(QString, box);
  const std::string home = m_settings->Home();
  // Documents has drive_c but no system.reg, which triggers the "not a Wine prefix" box. Empty is
  // a prefix written with no registry keys.
  QDir().mkpath(QString::fromStdString(home + "/Documents/drive_c"));
  SimPrefix empty({}, home + "/Empty");
  SimPrefix sims({Cfs2(), Fs2002()}, home + "/Sims");
  SimPrefix nine({Fs2004()}, home + "/Nine");
  const std::string chosen = folder.isEmpty() ? std::string() : home + "/" + folder.toStdString();

  // Only row 5 is given a path, with m_selRow 5, so 2002 is the row in use when Other is chosen.
  wexo::SimTable table;
  wexo::InitSimTable(table);
  table[5].path = "C:\\FS2002";
  CSelectSimDlg dlg(nullptr, table);
  dlg.m_selRow = 5;
  int asked = 0;
  // Replaces the folder dialog. It counts the calls and answers only when dlg is the owner; any
  // other owner gets an empty path, as a cancel would.
  dlg.m_chooseFolder = [&](QWidget* owner) {
    ++asked;
    return owner == &dlg ? QString::fromStdString(chosen) : QString();
  };
  dlg.OnInitDialog();
  dlg.m_simCombo->setCurrentIndex(dlg.m_simCombo->findText(kOther));
  ErrorBoxRecorder boxes;
  dlg.OnOK();
  // Choosing Other and pressing OK asks for a folder exactly once, whatever the outcome.
  QCOMPARE(asked, 1);
  QCOMPARE(dlg.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
  QCOMPARE(dlg.m_selRow, row);
  // A rejected folder leaves m_selPrefix with an empty root.
  QCOMPARE(dlg.m_selPrefix.Root(), accepted ? chosen : std::string());
  if (box.isEmpty()) {
    QCOMPARE(boxes.boxes().size(), size_t(0));
  } else {
    QCOMPARE(boxes.boxes().size(), size_t(1));
    // The expected text has %1 replaced by the chosen folder's full path.
    QCOMPARE(boxes.boxes()[0].shown, box.arg(QString::fromStdString(chosen)));
  }
}

void WinePrefixesWindowTest::otherPrefixReloadsTheWindow() {
  NoWinePrefixVariable unset;
  SimPrefix alpha({Fs2002()}, Games("Alpha"));
  // Outside every place discovery looks in.
  SimPrefix delta({Cfs2()}, m_settings->Home() + "/old/delta");
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  // One prefix holds simulators: the caption names no prefix.
  QCOMPARE(SimButton(*dlg)->text(), QString("FS22"));
  // The callback swaps the chooser for one returning delta's path, selects Other at index 1 and
  // clicks OK.
  const auto answer = WHEN_SHOWN(CSelectSimDlg, [&](CSelectSimDlg* sel) {
    QCOMPARE(Items(sel->m_simCombo), QStringList({"Flight Simulator 2002", kOther}));
    sel->m_chooseFolder = [&](QWidget*) { return QString::fromStdString(delta.path()); };
    sel->m_simCombo->setCurrentIndex(1);
    sel->findChild<QPushButton*>("m_okButton")->click();
  });
  SimButton(*dlg)->click();
  QCOMPARE(dlg->prefix().Root(), delta.path());
  QCOMPARE(dlg->simIndex(), 4);
  // delta has no discovery label, so the caption names it by its path relative to home.
  QCOMPARE(SimButton(*dlg)->text(), QString::fromUtf8("CFS2 \u2014 ~/old/delta"));
  QCOMPARE(Column(*dlg, 0), QStringList({"Bankstown", "Sydney Kingsford Smith"}));

  // The next time the dialog lists it after the prefixes found.
  const auto again = WHEN_SHOWN(CSelectSimDlg, [&](CSelectSimDlg* sel) {
    // The chosen prefix is now listed after Alpha and before Other, with the current row on it.
    // Cancelling keeps it as the window's prefix.
    QCOMPARE(Items(sel->m_simCombo),
             QStringList({QString::fromUtf8("Flight Simulator 2002 \u2014 Lutris: Alpha"),
                          QString::fromUtf8("Combat Flight Simulator Version 2 \u2014 ~/old/delta"), kOther}));
    QCOMPARE(sel->m_simCombo->currentIndex(), 1);
    sel->findChild<QPushButton*>("m_cancelButton")->click();
  });
  SimButton(*dlg)->click();
  QCOMPARE(dlg->prefix().Root(), delta.path());
}

void WinePrefixesWindowTest::cannotLocateNamesEveryPrefixLookedAt() {
  // With $WINEPREFIX naming a prefix that has no simulator, start-up fails and shows a single box
  // listing the other prefixes it found. Bravo, which has none, shows only its label.
  SimPrefix named({});  // $WINEPREFIX, without a simulator
  SimPrefix alpha({Fs2004()}, Games("Alpha"));
  SimPrefix bravo({}, Games("Bravo"));
  ErrorBoxRecorder boxes;
  CAirportSearchDlg dlg;
  QCOMPARE(dlg.DoModal(), CAirportSearchDlg::kNoSimulatorResult);
  QCOMPARE(boxes.boxes().size(), size_t(1));
  const std::string& text = boxes.boxes()[0].text;
  const std::string expected = "The simulators were searched for in the Wine prefix " + named.path() +
                               ". Other Wine prefixes found:\r\n" + alpha.path() +
                               " (Lutris: Alpha): Flight Simulator 2004\r\n" + bravo.path() +
                               " (Lutris: Bravo)\r\n"
                               "\r\nTo use another prefix, start Wexo Airports on its folder, for example:\r\n"
                               "wexo_airports --prefix $HOME/.wine-fs2002\r\n"
                               "WINEPREFIX=$HOME/.wine-fs2002 wexo_airports\r\n";
  // Only the end of the message is compared, using "\r\n" line ends. The text must be longer than
  // the expected part, and QVERIFY2 prints the whole text on failure.
  QVERIFY2(text.size() > expected.size() && text.compare(text.size() - expected.size(), expected.size(), expected) == 0,
           text.c_str());
}

void WinePrefixesWindowTest::screenshot() {
  NoWinePrefixVariable unset;
  SimPrefix alpha({Fs2002()}, Games("FS2002"));
  // The second prefix lives under a bottles folder in the scratch home, so the dialog lists
  // entries from two kinds of location.
  SimPrefix bravo({Cfs2(), Fs2004()}, m_settings->Home() + "/.local/share/bottles/bottles/Combat Flight Sims");
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  QVERIFY(dlg->grab().save(wexo::uitest::ScreenshotDir() + "/main_window_two_prefixes.png"));
  const auto answer = WHEN_SHOWN(CSelectSimDlg, [&](CSelectSimDlg* sel) {
    QVERIFY(QTest::qWaitForWindowExposed(sel));
    // Every entry shows whole.
    const QFontMetrics fm(sel->m_simCombo->font());
    // Every item must measure narrower than the combo, so no entry is cut off in the saved
    // picture.
    for (const QString& item : Items(sel->m_simCombo)) QVERIFY(fm.horizontalAdvance(item) < sel->m_simCombo->width());
    QVERIFY(sel->grab().save(wexo::uitest::ScreenshotDir() + "/select_sim_two_prefixes.png"));
    sel->findChild<QPushButton*>("m_cancelButton")->click();
  });
  SimButton(*dlg)->click();
}

QTEST_MAIN(WinePrefixesWindowTest)
#include "wine_prefixes_window_test.moc"
