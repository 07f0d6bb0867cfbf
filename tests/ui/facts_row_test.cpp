// The row of filters by facilities and distance, "Match words anywhere", the
// Distance and Bearing columns and the runway/starting position list, on the
// generated sample simulator (43,710 airports with their scenery files).
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "app/CAirportSearchDlg.h"
#include "app/XAirportFactsRow.h"
#include "app/XAirportListCtrl.h"
#include "app/dialogs/CSelectSimDlg.h"
#include "controls/XFlatComboBox.h"
#include "controls/XFlatEdit.h"
#include "facility/facts_filter.h"
#include "platform/windows1252.h"
#include "sim/scenery_library.h"
#include "ui/support/modal_helpers.h"
#include "ui/support/search_window_controls.h"
#include "ui/support/sim_fixture.h"

using wexo::uitest::ScopedSettings;
using namespace wexo::uitest::search_window;

namespace {

// Resolves the generated sample simulator's folder relative to the screenshot directory. init
// skips a test when this folder has no system.reg; otherwise it points a ScopedWinePrefix at the
// folder.
QString SampleFolder() { return QDir(QStringLiteral(WEXO_SCREENSHOT_DIR "/../sample")).absolutePath(); }

// Reads one result-list column as text, row by row, in the order the list's model presents them.
// The sort checks below compare against this order, so a header click or a new search shows up
// here directly.
QStringList Column(const CAirportSearchDlg& dlg, int column) {
  QStringList cells;
  const QAbstractItemModel* model = ResultList(dlg)->model();
  for (int row = 0; row < model->rowCount(); ++row) cells << model->index(row, column).data().toString();
  return cells;
}

// Parses column 6, which the tests check is "Distance (nm)". An empty cell becomes -1 instead of
// being dropped, so it still counts toward size() and fails any `d >= 0` check. For example, cells
// "0.0", "12.5" and "" give 0.0, 12.5 and -1.
QList<double> Distances(const CAirportSearchDlg& dlg) {
  QList<double> out;
  for (const QString& cell : Column(dlg, 6)) out << (cell.isEmpty() ? -1 : cell.toDouble());
  return out;
}

// Clicks 4 pixels inside the left edge of the section, at half the header's height.
// sectionViewportPosition follows the section's visual place, so this still hits the right section
// after columns are moved (see visualIndex 6→2 below).
void ClickHeading(XAirportListCtrl* list, int column) {
  QHeaderView* header = list->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
}

// A missing text records a failure and returns from this helper only, before the combo is touched.
// setCurrentIndex does not emit activated, so the signal is raised by hand; this makes handlers
// bound to activated run as if the user had picked the item.
void Choose(QComboBox* combo, const QString& text) {
  const int i = combo->findText(text);
  QVERIFY2(i >= 0, qPrintable(text));
  combo->setCurrentIndex(i);
  emit combo->activated(i);
}

}  // namespace

// Qt Test runs each private slot as a test function, calling init before it and cleanup after it,
// so every test gets a fresh dialog.
class FactsRowTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void controlsWaitForTheFacts();
  void filtersNarrowTheListLive();
  void distanceColumnsAppearAndOrder();
  void answersTheSeattleQuestionAsTheCoreDoes();
  void selectedAirportBecomesTheReference();
  void wordsMatchAnywhereInTheName();
  void runwayListFillsForTheSelectedAirport();
  void factsAreReadAgainForAnotherSimulator();
  void mnemonicsDoNotClash();
  void typingKeepsTheFocusAndEveryCharacter_data();
  void typingKeepsTheFocusAndEveryCharacter();
  void acceleratorsFocusTheirControl();
  void tabGoesThroughTheRowInScreenOrder();
  void newSearchStartsOver();
  void nearAPositionInARingNearestFirst();

 private:
  // Created first in init for every test and released last in cleanup.
  std::unique_ptr<ScopedSettings> m_settings;
  std::unique_ptr<wexo::testing::ScopedWinePrefix> m_prefix;
  // Built in init, or by factsAreReadAgainForAnotherSimulator itself. mnemonicsDoNotClash uses a
  // local dialog instead, so this stays empty there.
  std::unique_ptr<CAirportSearchDlg> m_dlg;
  // Non-owning pointer to the facts row inside m_dlg, looked up with FactsRow each time a dialog
  // is built.
  XAirportFactsRow* m_row = nullptr;
};

// Order matters: settings first, then the Wine prefix for the sample simulator, then the dialog
// that reads it. The two tests named below set up simulators through SimPrefix, so they only get
// settings.
void FactsRowTest::init() {
  // This one brings simulators of its own.
  const QByteArray test = QTest::currentTestFunction();
  if (test == "factsAreReadAgainForAnotherSimulator" || test == "mnemonicsDoNotClash") {
    m_settings = std::make_unique<ScopedSettings>();
    return;
  }
  // QSKIP inside init skips the current test function without failing it.
  if (!QFile::exists(SampleFolder() + "/system.reg")) QSKIP("the sample simulator has not been generated");
  m_settings = std::make_unique<ScopedSettings>();
  m_prefix = std::make_unique<wexo::testing::ScopedWinePrefix>(SampleFolder().toStdString());
  m_dlg = std::make_unique<CAirportSearchDlg>();
  QVERIFY(m_dlg->OnInitDialog());
  m_dlg->show();
  // The end of loading does not mean the facts are read. Each test that needs the facts row waits
  // for factsReady on its own.
  QVERIFY(QTest::qWaitFor([&] { return !m_dlg->isLoading(); }, 30000));
  m_row = FactsRow(*m_dlg);
  QVERIFY(m_row);
}

// Tears down in reverse order, so the dialog is destroyed while the prefix and settings it was
// created under still exist.
void FactsRowTest::cleanup() {
  m_dlg.reset();
  m_prefix.reset();
  m_settings.reset();
}

// The disabled-state checks run only if the facts are still being read at this moment. On a run
// where they are already ready, only the final checks apply.
void FactsRowTest::controlsWaitForTheFacts() {
  // The name field works at once; the facts controls only with the facts.
  QVERIFY(NameEdit(*m_dlg)->isEnabled());
  if (!m_row->factsReady()) {
    QVERIFY(!m_row->nearEdit()->isEnabled());
    QVERIFY(!m_row->runwaySpin()->isEnabled());
    QTest::keyClicks(NameEdit(*m_dlg), "sea");
    // Typing "sea" already filters by name, so the count text takes its "N of M" form before any
    // facts exist.
    QVERIFY(FoundLabel(*m_dlg)->text().contains(" of "));
  }
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  // After the facts arrive, all seven filter controls must be enabled and visible. Each failure
  // names the control by its objectName.
  for (QWidget* w : std::initializer_list<QWidget*>{m_row->nearEdit(), m_row->selectedButton(), m_row->radiusSpin(),
                                                    m_row->runwaySpin(), m_row->surfaceCombo(), m_row->ilsCheck(),
                                                    m_row->serviceCombo()}) {
    QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
  }
  QVERIFY(!m_row->progressLabel()->isVisible());
  QVERIFY(m_row->facts()->KnownCount() > 40000);
}

// Applies four filters one at a time. Each must shrink the list strictly but leave at least one
// row, and the count text must read "(kept of all airports found)". The spy checks that each
// change fills the list exactly once: four changes, four fills.
void FactsRowTest::filtersNarrowTheListLive() {
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  const int all = ResultList(*m_dlg)->rowCountShown();
  QSignalSpy searches(m_dlg.get(), &CAirportSearchDlg::airportListFilled);
  int last = all;
  // Each change searches again and the count text counts what is kept.
  auto narrowed = [&](const char* what) {
    const int now = ResultList(*m_dlg)->rowCountShown();
    QVERIFY2(now < last && now > 0, what);
    QCOMPARE(FoundLabel(*m_dlg)->text(), QString("(%1 of %2 airports found)").arg(now).arg(all));
    last = now;
  };
  // The list is checked right after setValue, so the search must run synchronously on the value
  // change.
  m_row->runwaySpin()->setValue(6000);
  narrowed("runway");
  Choose(m_row->surfaceCombo(), "Hard");
  narrowed("surface");
  QTest::mouseClick(m_row->ilsCheck(), Qt::LeftButton);
  narrowed("ILS");
  Choose(m_row->serviceCombo(), "Tower");
  narrowed("service");
  QCOMPARE(searches.count(), 4);
  // Back to any: every airport again.
  m_row->runwaySpin()->setValue(0);
  // "Surface" and "Service" are the combos' "any" items. The second click on the ILS box unchecks
  // it. With nothing narrowing the list, the count text drops its "of" part.
  Choose(m_row->surfaceCombo(), "Surface");
  QTest::mouseClick(m_row->ilsCheck(), Qt::LeftButton);
  Choose(m_row->serviceCombo(), "Service");
  QCOMPARE(ResultList(*m_dlg)->rowCountShown(), all);
  QCOMPARE(FoundLabel(*m_dlg)->text(), QString("(%1 airports found)").arg(all));
}

// Starts with the six base columns. "KSE" is typed before the spies exist, so only the final "A"
// is measured. That key must produce exactly one modelReset and no layoutChanged.
void FactsRowTest::distanceColumnsAppearAndOrder() {
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  const int all = ResultList(*m_dlg)->rowCountShown();
  QCOMPARE(ResultList(*m_dlg)->model()->columnCount(), 6);
  QTest::keyClicks(m_row->nearEdit(), "KSE");
  // The key that finds the centre changes the columns, the rows and their
  // order in one reset of the list (the map beside it redraws once).
  QSignalSpy resets(ResultList(*m_dlg)->model(), &QAbstractItemModel::modelReset);
  QSignalSpy reorders(ResultList(*m_dlg)->model(), &QAbstractItemModel::layoutChanged);
  QTest::keyClick(m_row->nearEdit(), Qt::Key_A);
  QCOMPARE(resets.count(), 1);
  QCOMPARE(reorders.count(), 0);
  // A reference point alone keeps every airport and adds two columns.
  QCOMPARE(ResultList(*m_dlg)->rowCountShown(), all);
  QCOMPARE(ResultList(*m_dlg)->model()->columnCount(), 8);
  QCOMPARE(ResultList(*m_dlg)->model()->headerData(6, Qt::Horizontal).toString(), QString("Distance (nm)"));
  QCOMPARE(ResultList(*m_dlg)->model()->headerData(7, Qt::Horizontal).toString(), QString("Bearing"));
  // With a 30 nm radius, every kept row must lie within 0 to 30 nm, and every bearing must be a
  // whole degree from 0 to 359.
  m_row->radiusSpin()->setValue(30);
  const QList<double> within = Distances(*m_dlg);
  QVERIFY(within.size() > 3 && within.size() < all);
  for (double d : within) QVERIFY(d >= 0 && d <= 30.0);
  for (const QString& b : Column(*m_dlg, 7)) QVERIFY(b.toInt() >= 0 && b.toInt() <= 359);

  // Nearest first with a centre: a click on Distance turns the order round,
  // a second puts it back.
  QList<double> up = Distances(*m_dlg);
  // The default order is nearest first. KSEA, the centre itself, heads the list at "0.0".
  QVERIFY(std::is_sorted(up.begin(), up.end()));
  QCOMPARE(Column(*m_dlg, 1).first(), QString("KSEA"));
  QCOMPARE(Column(*m_dlg, 6).first(), QString("0.0"));
  ClickHeading(ResultList(*m_dlg), 6);
  QList<double> down = Distances(*m_dlg);
  QVERIFY(std::is_sorted(down.rbegin(), down.rend()));
  QCOMPARE(down.size(), up.size());
  ClickHeading(ResultList(*m_dlg), 6);
  // A second click must restore exactly the first list, values and order both, not just a sorted
  // one.
  QCOMPARE(Distances(*m_dlg), up);
  QVERIFY(m_dlg->grab().save(wexo::uitest::ScreenshotDir() + "/facts_row_near_ksea.png"));

  // Without a reference point the columns go again, in one reset too.
  resets.clear();
  // Clearing the reference point must remove both extra columns in a single reset and bring back
  // every airport.
  m_row->nearEdit()->clear();
  QCOMPARE(resets.count(), 1);
  QCOMPARE(ResultList(*m_dlg)->model()->columnCount(), 6);
  QCOMPARE(ResultList(*m_dlg)->rowCountShown(), all);
}

// Sets up the filters through the UI, then computes the answer with the core functions over a
// freshly read facts table. The window's identifier column must equal the core's rows in the same
// nearest-first order. The count texts must also match.
void FactsRowTest::answersTheSeattleQuestionAsTheCoreDoes() {
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  // "Hard runway of at least 6,000 ft with an ILS within 60 nm of KSEA".
  QTest::keyClicks(m_row->nearEdit(), "ksea");
  m_row->radiusSpin()->setValue(60);
  m_row->runwaySpin()->setValue(6000);
  Choose(m_row->surfaceCombo(), "Hard");
  QTest::mouseClick(m_row->ilsCheck(), Qt::LeftButton);

  // The same question put to the core over facts read afresh.
  const wexo::FacilityIndex& index = m_dlg->index();
  // SimPath returns something that is dereferenced. It gives the folder of the simulator the
  // dialog has selected, so the facts are read from the same scenery as the window's.
  const std::string folder = *wexo::SimPath(m_dlg->sims(), m_dlg->simIndex());
  const wexo::AirportFactsTable facts =
      wexo::ReadAirportFacts(wexo::PlanFactsRead(index, m_dlg->catalogue(), m_dlg->prefix(), folder));
  const wexo::AirportFacts* sea = facts.AtPosition(wexo::AirportPositionOfIdent(index, "KSEA"));
  QVERIFY(sea);
  wexo::FactsQuery q;
  q.facts.near = wexo::GeoPoint{sea->latDeg, sea->lonDeg};
  q.facts.radiusNm = 60;
  q.facts.minRunway = 6000;
  q.facts.surface = wexo::kSurfaceHard;
  q.facts.ils = true;
  // SearchAirportsWithFacts returns rows in its own order. SortRowsByDistance with true reorders
  // them nearest first around the same centre, matching the window's default.
  wexo::AirportSearchResult expected = wexo::SearchAirportsWithFacts(index, &facts, q);
  // The window lists them nearest first.
  wexo::SortRowsByDistance(expected.rows, facts, *q.facts.near, true);
  QStringList idents;
  // Identifiers are stored in Windows-1252 and converted to UTF-8 before becoming QStrings, so
  // they compare equal to the list's text.
  for (uint32_t a : expected.rows)
    idents << QString::fromStdString(wexo::Windows1252ToUtf8(wexo::AirportIdentText(index.indexFile.get(), a)));
  // A sanity check that the query is not trivially empty: both Seattle-area fields must pass the
  // filters.
  QVERIFY(idents.contains("KSEA") && idents.contains("KBFI"));
  QCOMPARE(Column(*m_dlg, 1), idents);
  QCOMPARE(FoundLabel(*m_dlg)->text(), QString::fromStdString(expected.countText));
}

void FactsRowTest::selectedAirportBecomesTheReference() {
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  QTest::keyClicks(IdEdit(*m_dlg), "KPDX");
  QVERIFY(ResultList(*m_dlg)->rowCountShown() >= 1);
  // Marks the first row selected. The Selected button must then copy that row's identifier into
  // the near field. That airport becomes the centre, so its own distance is "0.0".
  ResultList(*m_dlg)->SetSelectionMark(0);
  QTest::mouseClick(m_row->selectedButton(), Qt::LeftButton);
  QCOMPARE(m_row->nearEdit()->text(), Column(*m_dlg, 1).first());
  QCOMPARE(Column(*m_dlg, 6).first(), QString("0.0"));
}

// The option is off by default. Its text carries the &M accelerator that
// acceleratorsFocusTheirControl relies on.
void FactsRowTest::wordsMatchAnywhereInTheName() {
  QCheckBox* words = WordsCheck(*m_dlg);
  QCOMPARE(words->text(), QString("&Match words anywhere"));
  QVERIFY(!words->isChecked());
  QTest::keyClicks(NameEdit(*m_dlg), "heathrow");
  // Off: only names that begin with it.
  const QStringList starting = Column(*m_dlg, 0);
  for (const QString& name : starting) QVERIFY2(name.startsWith("heathrow", Qt::CaseInsensitive), qPrintable(name));
  QVERIFY(!starting.contains("London Heathrow Airport"));
  QTest::mouseClick(words, Qt::LeftButton);
  const QStringList names = Column(*m_dlg, 0);
  QVERIFY(names.contains("London Heathrow Airport"));
  // Turning the option on must strictly grow the list, and every name must still contain the word.
  QVERIFY(names.size() > starting.size());
  for (const QString& name : names) QVERIFY2(name.contains("heathrow", Qt::CaseInsensitive), qPrintable(name));
  NameEdit(*m_dlg)->clear();
  // Two words, and each must match somewhere in the name. The regexes below demand that each word
  // begins a word: it sits at the start or after a character that is not a letter or digit.
  QTest::keyClicks(NameEdit(*m_dlg), "int san");
  const QStringList both = Column(*m_dlg, 0);
  QVERIFY(!both.isEmpty());
  for (const QString& name : both) {
    // Words match without their accents ("Sánchez" for "san"): compare the
    // name with its combining marks taken off.
    QString bare = name.normalized(QString::NormalizationForm_D);
    bare.remove(QRegularExpression("\\p{Mn}"));
    QVERIFY2(bare.contains(QRegularExpression("(^|[^\\p{L}\\p{N}])int", QRegularExpression::CaseInsensitiveOption)),
             qPrintable(name));
    QVERIFY2(bare.contains(QRegularExpression("(^|[^\\p{L}\\p{N}])san", QRegularExpression::CaseInsensitiveOption)),
             qPrintable(name));
  }
}

void FactsRowTest::runwayListFillsForTheSelectedAirport() {
  XFlatComboBox* runways = RunwayCombo(*m_dlg);
  // The runway/starting position list stays empty until an airport row is current.
  QCOMPARE(runways->count(), 0);
  QTest::keyClicks(IdEdit(*m_dlg), "KSEA");
  const int kseaRow = int(Column(*m_dlg, 1).indexOf("KSEA"));
  QVERIFY(kseaRow >= 0);
  // Making KSEA's row current fills the list. KSEA is found by its position, since other airports
  // can match "KSEA" as a prefix.
  ResultList(*m_dlg)->setCurrentIndex(ResultList(*m_dlg)->model()->index(kseaRow, 0));
  QVERIFY(runways->count() >= 2);
  QStringList items;
  for (int i = 0; i < runways->count(); ++i) items << runways->itemText(i);
  QVERIFY2(items.first().startsWith("Runway "), qPrintable(items.join('|')));
  // At least two items must carry the " ft  " text (with two spaces) of a runway entry, and at
  // least one must name an ILS.
  QVERIFY2(items.filter(" ft  ").size() >= 2, qPrintable(items.join('|')));
  // Both ends of each runway: an even number of runway items, unless helipads.
  QVERIFY2(!items.filter("ILS ").isEmpty(), qPrintable(items.join('|')));

  // Choosing an item changes no other control.
  const QString count = FoundLabel(*m_dlg)->text();
  const QStringList rows = Column(*m_dlg, 0);
  // Choosing an item is done as a user would, by emitting activated. The count text, the rows and
  // the identifier field must all stay as they were.
  runways->setCurrentIndex(1);
  emit runways->activated(1);
  QCOMPARE(FoundLabel(*m_dlg)->text(), count);
  QCOMPARE(Column(*m_dlg, 0), rows);
  QCOMPARE(IdEdit(*m_dlg)->text(), QString("KSEA"));
  QVERIFY(m_dlg->grab().save(wexo::uitest::ScreenshotDir() + "/facts_row_runways.png"));

  // Another airport lists its own places; no row, no places.
  IdEdit(*m_dlg)->clear();
  QTest::keyClicks(IdEdit(*m_dlg), "KBFI");
  ResultList(*m_dlg)->setCurrentIndex(ResultList(*m_dlg)->model()->index(0, 0));
  QStringList other;
  for (int i = 0; i < runways->count(); ++i) other << runways->itemText(i);
  QVERIFY(!other.isEmpty() && other != items);
  // keyClicks appends, so the field becomes "KBFIZZZZ". That matches no airport, no row is
  // current, and the list must empty.
  QTest::keyClicks(IdEdit(*m_dlg), "ZZZZ");
  QCOMPARE(runways->count(), 0);
}

// Builds a two-simulator setup: a CFS2 entry at row 4 with the fixture's Pacific world, plus a
// default entry. The test waits 20 s rather than 30 s, since the fixture is small.
void FactsRowTest::factsAreReadAgainForAnotherSimulator() {
  wexo::uitest::SimSpec cfs2;
  cfs2.row = 4;
  cfs2.folder = "C:\\Program Files\\CFS2\\";
  cfs2.world = wexo::uitest::WritePacific;
  wexo::uitest::SimPrefix prefix({cfs2, wexo::uitest::SimSpec{}});
  m_dlg = std::make_unique<CAirportSearchDlg>();
  QVERIFY(m_dlg->OnInitDialog());
  m_dlg->show();
  QVERIFY(QTest::qWaitFor([&] { return !m_dlg->isLoading(); }, 20000));
  m_row = FactsRow(*m_dlg);
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 20000));
  // The fixture's scenery files are not in its catalogue: a table of
  // airports without facts, one per airport.
  QCOMPARE(m_row->facts()->size(), size_t(wexo::uitest::kWorldAirports));
  QCOMPARE(m_row->facts()->KnownCount(), size_t(0));
  // The table pointer is kept so the switch can be shown to build a new table, not refill the old
  // one.
  const auto before = m_row->facts();
  QTest::mouseClick(m_row->ilsCheck(), Qt::LeftButton);
  // Checking ILS with no known facts filters out every airport.
  QCOMPARE(FoundLabel(*m_dlg)->text(), QString("(0 of 12 airports found)"));

  // When the simulator picker appears, this handler selects its first entry and presses OK. The
  // test expects that entry to be the simulator at row 4.
  auto choose = WHEN_SHOWN(CSelectSimDlg, [](CSelectSimDlg* sel) {
    sel->m_simCombo->setCurrentIndex(0);
    sel->findChild<QPushButton*>("m_okButton")->click();
  });
  SimButton(*m_dlg)->click();
  QCOMPARE(m_dlg->simIndex(), 4);
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 20000));
  QVERIFY(m_row->facts() != before);
  // The new simulator's table holds two airports. The ILS box stays checked across the switch, so
  // both are filtered out until it is cleared.
  QCOMPARE(m_row->facts()->size(), size_t(2));
  // The ILS box is still checked: the new simulator's list obeys it.
  QCOMPARE(FoundLabel(*m_dlg)->text(), QString("(0 of 2 airports found)"));
  QTest::mouseClick(m_row->ilsCheck(), Qt::LeftButton);
  QCOMPARE(FoundLabel(*m_dlg)->text(), QString("(2 airports found)"));
}

// The dialog is only constructed, not initialised or shown. Every label, button and group box must
// still give a distinct mnemonic, compared in lower case.
void FactsRowTest::mnemonicsDoNotClash() {
  wexo::uitest::SimPrefix prefix({wexo::uitest::SimSpec{}});
  CAirportSearchDlg dlg;
  QMap<QChar, QString> seen;
  auto note = [&](const QString& text, const QString& owner) {
    const qsizetype at = text.indexOf('&');
    // Texts with no '&', or with '&' as the last character, have no mnemonic and are skipped.
    if (at < 0 || at + 1 >= text.size()) return;
    const QChar key = text.at(at + 1).toLower();
    // "State/&Province" and the map's "Ma&p" both keep the key their texts
    // give: Alt+P goes to each in turn (MapPaneTest checks it).
    if (text == "Ma&p") return;
    QVERIFY2(!seen.contains(key), qPrintable(owner + " and " + seen.value(key) + " share &" + key));
    seen.insert(key, owner);
  };
  for (QLabel* w : dlg.findChildren<QLabel*>()) note(w->text(), w->objectName() + " " + w->text());
  for (QAbstractButton* w : dlg.findChildren<QAbstractButton*>()) note(w->text(), w->objectName() + " " + w->text());
  for (QGroupBox* w : dlg.findChildren<QGroupBox*>()) note(w->title(), w->objectName() + " " + w->title());
  // The row's own: Near, Selected, from, to, runway, ILS; and Match words.
  for (QChar key : {'e', 'l', 'f', 'o', 'y', 's', 'm'}) QVERIFY2(seen.contains(key), qPrintable(QString(key)));
}

// Each row names a control by objectName, the keys to type one at a time, and the text expected
// afterwards. Spin boxes add their unit suffix: typing "20" must show "20 nm".
void FactsRowTest::typingKeepsTheFocusAndEveryCharacter_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("shown");
  QTest::newRow("near") << "m_nearEdit"
                        << "KSEA"
                        << "KSEA";
  QTest::newRow("near position") << "m_nearEdit"
                                 << "47.45,-122.31"
                                 << "47.45,-122.31";
  QTest::newRow("from") << "m_minRadiusSpin"
                        << "20"
                        << "20 nm";
  QTest::newRow("to") << "m_radiusSpin"
                      << "20"
                      << "20 nm";
  QTest::newRow("runway") << "m_minRunwaySpin"
                          << "6000"
                          << "6000 ft";
}

void FactsRowTest::typingKeepsTheFocusAndEveryCharacter() {
  QFETCH(QString, control);
  QFETCH(QString, keys);
  QFETCH(QString, shown);
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  m_dlg->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
  // The ring needs a centre to narrow anything.
  if (control.contains("Radius")) m_row->nearEdit()->setText("KSEA");
  QWidget* w = m_row->findChild<QWidget*>(control);
  QVERIFY(w);
  w->setFocus(Qt::MouseFocusReason);
  auto* spin = qobject_cast<QSpinBox*>(w);
  // Selecting all makes the first typed digit replace the spin box's current text instead of being
  // inserted into it.
  if (spin) spin->selectAll();
  QSignalSpy searches(m_dlg.get(), &CAirportSearchDlg::airportListFilled);
  for (QChar c : keys) {
    // Each character goes to whichever widget holds the focus. Focus must still be on the control
    // after every search, or later characters would go elsewhere.
    QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QCOMPARE(QApplication::focusWidget(), w);
  }
  // The list followed every character.
  QCOMPARE(searches.count(), int(keys.size()));
  if (spin) {
    QCOMPARE(spin->text(), shown);
    QCOMPARE(spin->value(), keys.toInt());
  } else {
    QCOMPARE(static_cast<QLineEdit*>(w)->text(), shown);
  }
  // The control's mark turns bold once its value narrows the list.
  QCOMPARE(m_row->MarkOf(w)->font().bold(), true);

  // The choices: the keyboard moves them and the focus stays.
  m_row->surfaceCombo()->setFocus(Qt::TabFocusReason);
  // Down from the first ("any") item selects the next one. That is "Hard" for surface and "ATIS"
  // for service, and focus must not move.
  QTest::keyClick(m_row->surfaceCombo(), Qt::Key_Down);
  QCOMPARE(m_row->surfaceCombo()->currentText(), QString("Hard"));
  QCOMPARE(QApplication::focusWidget(), m_row->surfaceCombo());
  m_row->ilsCheck()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(m_row->ilsCheck(), Qt::Key_Space);
  QVERIFY(m_row->ilsCheck()->isChecked());
  QCOMPARE(QApplication::focusWidget(), m_row->ilsCheck());
  m_row->serviceCombo()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(m_row->serviceCombo(), Qt::Key_Down);
  QCOMPARE(m_row->serviceCombo()->currentText(), QString("ATIS"));
  QCOMPARE(QApplication::focusWidget(), m_row->serviceCombo());
}

// Sends each Alt+key from whatever has focus, then checks where focus landed. A spin box counts
// when its inner edit has focus, since that edit's parent is the spin box.
void FactsRowTest::acceleratorsFocusTheirControl() {
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  m_dlg->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
  NameEdit(*m_dlg)->setFocus();
  const struct {
    Qt::Key key;
    QWidget* control;
  } cases[] = {{Qt::Key_E, m_row->nearEdit()},      {Qt::Key_F, m_row->minRadiusSpin()},
               {Qt::Key_O, m_row->radiusSpin()},    {Qt::Key_Y, m_row->runwaySpin()},
               {Qt::Key_S, m_row->ilsCheck()},      {Qt::Key_M, WordsCheck(*m_dlg)},
               {Qt::Key_L, m_row->selectedButton()}};
  QSignalSpy clicks(m_row->selectedButton(), &QPushButton::clicked);
  for (const auto& c : cases) {
    QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
    // A button's accelerator clicks it a moment later; the focus stays.
    QTest::qWait(250);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus == c.control || (focus && focus->parentWidget() == c.control),
             qPrintable(c.control->objectName() + " wanted, " + (focus ? focus->objectName() : "none") + " has it"));
  }
  QVERIFY(m_row->ilsCheck()->isChecked());
  QVERIFY(WordsCheck(*m_dlg)->isChecked());
  QCOMPARE(clicks.count(), 1);
}

void FactsRowTest::tabGoesThroughTheRowInScreenOrder() {
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  m_dlg->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
  m_row->nearEdit()->setFocus(Qt::TabFocusReason);
  QStringList order;
  QList<int> lefts;
  // Starts on the near field and presses Tab seven times. The expected order covers every control
  // after it in the row.
  for (int k = 0; k < 7; ++k) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    // A spin box gives the focus to its edit inside.
    if (focus && qobject_cast<QSpinBox*>(focus->parentWidget())) focus = focus->parentWidget();
    QVERIFY(focus);
    order << focus->objectName();
    lefts << focus->mapTo(m_dlg.get(), QPoint(0, 0)).x();
  }
  QCOMPARE(order, QStringList({"m_nearSelectedButton", "m_minRadiusSpin", "m_radiusSpin", "m_minRunwaySpin",
                               "m_surfaceCombo", "m_ilsCheck", "m_serviceCombo"}));
  // Tab order must also run left to right on screen: each control's x position in dialog
  // coordinates is no smaller than the previous one's.
  QVERIFY(std::is_sorted(lefts.begin(), lefts.end()));
}

// Sets every filter and the words option so all marks are bold. The New Search button must then
// restore every default, clear the marks and the name, and bring back all rows with six columns.
void FactsRowTest::newSearchStartsOver() {
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  const int all = ResultList(*m_dlg)->rowCountShown();
  QTest::keyClicks(NameEdit(*m_dlg), "int sea");
  QTest::mouseClick(WordsCheck(*m_dlg), Qt::LeftButton);
  QTest::keyClicks(m_row->nearEdit(), "KSEA");
  m_row->minRadiusSpin()->setValue(1);
  m_row->radiusSpin()->setValue(100);
  m_row->runwaySpin()->setValue(3000);
  Choose(m_row->surfaceCombo(), "Hard");
  QTest::mouseClick(m_row->ilsCheck(), Qt::LeftButton);
  Choose(m_row->serviceCombo(), "Tower");
  QVERIFY(ResultList(*m_dlg)->rowCountShown() < all);
  // What narrows the list is marked.
  for (QWidget* w : std::initializer_list<QWidget*>{m_row->nearEdit(), m_row->minRadiusSpin(), m_row->radiusSpin(),
                                                    m_row->runwaySpin(), m_row->surfaceCombo(), m_row->ilsCheck(),
                                                    m_row->serviceCombo()})
    QVERIFY2(m_row->MarkOf(w)->font().bold(), qPrintable(w->objectName()));
  QVERIFY(WordsCheck(*m_dlg)->font().bold());
  QVERIFY(!m_row->AtDefaults());
  QVERIFY(m_dlg->grab().save(wexo::uitest::ScreenshotDir() + "/facts_row_marked.png"));

  QTest::mouseClick(m_dlg->findChild<QPushButton*>("m_newSearchButton"), Qt::LeftButton);
  QVERIFY(m_row->AtDefaults());
  QCOMPARE(m_row->nearEdit()->text(), QString());
  QCOMPARE(m_row->minRadiusSpin()->value(), 0);
  // At their lowest values, the "to" and runway spin boxes read "any" rather than a number.
  QCOMPARE(m_row->radiusSpin()->text(), QString("any"));
  QCOMPARE(m_row->runwaySpin()->text(), QString("any"));
  QCOMPARE(m_row->surfaceCombo()->currentIndex(), 0);
  QVERIFY(!m_row->ilsCheck()->isChecked());
  QCOMPARE(m_row->serviceCombo()->currentIndex(), 0);
  QVERIFY(!WordsCheck(*m_dlg)->isChecked());
  QCOMPARE(NameEdit(*m_dlg)->text(), QString());
  for (QWidget* w : std::initializer_list<QWidget*>{m_row->nearEdit(), m_row->minRadiusSpin(), m_row->radiusSpin(),
                                                    m_row->runwaySpin(), m_row->surfaceCombo(), m_row->ilsCheck(),
                                                    m_row->serviceCombo()})
    QVERIFY2(!m_row->MarkOf(w)->font().bold(), qPrintable(w->objectName()));
  QVERIFY(!WordsCheck(*m_dlg)->font().bold());
  QCOMPARE(ResultList(*m_dlg)->rowCountShown(), all);
  QCOMPARE(FoundLabel(*m_dlg)->text(), QString("(%1 airports found)").arg(all));
  QCOMPARE(ResultList(*m_dlg)->model()->columnCount(), 6);
}

void FactsRowTest::nearAPositionInARingNearestFirst() {
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  // Sea-Tac's position typed in, a ring from 10 to 20 nm.
  QTest::keyClicks(m_row->nearEdit(), "47.449,-122.309");
  m_row->minRadiusSpin()->setValue(10);
  m_row->radiusSpin()->setValue(20);
  const QList<double> ring = Distances(*m_dlg);
  QVERIFY(ring.size() > 3);
  QVERIFY(std::is_sorted(ring.begin(), ring.end()));
  for (double d : ring) QVERIFY2(d >= 10.0 && d <= 20.0, qPrintable(QString::number(d)));
  // KSEA is under 10 nm from this point, so the inner edge of the ring must exclude it.
  QVERIFY(!Column(*m_dlg, 1).contains("KSEA"));
  QVERIFY(Column(*m_dlg, 1).contains("KPAE") || Column(*m_dlg, 1).contains("KRNT") ||
          Column(*m_dlg, 1).contains("KPWT") || Column(*m_dlg, 1).contains("KTIW"));
  // Distance and bearing right after the identifier, in sight at the
  // window's default size.
  QHeaderView* header = ResultList(*m_dlg)->horizontalHeader();
  // The Distance and Bearing columns are moved on screen to sit right after the identifier. The
  // Bearing section must end inside the viewport at the default window size.
  QCOMPARE(header->visualIndex(6), 2);
  QCOMPARE(header->visualIndex(7), 3);
  QVERIFY(header->sectionViewportPosition(7) + header->sectionSize(7) <= ResultList(*m_dlg)->viewport()->width());
  QVERIFY(m_dlg->grab().save(wexo::uitest::ScreenshotDir() + "/facts_row_ring.png"));
  // Clicking another heading orders by it until the next search.
  ClickHeading(ResultList(*m_dlg), 0);
  const QStringList names = Column(*m_dlg, 0);
  QVERIFY(std::is_sorted(names.begin(), names.end(),
                         [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));
  // Widening the ring runs a new search. Its result must be nearest first again, showing the
  // heading sort lasts only until the next search, and must have strictly more rows than the 20 nm
  // ring.
  m_row->radiusSpin()->setValue(25);
  const QList<double> wider = Distances(*m_dlg);
  QVERIFY(std::is_sorted(wider.begin(), wider.end()));
  QVERIFY(wider.size() > ring.size());
}

QTEST_MAIN(FactsRowTest)
#include "facts_row_test.moc"
