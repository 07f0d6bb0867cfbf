// The main search window end to end, over generated Wine prefixes: start-up
// and loader, search as you type, ordering, the filter cascade, "Ne&w
// search", the simulator choice and reload, failures, keys, tips and the
// stored setting.
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QToolTip>
#include <QtTest>

#include "app/CAirportSearchDlg.h"
#include "app/FilterListModel.h"
#include "app/XAirportListCtrl.h"
#include "app/dialogs/CSelectSimDlg.h"
#include "app/feedback.h"
#include "controls/XFlatComboBox.h"
#include "controls/XFlatEdit.h"
#include "controls/XMaskedBitmap.h"
#include "controls/tool_tips.h"
#include "ui/support/modal_helpers.h"
#include "ui/support/search_window_controls.h"
#include "ui/support/sim_fixture.h"

using wexo::uitest::ErrorBoxRecorder;
using wexo::uitest::ScopedSettings;
using wexo::uitest::SimPrefix;
using wexo::uitest::SimSpec;

namespace {

// System text for a missing file. SystemText puts it after each error's own message, and the tests
// compare whole error-box texts against that result, so it must match what the window shows word
// for word.
const QString kNotFound = "The system cannot find the file specified.";

using wexo::uitest::Cfs2;
using wexo::uitest::Fs2002;
using wexo::uitest::Fs2004;
using namespace wexo::uitest::search_window;
// The tests read the loaded lists straight after this call. They rely on getting back either a
// window whose first load is done or a null pointer, which the following QVERIFY turns into a
// failure.
std::unique_ptr<CAirportSearchDlg> Start() { return wexo::uitest::StartMainWindow(); }

// Reads the displayed text of one column, top row to bottom, from the result list's model.
// Comparisons therefore see the order after any sort or filter. A list with no rows gives an empty
// QStringList.
QStringList Column(const CAirportSearchDlg& dlg, int column) {
  QStringList cells;
  const QAbstractItemModel* model = ResultList(dlg)->model();
  for (int row = 0; row < model->rowCount(); ++row) cells << model->index(row, column).data().toString();
  return cells;
}

// Every item text of the combo in order, including the summary entry at index 0 ("There are N
// ..."). Tests compare whole lists with it.
QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// The user picks the item showing `text`.
void Choose(QComboBox* combo, const QString& text) {
  const int i = combo->findText(text);
  // Inside a void helper, QVERIFY2 only returns from Choose. The failure is recorded with the
  // missing text, but the calling test goes on to its next checks.
  QVERIFY2(i >= 0, qPrintable(text));
  combo->setCurrentIndex(i);
  // setCurrentIndex alone does not send activated, which is what a user's pick sends. Emitting it
  // by hand makes the window react as it would to a real choice.
  emit combo->activated(i);
}

// Clicks 4 pixels in from the left edge of the section, halfway down the header, in viewport
// coordinates. The click lands on that column's heading whatever the section widths and scroll
// position.
void ClickHeading(XAirportListCtrl* list, int column) {
  QHeaderView* header = list->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
}

// For example, SystemText("ERROR:2 Cannot open INDEX_FILE.") gives that line, a blank line, then
// kNotFound.
QString SystemText(const QString& what) { return what + "\n\n" + kNotFound; }

}  // namespace

// Each private slot is one QtTest case. QtTest runs them in the order declared below, not the
// order defined, with init before and cleanup after every one.
class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  // A fresh ScopedSettings for each case, so a default simulator stored by one test is never seen
  // by the next. cleanup destroys it before the following init.
  void init() { m_settings = std::make_unique<ScopedSettings>(); }
  void cleanup() { m_settings.reset(); }

  void startsLoadedWithEveryAirport();
  void aNameOf295CharactersIsListedCutAt259();
  void refusesRowActionsWhileTheLoaderRuns();
  void theLoadersCountTextsAreTheFirstProgressThenTheCount();
  void typingNarrowsAndOrders();
  void identifierFieldAndCountTexts();
  void headingClicksRememberTheDirection();
  void headingClickOnAnEmptyListBeeps();
  void cascadeMovesListsUpAndRefillsListsBelow();
  void newSearchRunsOneOrThreeSearches();
  void simulatorSwitchReloads();
  void cancelOrATypedNameChangesNothing();
  void failedReloadEmptiesTheListsAndLeavesAWayOut();
  void noUsableSimulatorEndsTheWindow_data();
  void noUsableSimulatorEndsTheWindow();
  void indexFileMissing();
  void strIndexMissing();
  void sceneryLibraryMissingIsReportedThenReplaced();
  void storedSettingChoosesTheSimulator_data();
  void storedSettingChoosesTheSimulator();
  void escapeBeepsCloseRequestAndOkStoreAndEnd_data();
  void escapeBeepsCloseRequestAndOkStoreAndEnd();
  void closeRequestWhileLoadingStopsTheLoader();
  void enterMovesOnAsTab();
  void tooltipsSitOnLabelsAndButtons();
  void templateLayoutAndTabOrder();
  void contextMenuCommandsActOnTheMarkedRow();
  void screenshots();
  void sampleSimulator();

 private:
  // The tests read and write the stored default simulator through DefaultSim and SetDefaultSim.
  // Owned here so it spans exactly one test case.
  std::unique_ptr<ScopedSettings> m_settings;
};

void MainWindowTest::startsLoadedWithEveryAirport() {
  // One FS2002 prefix with the fixture's world of 12 airports in 3 regions, 5 countries, 7 states
  // and 9 cities.
  SimPrefix prefix({Fs2002()});
  auto dlg = Start();
  QVERIFY(dlg);
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(12 airports found)"));
  QCOMPARE(LoadingLabel(*dlg)->text(), QString());
  // The first search leaves the focus in the name field, ready for typing.
  dlg->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(NameEdit(*dlg)));
  // All 12 airports, in ascending name order, which is the first search's order.
  QCOMPARE(Column(*dlg, 0),
           QStringList({"Boeing Field", "Charles de Gaulle", "Haneda", "Köln Bonn", "Lake San Marcos", "Munich",
                        "Narita", "Orly", "SAN DIEGO", "Santa Maria", "Seattle-Tacoma Intl", "Toronto Pearson"}));
  // The row of "Köln Bonn" is checked before the constant 3 below is used for it, so a change in
  // order fails here first rather than as five confusing cell mismatches.
  QCOMPARE(Column(*dlg, 0).indexOf("Köln Bonn"), 3);
  const int koeln = 3;
  QCOMPARE(ResultList(*dlg)->model()->index(koeln, 1).data().toString(), QString("EDDK"));
  QCOMPARE(ResultList(*dlg)->model()->index(koeln, 2).data().toString(), QString("Köln"));
  QCOMPARE(ResultList(*dlg)->model()->index(koeln, 3).data().toString(), QString("Nordrhein-Westfalen"));
  QCOMPARE(ResultList(*dlg)->model()->index(koeln, 4).data().toString(), QString("Germany"));
  QCOMPARE(ResultList(*dlg)->model()->index(koeln, 5).data().toString(), QString("Europe"));

  // The summary item comes first and carries -1 as data, marking no region chosen. The regions
  // follow in the order shown, which is not alphabetical.
  QCOMPARE(Items(RegionCombo(*dlg)), QStringList({"There are 3 regions", "North America", "Europe", "Asia"}));
  QCOMPARE(RegionCombo(*dlg)->itemData(0).toLongLong(), -1);
  QCOMPARE(RegionCombo(*dlg)->currentIndex(), 0);
  QCOMPARE(CountryCombo(*dlg)->itemText(0), QString("There are 5 countries/regions"));
  QCOMPARE(StateCombo(*dlg)->itemText(0), QString("There are 7 states/provinces"));
  QCOMPARE(CityCombo(*dlg)->itemText(0), QString("There are 9 cities"));
  // 10 is the summary plus the 9 cities. The runway list starts with no items at all, not even a
  // summary.
  QCOMPARE(CityCombo(*dlg)->count(), 10);
  QCOMPARE(RunwayCombo(*dlg)->count(), 0);
  // Item data is the entry's INDEX_FILE offset: the region of row 0's airport.
  const uint32_t europe = uint32_t(RegionCombo(*dlg)->itemData(2).toLongLong());
  // Country item 3 is traced back through FilterAncestors, and its region must equal the Europe
  // item's data. This proves the item data are offsets that FilterAncestors accepts, and that the
  // two lists agree.
  QCOMPARE(wexo::FilterAncestors(dlg->index(), wexo::FilterLevel::Country,
                                 uint32_t(CountryCombo(*dlg)->itemData(3).toLongLong()))
               .region,
           europe);

  // The button caption is the short name of the simulator in use.
  QCOMPARE(SimButton(*dlg)->text(), QString("FS22"));
  // The icon comes once the first rows are painted.
  QVERIFY(QTest::qWaitFor([&] { return !dlg->windowIcon().isNull(); }, 5000));
  QVERIFY(SimButton(*dlg)->isEnabled());  // enabled with the others once the load is over
  // After the load, the fields, lists and Ok are enabled together with the simulator button.
  for (QWidget* w : std::initializer_list<QWidget*>{NameEdit(*dlg), IdEdit(*dlg), RegionCombo(*dlg), RunwayCombo(*dlg),
                                                    dlg->findChild<QPushButton*>("m_okButton")})
    QVERIFY(w->isEnabled());
  // The first row is marked once the list is filled. Later tests show the mark is -1 when no rows
  // are left.
  QCOMPARE(ResultList(*dlg)->SelectionMark(), 0);
  // Both index paths are kept in the simulator's Windows form, not the host path shown in error
  // boxes.
  QCOMPARE(dlg->indexPath(), std::string("C:\\FS2002\\INDEX_FILE"));
  QCOMPARE(dlg->strIndexPath(), std::string("C:\\FS2002\\STR_INDEX"));
}

// An index holding names longer than a cell's 259 characters opens: the
// airport is listed, its name cut at 259 characters in the cell and the city
// likewise in its cell and its filter list.
void MainWindowTest::aNameOf295CharactersIsListedCutAt259() {
  // 'Aeroporto ' then 'a' to 'z' over and over: character 259 is 'o', the
  // first cut off 'p'.
  std::string longName = "Aeroporto ";
  while (longName.size() < 295) longName += char('a' + (longName.size() - 10) % 26);
  // 300 characters, so the city is cut to 259 too, in its cells and in the city list.
  const std::string longCity = std::string(300, 'C');
  SimSpec sim = Fs2002();
  // This world replaces the fixture's default one: a single region, country, state and city
  // holding two airports, one of them with the long name.
  sim.world = [&](wexo::formats::IndexWriter& w) {
    const uint32_t state = w.AddState("Lazio", w.AddCountry("Italy", w.AddRegion("Europe")));
    const uint32_t city = w.AddCity(longCity, state);
    w.AddAirport("Urbe", "LIRU", city);
    w.AddAirport(longName, "LIRF", city);
  };
  SimPrefix prefix({sim});
  ErrorBoxRecorder answerer;
  auto dlg = Start();
  QVERIFY(dlg);
  // No error box opens, so over-long names are not treated as a failure.
  QCOMPARE(answerer.boxes().size(), size_t(0));
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(2 airports found)"));
  // Worked check: zero-based position 258 holds 'a' + (258 - 10) mod 26 = 'a' + 14 = 'o', which
  // the endsWith below confirms.
  const QString shown = QString::fromStdString(longName.substr(0, 259));
  QCOMPARE(shown.size(), 259);
  QVERIFY(shown.endsWith(QLatin1String("lmno")));
  // The cut name sorts before "Urbe", since 'A' comes before 'U'.
  QCOMPARE(Column(*dlg, 0), QStringList({shown, "Urbe"}));
  QCOMPARE(Column(*dlg, 1), QStringList({"LIRF", "LIRU"}));
  QCOMPARE(Column(*dlg, 2), QStringList({QString(259, 'C'), QString(259, 'C')}));
  // The count text keeps the plural form even for one city.
  QCOMPARE(Items(CityCombo(*dlg)), QStringList({"There are 1 cities", QString(259, 'C')}));
  // The name field finds it by its beginning.
  QTest::keyClicks(NameEdit(*dlg), "aeroporto ab");
  // Polls for up to 5 seconds until the single row appears.
  QVERIFY(QTest::qWaitFor([&] { return Column(*dlg, 0) == QStringList({shown}); }, 5000));
  QVERIFY(dlg->grab().save(wexo::uitest::ScreenshotDir() + "/main_window_long_name.png"));
}

// The first list is every airport: the count label tells its progress once,
// at once, as a walk over the table would begin, then the count.
void MainWindowTest::theLoadersCountTextsAreTheFirstProgressThenTheCount() {
  SimPrefix prefix({Fs2002()});
  // Built by hand instead of with Start, so the spy is connected before OnInitDialog starts the
  // loader and records every text it sends.
  CAirportSearchDlg dlg;
  QSignalSpy texts(&dlg, &CAirportSearchDlg::foundTextChanged);
  QVERIFY(dlg.OnInitDialog());
  dlg.show();
  // Waits up to 20 seconds for the loader to finish.
  QVERIFY(QTest::qWaitFor([&] { return !dlg.isLoading(); }, 20000));
  QStringList shown;
  // Each spy entry is the signal's argument list, and argument 0 is the text.
  for (const QList<QVariant>& text : texts) shown << text.at(0).toString();
  // The window empties the label before the loader starts.
  QCOMPARE(shown, QStringList({"", "(0 of 12)", "(12 airports found)"}));
}

void MainWindowTest::refusesRowActionsWhileTheLoaderRuns() {
  SimPrefix prefix({Fs2002()});
  CAirportSearchDlg dlg;
  QSignalSpy beeps(wexo::ui::Beeper::instance(), &wexo::ui::Beeper::beeped);
  // No events are processed between OnInitDialog and the checks below. Nothing posted by the
  // loader can have reached the window yet.
  QVERIFY(dlg.OnInitDialog());
  // Nothing of the loader has reached the window yet: it is loading.
  QVERIFY(dlg.isLoading());
  QVERIFY(ResultList(dlg)->rowsLocked());
  QVERIFY(!NameEdit(dlg)->isEnabled());
  QVERIFY(!SimButton(dlg)->isEnabled());
  QVERIFY(!dlg.findChild<QPushButton*>("m_okButton")->isEnabled());
  QVERIFY(!dlg.findChild<QPushButton*>("m_newSearchButton")->isEnabled());
  // The list itself stays enabled while its rows are locked. Header clicks still reach
  // OnColumnClick, which refuses them with a beep instead of sorting.
  QVERIFY(ResultList(dlg)->isEnabled());
  ResultList(dlg)->OnColumnClick(1);
  QCOMPARE(beeps.count(), 1);
  QCOMPARE(beeps.at(0), QVariantList({800, 80}));
  // The refused click leaves sorting on the name column.
  QCOMPARE(ResultList(dlg)->sortColumn(), 0);
  QVERIFY(!dlg.MarkedAirport());
  // reject during the load is answered with the other beep pattern, the one Escape gives later.
  // The test then goes on waiting for the same loader.
  dlg.reject();
  QCOMPARE(beeps.count(), 2);
  QCOMPARE(beeps.at(1), QVariantList({800, 100}));

  QVERIFY(QTest::qWaitFor([&] { return !dlg.isLoading(); }, 20000));
  QVERIFY(!ResultList(dlg)->rowsLocked());
  // Once the rows are unlocked, the marked airport is the entry behind row 0 of the results.
  QCOMPARE(dlg.MarkedAirport(), std::optional<uint32_t>(ResultList(dlg)->results()->rows()[0]));
}

void MainWindowTest::typingNarrowsAndOrders() {
  SimPrefix prefix({Fs2002()});
  auto dlg = Start();
  QVERIFY(dlg);
  // Every search that fills the list sends airportListFilled once, so the spy counts searches.
  QSignalSpy searches(dlg.get(), &CAirportSearchDlg::airportListFilled);
  // Only names beginning with "s" are kept, whatever their case. "Lake San Marcos" holds "San" but
  // not at its start, which the check further down confirms.
  QTest::keyClicks(NameEdit(*dlg), "s");
  QCOMPARE(Column(*dlg, 0), QStringList({"SAN DIEGO", "Santa Maria", "Seattle-Tacoma Intl"}));
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(3 of 12 airports found)"));
  QTest::keyClicks(NameEdit(*dlg), "an");
  // 3 searches: "s", then "a", then "n".
  QCOMPARE(searches.count(), 3);  // one search per keystroke
  QCOMPARE(Column(*dlg, 0), QStringList({"SAN DIEGO", "Santa Maria"}));
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(2 of 12 airports found)"));
  QVERIFY(!Column(*dlg, 0).contains("Lake San Marcos"));
  QCOMPARE(ResultList(*dlg)->sortColumn(), 0);
  QCOMPARE(dlg->focusWidget(), static_cast<QWidget*>(NameEdit(*dlg)));

  // Typed text is searched as the simulator's own code page.
  NameEdit(*dlg)->clear();
  // A single insert is one edit and so one search. It shows a non-ASCII letter matching the stored
  // name.
  NameEdit(*dlg)->insert("kö");
  QCOMPARE(Column(*dlg, 0), QStringList({"Köln Bonn"}));

  // Longer than every name: nothing.
  NameEdit(*dlg)->setText("Santa Maria X");
  QCOMPARE(Column(*dlg, 0), QStringList());
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(0 of 12 airports found)"));
  QCOMPARE(ResultList(*dlg)->SelectionMark(), -1);
  QVERIFY(!dlg->MarkedAirport());
}

void MainWindowTest::identifierFieldAndCountTexts() {
  SimPrefix prefix({Fs2002()});
  auto dlg = Start();
  QVERIFY(dlg);
  // A search typed in the identifier field sorts by identifier (column 1). The 4 idents beginning
  // with K match.
  QTest::keyClicks(IdEdit(*dlg), "k");
  // Ordered by identifier after a search from the identifier field.
  QCOMPARE(Column(*dlg, 1), QStringList({"KBFI", "KSAN", "KSEA", "KSMX"}));
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(4 of 12 airports found)"));
  QCOMPARE(ResultList(*dlg)->sortColumn(), 1);
  QCOMPARE(dlg->focusWidget(), static_cast<QWidget*>(IdEdit(*dlg)));
  // With "ks", KBFI drops out.
  QTest::keyClicks(IdEdit(*dlg), "s");
  QCOMPARE(Column(*dlg, 1), QStringList({"KSAN", "KSEA", "KSMX"}));
  // "ks" is still in the identifier field, so "san" leaves SAN DIEGO (KSAN) and Santa Maria (KSMX)
  // but not Seattle (KSEA). The two fields narrow together, and a name search sorts by name again.
  QTest::keyClicks(NameEdit(*dlg), "san");
  QCOMPARE(Column(*dlg, 0), QStringList({"SAN DIEGO", "Santa Maria"}));
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(2 of 12 airports found)"));
}

void MainWindowTest::headingClicksRememberTheDirection() {
  SimPrefix prefix({Fs2002()});
  auto dlg = Start();
  QVERIFY(dlg);
  XAirportListCtrl* list = ResultList(*dlg);
  // The expected ascending order is built with std::sort. The identifiers are all capitals, so
  // QString's code-point order matches the list's order here.
  QStringList idents = Column(*dlg, 1);
  std::sort(idents.begin(), idents.end());
  ClickHeading(list, 1);
  QCOMPARE(Column(*dlg, 1), idents);
  QCOMPARE(list->sortColumn(), 1);
  QVERIFY(list->sortAscending());
  // A second click on the same heading reverses the direction.
  ClickHeading(list, 1);
  std::reverse(idents.begin(), idents.end());
  QCOMPARE(Column(*dlg, 1), idents);
  QVERIFY(!list->sortAscending());

  // A search from the name field orders by name in the remembered direction.
  QTest::keyClicks(NameEdit(*dlg), "s");
  QCOMPARE(Column(*dlg, 0), QStringList({"Seattle-Tacoma Intl", "Santa Maria", "SAN DIEGO"}));
  QCOMPARE(list->sortColumn(), 0);
  QVERIFY(!list->sortAscending());

  // A filter choice leaves the rows in ascending name order, the state as it was...
  Choose(RegionCombo(*dlg), "North America");
  QCOMPARE(Column(*dlg, 0), QStringList({"SAN DIEGO", "Santa Maria", "Seattle-Tacoma Intl"}));
  QVERIFY(!list->sortAscending());
  // ...so a click on "Airport Name" reverses the remembered direction: ascending.
  ClickHeading(list, 0);
  QVERIFY(list->sortAscending());
  QCOMPARE(Column(*dlg, 0), QStringList({"SAN DIEGO", "Santa Maria", "Seattle-Tacoma Intl"}));

  // "City" orders nothing but follows the same rule.
  ClickHeading(list, 2);
  QCOMPARE(list->sortColumn(), 2);
  QVERIFY(list->sortAscending());
  QCOMPARE(Column(*dlg, 0), QStringList({"SAN DIEGO", "Santa Maria", "Seattle-Tacoma Intl"}));

  // The row at the selection mark moves with its airport.
  list->SetSelectionMark(0);
  const std::optional<uint32_t> marked = dlg->MarkedAirport();
  // From column 2 back to column 0 is a new column, so ascending, and SAN DIEGO stays at row 0.
  ClickHeading(list, 0);  // another column: ascending again
  QVERIFY(list->sortAscending());
  QCOMPARE(list->SelectionMark(), 0);
  // A descending sort puts SAN DIEGO last, at row 2, and the mark follows it there.
  ClickHeading(list, 0);  // the same column: descending
  QVERIFY(!list->sortAscending());
  QCOMPARE(Column(*dlg, 0).last(), QString("SAN DIEGO"));
  QCOMPARE(list->SelectionMark(), 2);
  QCOMPARE(dlg->MarkedAirport(), marked);
}

void MainWindowTest::headingClickOnAnEmptyListBeeps() {
  SimPrefix prefix({Fs2002()});
  auto dlg = Start();
  QVERIFY(dlg);
  // setText runs the search at once. "zzz" matches no name.
  NameEdit(*dlg)->setText("zzz");
  QCOMPARE(ResultList(*dlg)->rowCountShown(), 0);
  QSignalSpy beeps(wexo::ui::Beeper::instance(), &wexo::ui::Beeper::beeped);
  // A click on a list with no rows is refused with the same beep as during loading. The sort state
  // stays name-ascending.
  ClickHeading(ResultList(*dlg), 1);
  QCOMPARE(beeps.count(), 1);
  QCOMPARE(beeps.at(0), QVariantList({800, 80}));
  QCOMPARE(ResultList(*dlg)->sortColumn(), 0);
  QVERIFY(ResultList(*dlg)->sortAscending());
}

void MainWindowTest::cascadeMovesListsUpAndRefillsListsBelow() {
  SimPrefix prefix({Fs2002()});
  auto dlg = Start();
  QVERIFY(dlg);
  QSignalSpy searches(dlg.get(), &CAirportSearchDlg::airportListFilled);

  // Up: a city moves the lists above to its state, country and region,
  // without refilling them.
  Choose(CityCombo(*dlg), "Paris");
  QCOMPARE(StateCombo(*dlg)->currentText(), QString("Ile-de-France"));
  QCOMPARE(CountryCombo(*dlg)->currentText(), QString("France"));
  QCOMPARE(RegionCombo(*dlg)->currentText(), QString("Europe"));
  // 6 and 8 are the full 5 countries and 7 states plus their summaries. The lists above were
  // moved, not refilled.
  QCOMPARE(CountryCombo(*dlg)->count(), 6);
  QCOMPARE(StateCombo(*dlg)->count(), 8);
  QCOMPARE(CityCombo(*dlg)->currentText(), QString("Paris"));
  QCOMPARE(Column(*dlg, 0), QStringList({"Charles de Gaulle", "Orly"}));
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(2 of 12 airports found)"));
  // The city pick ran exactly one search.
  QCOMPARE(searches.count(), 1);

  // Down: a region refills the three lists below, each on its summary.
  Choose(RegionCombo(*dlg), "North America");
  QCOMPARE(Items(CountryCombo(*dlg)), QStringList({"There are 2 countries/regions", "United States", "Canada"}));
  QCOMPARE(Items(StateCombo(*dlg)),
           QStringList({"There are 3 states/provinces", "California", "Washington", "Ontario"}));
  QCOMPARE(Items(CityCombo(*dlg)),
           QStringList({"There are 5 cities", "San Diego", "San Marcos", "Santa Maria", "Seattle", "Toronto"}));
  QCOMPARE(CountryCombo(*dlg)->currentIndex(), 0);
  QCOMPARE(CityCombo(*dlg)->currentIndex(), 0);
  // 6 of the 12 airports lie in North America.
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(6 of 12 airports found)"));

  // A country moves the region (already there) and refills states and cities.
  Choose(CountryCombo(*dlg), "Canada");
  // Canada refills states and cities with its single state and city.
  QCOMPARE(Items(StateCombo(*dlg)), QStringList({"There are 1 states/provinces", "Ontario"}));
  QCOMPARE(Items(CityCombo(*dlg)), QStringList({"There are 1 cities", "Toronto"}));
  QCOMPARE(Column(*dlg, 0), QStringList({"Toronto Pearson"}));

  // The country summary keeps the region and refills below within it.
  Choose(CountryCombo(*dlg), "There are 2 countries/regions");
  QCOMPARE(RegionCombo(*dlg)->currentText(), QString("North America"));
  QCOMPARE(StateCombo(*dlg)->count(), 4);
  QCOMPARE(CityCombo(*dlg)->count(), 6);
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(6 of 12 airports found)"));

  // A state moves country and region and refills the cities.
  Choose(RegionCombo(*dlg), "There are 3 regions");
  Choose(StateCombo(*dlg), "Bavaria");
  QCOMPARE(CountryCombo(*dlg)->currentText(), QString("Germany"));
  QCOMPARE(RegionCombo(*dlg)->currentText(), QString("Europe"));
  QCOMPARE(Items(CityCombo(*dlg)), QStringList({"There are 1 cities", "Munich"}));
  QCOMPARE(Column(*dlg, 0), QStringList({"Munich"}));
  // Choosing a state does not fill the runway list.
  QCOMPARE(RunwayCombo(*dlg)->count(), 0);
}

void MainWindowTest::newSearchRunsOneOrThreeSearches() {
  SimPrefix prefix({Fs2002()});
  auto dlg = Start();
  QVERIFY(dlg);
  auto* newSearch = dlg->findChild<QPushButton*>("m_newSearchButton");
  QSignalSpy searches(dlg.get(), &CAirportSearchDlg::airportListFilled);
  Choose(CityCombo(*dlg), "Tokyo");
  // Cleared after the Tokyo pick, so only the button's searches are counted.
  searches.clear();
  newSearch->click();
  // With both fields already empty, the button runs a single search and resets the lists to their
  // summaries.
  QCOMPARE(searches.count(), 1);
  QCOMPARE(CityCombo(*dlg)->currentIndex(), 0);
  QCOMPARE(RegionCombo(*dlg)->currentIndex(), 0);
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(12 airports found)"));

  NameEdit(*dlg)->setText("s");
  IdEdit(*dlg)->setText("k");
  Choose(RegionCombo(*dlg), "North America");
  searches.clear();
  newSearch->click();
  // With both text fields filled, the same click runs three searches.
  QCOMPARE(searches.count(), 3);
  QCOMPARE(NameEdit(*dlg)->text(), QString());
  QCOMPARE(IdEdit(*dlg)->text(), QString());
  QCOMPARE(RegionCombo(*dlg)->currentIndex(), 0);
  // The country list is refilled in full: 5 countries plus the summary.
  QCOMPARE(CountryCombo(*dlg)->count(), 6);
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(12 airports found)"));
  QCOMPARE(ResultList(*dlg)->sortColumn(), 0);
  QCOMPARE(dlg->focusWidget(), static_cast<QWidget*>(NameEdit(*dlg)));
}

void MainWindowTest::simulatorSwitchReloads() {
  // Both simulators in one prefix. With nothing stored, index 5 (FS2002) is chosen. The data table
  // at 649 gives the same result.
  SimPrefix prefix({Cfs2(), Fs2002()});
  auto dlg = Start();
  QVERIFY(dlg);
  QCOMPARE(dlg->simIndex(), 5);
  QCOMPARE(SimButton(*dlg)->text(), QString("FS22"));
  // The picture control records which bitmap it shows in a "bitmapId" property, and the tests
  // compare that value.
  QCOMPARE(SimPicture(*dlg)->property("bitmapId").toInt(), 130);
  QVERIFY(!SimPicture(*dlg)->picture().isNull());
  QVERIFY(SimButton(*dlg)->isEnabled());

  QStringList offered;
  int current = -2;
  // The handler runs when the simulator choice dialog opens. It records the offered entries and
  // the current row, picks row 0 and presses Ok.
  const auto answer1 = WHEN_SHOWN(CSelectSimDlg, [&](CSelectSimDlg* sel) {
    for (int i = 0; i < sel->m_simCombo->count(); ++i) offered << sel->m_simCombo->itemText(i);
    current = sel->m_simCombo->currentIndex();
    sel->m_simCombo->setCurrentIndex(0);
    sel->findChild<QPushButton*>("m_okButton")->click();
  });
  QSignalSpy searches(dlg.get(), &CAirportSearchDlg::airportListFilled);
  SimButton(*dlg)->click();
  // One prefix holds them: the entries name no prefix.
  QCOMPARE(offered, QStringList({"Combat Flight Simulator Version 2", "Flight Simulator 2002",
                                 QString::fromUtf8("Other Wine prefix\u2026")}));
  // The picker's row for FS2002 is 1 while its simulator index is 5. Picker rows and simulator
  // indices are different numbers, so row 0 here means index 4.
  QCOMPARE(current, 1);
  // The switch reloads and runs one search.
  QCOMPARE(searches.count(), 1);
  QCOMPARE(dlg->simIndex(), 4);
  QCOMPARE(SimButton(*dlg)->text(), QString("CFS2"));
  QCOMPARE(SimPicture(*dlg)->property("bitmapId").toInt(), 131);
  QCOMPARE(Column(*dlg, 0), QStringList({"Bankstown", "Sydney Kingsford Smith"}));
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(2 airports found)"));
  QCOMPARE(Items(RegionCombo(*dlg)), QStringList({"There are 1 regions", "Oceania"}));
  QCOMPARE(dlg->indexPath(), std::string("C:\\Program Files\\CFS2\\\\INDEX_FILE"));
  // After the reload the name field is enabled again and has the focus.
  QVERIFY(NameEdit(*dlg)->isEnabled());
  QCOMPARE(dlg->focusWidget(), static_cast<QWidget*>(NameEdit(*dlg)));

  // The same simulator again reloads everything.
  const auto answer2 =
      WHEN_SHOWN(CSelectSimDlg, [](CSelectSimDlg* sel) { sel->findChild<QPushButton*>("m_okButton")->click(); });
  SimButton(*dlg)->click();
  QCOMPARE(searches.count(), 2);
  QCOMPARE(dlg->simIndex(), 4);

  // Ok stores the simulator in use.
  dlg->findChild<QPushButton*>("m_okButton")->click();
  QCOMPARE(dlg->result(), int(QDialog::Accepted));
  QCOMPARE(m_settings->DefaultSim(), 4);
}

void MainWindowTest::cancelOrATypedNameChangesNothing() {
  SimPrefix prefix({Cfs2(), Fs2002()});
  auto dlg = Start();
  QVERIFY(dlg);
  QSignalSpy searches(dlg.get(), &CAirportSearchDlg::airportListFilled);
  // Cancel throws away the row picked in the dialog. No search runs and index 5 stays.
  const auto answer3 = WHEN_SHOWN(CSelectSimDlg, [](CSelectSimDlg* sel) {
    sel->m_simCombo->setCurrentIndex(0);
    sel->findChild<QPushButton*>("m_cancelButton")->click();
  });
  SimButton(*dlg)->click();
  QCOMPARE(searches.count(), 0);
  QCOMPARE(dlg->simIndex(), 5);

  // A name typed into the choice names no row: the simulator in use stays.
  const auto answer4 = WHEN_SHOWN(CSelectSimDlg, [](CSelectSimDlg* sel) {
    // The combo's edit takes free text. A name that matches no row is ignored on Ok.
    sel->m_simCombo->lineEdit()->setText("Flight Simulator 2010");
    sel->findChild<QPushButton*>("m_okButton")->click();
  });
  SimButton(*dlg)->click();
  QCOMPARE(searches.count(), 0);
  QCOMPARE(dlg->simIndex(), 5);
  QCOMPARE(SimButton(*dlg)->text(), QString("FS22"));
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(12 airports found)"));
  QVERIFY(NameEdit(*dlg)->isEnabled());
  dlg->findChild<QPushButton*>("m_okButton")->click();
  // Ok stores 5, the simulator that stayed in use.
  QCOMPARE(m_settings->DefaultSim(), 5);
}

void MainWindowTest::failedReloadEmptiesTheListsAndLeavesAWayOut() {
  // CFS2 has no INDEX_FILE, so switching to it fails. FS2002 in the same prefix is the way back.
  SimSpec broken = Cfs2();
  broken.writeIndexFile = false;
  SimPrefix prefix({broken, Fs2002()});
  auto dlg = Start();
  QVERIFY(dlg);
  ErrorBoxRecorder answerer;
  const auto answer5 = WHEN_SHOWN(CSelectSimDlg, [](CSelectSimDlg* sel) {
    sel->m_simCombo->setCurrentIndex(0);
    sel->findChild<QPushButton*>("m_okButton")->click();
  });
  SimButton(*dlg)->click();
  QCOMPARE(answerer.boxes().size(), size_t(1));
  // The file is named as the host sees it, after the system's text.
  QCOMPARE(answerer.boxes()[0].shown, SystemText("ERROR:2 Cannot open INDEX_FILE.") + "\n" +
                                          QString::fromStdString(prefix.path()) +
                                          "/dosdevices/c:/Program Files/CFS2/INDEX_FILE: the file does not exist");
  // No row or list item of the closed index is left to show or act on.
  QCOMPARE(ResultList(*dlg)->rowCountShown(), 0);
  QCOMPARE(RegionCombo(*dlg)->count(), 0);
  QCOMPARE(CityCombo(*dlg)->count(), 0);
  QVERIFY(!dlg->MarkedAirport());
  // The count label shows the short error text instead of a count.
  QCOMPARE(FoundLabel(*dlg)->text(), QString("ERROR:2 Cannot open index files."));
  // Nothing to search, but the user can choose again or quit.
  QVERIFY(!NameEdit(*dlg)->isEnabled());
  QVERIFY(!RegionCombo(*dlg)->isEnabled());
  QVERIFY(SimButton(*dlg)->isEnabled());
  QVERIFY(dlg->findChild<QPushButton*>("m_okButton")->isEnabled());

  // Row 1 is FS2002. Choosing it restores the full list.
  const auto answer6 = WHEN_SHOWN(CSelectSimDlg, [](CSelectSimDlg* sel) {
    sel->m_simCombo->setCurrentIndex(1);
    sel->findChild<QPushButton*>("m_okButton")->click();
  });
  SimButton(*dlg)->click();
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(12 airports found)"));
  QVERIFY(NameEdit(*dlg)->isEnabled());
}

void MainWindowTest::noUsableSimulatorEndsTheWindow_data() {
  // Two cases: a prefix with no simulator, and one with only FS2004.
  QTest::addColumn<bool>("fs2004Only");
  QTest::newRow("nothing installed") << false;
  QTest::newRow("only Flight Simulator 2004") << true;
}

void MainWindowTest::noUsableSimulatorEndsTheWindow() {
  QFETCH(bool, fs2004Only);
  std::vector<SimSpec> sims;
  if (fs2004Only) sims.push_back(Fs2004());
  SimPrefix prefix(sims);
  ErrorBoxRecorder answerer;
  CAirportSearchDlg dlg;
  // DoModal ends at once with the no-simulator code, never showing the window or starting a
  // loader.
  QCOMPARE(dlg.DoModal(), CAirportSearchDlg::kNoSimulatorResult);
  QCOMPARE(dlg.result(), 546);
  QVERIFY(!dlg.isVisible());
  QVERIFY(!dlg.isLoading());
  // Exactly one error box.
  QCOMPARE(answerer.boxes().size(), size_t(1));
  // Also with Flight Simulator 2004 alone the text names what is missing,
  // never the system's text for success; then it names the Wine prefix
  // searched and how to choose another.
  const QString shown = answerer.boxes()[0].shown;
  const QString first = SystemText("ERROR:2 Flight Simulator cannot be located.");
  QVERIFY2(shown.startsWith(first + "\n\n"), qPrintable(shown));
  // The advice is the part after the first message and the blank line that follows it.
  const QString advice = shown.mid(first.size() + 2);
  QVERIFY2(advice.contains(QString::fromStdString(prefix.path())), qPrintable(advice));
  QVERIFY2(advice.contains("WINEPREFIX="), qPrintable(advice));
}

void MainWindowTest::indexFileMissing() {
  SimSpec sim = Fs2002();
  // Without INDEX_FILE the first load fails. The window still opens, with one error box.
  sim.writeIndexFile = false;
  SimPrefix prefix({sim});
  ErrorBoxRecorder answerer;
  CAirportSearchDlg dlg;
  QSignalSpy texts(&dlg, &CAirportSearchDlg::foundTextChanged);
  QVERIFY(dlg.OnInitDialog());
  dlg.show();
  QVERIFY(QTest::qWaitFor([&] { return !dlg.isLoading(); }, 20000));
  QCOMPARE(answerer.boxes().size(), size_t(1));
  QCOMPARE(answerer.boxes()[0].shown, SystemText("ERROR:2 Cannot open INDEX_FILE.") + "\n" +
                                          QString::fromStdString(prefix.path()) +
                                          "/dosdevices/c:/FS2002/INDEX_FILE: the file does not exist");
  QCOMPARE(FoundLabel(dlg)->text(), QString("(No airports found)"));
  QStringList shown;
  for (const QList<QVariant>& t : texts) shown << t.at(0).toString();
  // The error text shows up in the label's stream, but the last text is "(No airports found)".
  QVERIFY2(shown.contains("ERROR:2 Cannot open index files."), qPrintable(shown.join('|')));
  QCOMPARE(shown.last(), QString("(No airports found)"));
  QCOMPARE(RegionCombo(dlg)->count(), 0);
  QCOMPARE(CityCombo(dlg)->count(), 0);
  QCOMPARE(ResultList(dlg)->rowCountShown(), 0);
  // After a failed first load the search controls stay enabled, unlike after a failed switch.
  QVERIFY(NameEdit(dlg)->isEnabled());
  QVERIFY(RegionCombo(dlg)->isEnabled());
  QVERIFY(dlg.findChild<QPushButton*>("m_okButton")->isEnabled());
  // Typing still searches, and still finds no table.
  QTest::keyClicks(NameEdit(dlg), "s");
  QCOMPARE(FoundLabel(dlg)->text(), QString("(No airports found)"));
}

void MainWindowTest::strIndexMissing() {
  SimSpec sim = Fs2002();
  sim.writeStrIndex = false;
  SimPrefix prefix({sim});
  ErrorBoxRecorder answerer;
  auto dlg = Start();
  QVERIFY(dlg);
  QCOMPARE(answerer.boxes().size(), size_t(1));
  QCOMPARE(answerer.boxes()[0].shown, SystemText("ERROR:2 Cannot open STR_INDEX.") + "\n" +
                                          QString::fromStdString(prefix.path()) +
                                          "/dosdevices/c:/FS2002/STR_INDEX: the file does not exist");
  // INDEX_FILE opened but STR_INDEX did not, and AirportCount reports -1 for the null table.
  QVERIFY(dlg->index().indexFile);
  QVERIFY(!dlg->index().strIndex);
  QCOMPARE(wexo::AirportCount(dlg->index().strIndex.get()), -1);
  // With no string table there are no rows and no regions.
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(No airports found)"));
  QCOMPARE(RegionCombo(*dlg)->count(), 0);
}

void MainWindowTest::sceneryLibraryMissingIsReportedThenReplaced() {
  SimSpec sim = Fs2002();
  sim.writeScenery = false;
  SimPrefix prefix({sim});
  ErrorBoxRecorder answerer;
  CAirportSearchDlg dlg;
  QSignalSpy texts(&dlg, &CAirportSearchDlg::foundTextChanged);
  QVERIFY(dlg.OnInitDialog());
  QVERIFY(QTest::qWaitFor([&] { return !dlg.isLoading(); }, 20000));
  // A missing scenery library opens no box. It is reported only through the label's texts.
  QCOMPARE(answerer.boxes().size(), size_t(0));
  QStringList shown;
  for (const QList<QVariant>& t : texts) shown << t.at(0).toString();
  QVERIFY2(shown.contains("ERROR:2 Cannot find afd files."), qPrintable(shown.join('|')));
  // The lists are still filled from the index.
  QCOMPARE(FoundLabel(dlg)->text(), QString("(12 airports found)"));
  // 4 is the 3 regions plus the summary, filled from the index despite the missing library.
  QCOMPARE(RegionCombo(dlg)->count(), 4);
}

void MainWindowTest::storedSettingChoosesTheSimulator_data() {
  // The column holds the simulator index stored before the window is built, or the sentinel -100
  // for nothing stored.
  QTest::addColumn<int>("stored");  // -100: nothing stored
  QTest::addColumn<QList<int>>("found");
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<int>("bitmap");
  QTest::addColumn<bool>("buttonEnabledAtStart");
  // With nothing stored or an out-of-range value (99), index 5 is chosen from 4 and 5.
  QTest::newRow("nothing stored, 4 and 5 found") << -100 << QList<int>{4, 5} << 5 << "FS22" << 130 << true;
  QTest::newRow("4 stored and found") << 4 << QList<int>{4, 5} << 4 << "CFS2" << 131 << true;
  QTest::newRow("6 stored, 5 and 6 found") << 6 << QList<int>{5, 6} << 6 << "FS24" << 130 << true;
  // Stored 2 is not found, so the only simulator, 4, is used. In this case alone the button starts
  // disabled.
  QTest::newRow("2 stored, only 4 found") << 2 << QList<int>{4} << 4 << "CFS2" << 131 << false;
  QTest::newRow("out of range stored") << 99 << QList<int>{4, 5} << 5 << "FS22" << 130 << true;
  // Stored 5 is not found among 4 and 6, so the choice falls back to 4, not 6.
  QTest::newRow("5 stored, not found") << 5 << QList<int>{4, 6} << 4 << "CFS2" << 131 << true;
}

void MainWindowTest::storedSettingChoosesTheSimulator() {
  QFETCH(int, stored);
  QFETCH(QList<int>, found);
  QFETCH(int, row);
  QFETCH(QString, caption);
  QFETCH(int, bitmap);
  QFETCH(bool, buttonEnabledAtStart);
  std::vector<SimSpec> sims;
  // Maps indices to fixture simulators: 4 is CFS2, 5 is FS2002, anything else FS2004.
  for (int r : found) sims.push_back(r == 4 ? Cfs2() : r == 5 ? Fs2002() : Fs2004());
  SimPrefix prefix(sims);
  if (stored != -100) m_settings->SetDefaultSim(stored);
  CAirportSearchDlg dlg;
  // FindSimulators runs on a dialog that has not been initialised. It sets the index, caption and
  // picture without any loader.
  QCOMPARE(dlg.FindSimulators(), 1);
  QCOMPARE(dlg.simIndex(), row);
  QCOMPARE(SimButton(dlg)->text(), caption);
  QCOMPARE(SimPicture(dlg)->property("bitmapId").toInt(), bitmap);
  QCOMPARE(SimButton(dlg)->isEnabled(), buttonEnabledAtStart);
  // Ok stores the row in use, a fallback the user never chose included.
  dlg.OnOK();
  QCOMPARE(m_settings->DefaultSim(), row);
}

void MainWindowTest::escapeBeepsCloseRequestAndOkStoreAndEnd_data() {
  QTest::addColumn<bool>("byCloseRequest");
  QTest::newRow("Ok") << false;
  QTest::newRow("close box, Alt+F4") << true;
}

void MainWindowTest::escapeBeepsCloseRequestAndOkStoreAndEnd() {
  QFETCH(bool, byCloseRequest);
  SimPrefix prefix({Cfs2(), Fs2002()});
  // Stored 4 before the window starts, so the window opens on CFS2.
  m_settings->SetDefaultSim(4);
  auto dlg = Start();
  QVERIFY(dlg);
  QCOMPARE(dlg->simIndex(), 4);
  QSignalSpy beeps(wexo::ui::Beeper::instance(), &wexo::ui::Beeper::beeped);
  QSignalSpy finished(dlg.get(), &QDialog::finished);
  // Escape guards against closing by accident while typing.
  QTest::keyClick(NameEdit(*dlg), Qt::Key_Escape);
  QCOMPARE(beeps.count(), 1);
  QCOMPARE(beeps.at(0), QVariantList({800, 100}));
  QVERIFY(dlg->isVisible());
  QCOMPARE(finished.count(), 0);
  // Overwritten with 5 so that the final check proves the close itself stored 4.
  m_settings->SetDefaultSim(5);
  // Both the close request and Ok end the window as Accepted, without a beep.
  if (byCloseRequest)
    QVERIFY(dlg->close());
  else
    dlg->findChild<QPushButton*>("m_okButton")->click();
  QCOMPARE(beeps.count(), 1);
  QCOMPARE(finished.count(), 1);
  QCOMPARE(dlg->result(), int(QDialog::Accepted));
  QVERIFY(!dlg->isVisible());
  QCOMPARE(m_settings->DefaultSim(), 4);
}

void MainWindowTest::closeRequestWhileLoadingStopsTheLoader() {
  SimPrefix prefix({Fs2002()});
  QSignalSpy beeps(wexo::ui::Beeper::instance(), &wexo::ui::Beeper::beeped);
  CAirportSearchDlg dlg;
  QSignalSpy loaded(&dlg, &CAirportSearchDlg::loaderFinished);
  // The close comes straight after show, while the loader is still running.
  QVERIFY(dlg.OnInitDialog());
  dlg.show();
  QVERIFY(dlg.isLoading());
  QVERIFY(dlg.close());
  // The loader is stopped before close returns, since isLoading is already false.
  QVERIFY(!dlg.isLoading());
  QVERIFY(!dlg.isVisible());
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  // The default still gets stored. No beep, unlike Escape or reject during a load.
  QCOMPARE(m_settings->DefaultSim(), 5);
  QCOMPARE(beeps.count(), 0);
  // Whatever the loader had posted before it stopped is dropped: the closed
  // window is never filled.
  QTest::qWait(50);
  QCOMPARE(loaded.count(), 0);
  QCOMPARE(ResultList(dlg)->rowCountShown(), 0);
}

void MainWindowTest::enterMovesOnAsTab() {
  SimPrefix prefix({Fs2002()});
  auto dlg = Start();
  QVERIFY(dlg);
  dlg->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
  NameEdit(*dlg)->setFocus();
  // Return in the name field moves the focus on to the identifier field.
  QTest::keyClick(NameEdit(*dlg), Qt::Key_Return);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(IdEdit(*dlg)));
  // The keypad Enter acts the same, moving on to the "Ne&w search" button.
  QTest::keyClick(IdEdit(*dlg), Qt::Key_Enter);
  QCOMPARE(QApplication::focusWidget(), dlg->findChild<QWidget*>("m_newSearchButton"));
  // Enter on Ok moves on too: it never presses the button.
  auto* ok = dlg->findChild<QPushButton*>("m_okButton");
  ok->setFocus();
  QSignalSpy finished(dlg.get(), &QDialog::finished);
  // Ok is the default button, yet Return on it neither finishes the dialog nor presses it.
  QTest::keyClick(ok, Qt::Key_Return);
  QCOMPARE(finished.count(), 0);
  QVERIFY(dlg->isVisible());
  // Ok is last in the tab order, so the focus wraps round to the name field, first in the order.
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(NameEdit(*dlg)));
}

void MainWindowTest::tooltipsSitOnLabelsAndButtons() {
  SimPrefix prefix({Fs2002()});
  auto dlg = Start();
  QVERIFY(dlg);
  // Pairs of the "controlId" property and the tip text, with each line break read as a space.
  const std::pair<int, QString> tips[] = {
      {1018, "If you know the name of the airport you'd like to find, type it here."},
      {1019, "If you know the Airport Identification number of the airport you'd like to use, type it here."},
      {1002, "Click to clear fields and search again."},
      {1017, "Select an installed Flight Simulator version"},
      {1027, "Filter your search results by region, country, state, province, or city."},
      {1021, "Narrow your search by choosing a global region."},
      {1023, "Limit your search to airports within a particular country or geographic region."},
      {1022, "Limit your search to airports within a particular state or province around the world."},
      {1024, "Choose from any city in the world that has a landing strip."},
      {1025, "Choose a runway or starting location after you have chosen an airport."},
      {1030, "Find the words you type anywhere in the airport's name, in any order."},
      {1, "Quit"},
  };
  const QFontMetrics fm(QToolTip::font());
  int withTips = 0;
  // Counts every child with any tooltip: 20 in all.
  for (QWidget* w : dlg->findChildren<QWidget*>()) withTips += w->toolTip().isEmpty() ? 0 : 1;
  // Twelve in the template, and one on each of the eight controls of the
  // facts filter row, wrapped alike.
  QCOMPARE(withTips, 12 + 8);
  // Every line of each facts-row tip must fit kTipWidth in the tooltip font.
  for (QWidget* w : dlg->findChild<QWidget*>("m_factsRow")->findChildren<QWidget*>()) {
    for (const QString& line : w->toolTip().split('\n'))
      QVERIFY2(fm.horizontalAdvance(line) <= wexo::ui::kTipWidth, qPrintable(line));
  }
  for (const auto& [id, text] : tips) {
    QWidget* control = nullptr;
    // The loop keeps the last widget carrying the id, and fails if none does.
    for (QWidget* w : dlg->findChildren<QWidget*>())
      if (w->property("controlId").toInt() == id) control = w;
    QVERIFY2(control, qPrintable(QString::number(id)));
    QString tip = control->toolTip();
    for (const QString& line : tip.split('\n'))
      QVERIFY2(fm.horizontalAdvance(line) <= wexo::ui::kTipWidth, qPrintable(line));
    // replace changes tip in place. This comes after the width checks, which need the original
    // lines.
    QCOMPARE(tip.replace('\n', ' '), text);
  }
  // The fields and lists beside the labels have none of their own.
  QVERIFY(NameEdit(*dlg)->toolTip().isEmpty());
  QVERIFY(CityCombo(*dlg)->toolTip().isEmpty());
  // Qt shows tooltips even while this window is inactive.
  QVERIFY(dlg->testAttribute(Qt::WA_AlwaysShowToolTips));
}

void MainWindowTest::templateLayoutAndTabOrder() {
  SimPrefix prefix({Fs2002()});
  // Built without OnInitDialog, so only the static template is checked.
  CAirportSearchDlg dlg;
  QCOMPARE(dlg.windowTitle(), QString("Wexo Airports"));
  const std::pair<const char*, QString> texts[] = {{"m_nameLabel", "Airport &Name:"},
                                                   {"m_idLabel", "Airport &ID:"},
                                                   {"m_regionLabel", "&Global region:"},
                                                   {"m_countryLabel", "&Country/Region:"},
                                                   {"m_stateLabel", "State/&Province"},
                                                   {"m_cityLabel", "Ci&ty:"},
                                                   {"m_runwayLabel", "Runway/St&arting Position:"}};
  // The '&' in each label marks its keyboard shortcut letter.
  for (const auto& [name, text] : texts) QCOMPARE(dlg.findChild<QLabel*>(name)->text(), text);
  QCOMPARE(dlg.findChild<QPushButton*>("m_newSearchButton")->text(), QString("Ne&w search"));
  QCOMPARE(dlg.findChild<QPushButton*>("m_helpButton")->text(), QString("Help"));
  QCOMPARE(dlg.findChild<QPushButton*>("m_aboutButton")->text(), QString("A&bout"));
  QCOMPARE(dlg.findChild<QPushButton*>("m_okButton")->text(), QString("Ok"));
  QVERIFY(dlg.findChild<QPushButton*>("m_okButton")->isDefault());
  QCOMPARE(dlg.findChild<QGroupBox*>("m_searchGroup")->title(), QString(" Search For :"));
  QCOMPARE(dlg.findChild<QGroupBox*>("m_resultsGroup")->title(), QString(" Search &Results "));
  QCOMPARE(dlg.findChild<QGroupBox*>("m_filterGroup")->title(), QString(" Filter Search Results By "));
  // The buddy link lets the label's shortcut move the focus to the field it names.
  QCOMPARE(dlg.findChild<QLabel*>("m_nameLabel")->buddy(), static_cast<QWidget*>(NameEdit(dlg)));
  QCOMPARE(dlg.findChild<QLabel*>("m_cityLabel")->buddy(), static_cast<QWidget*>(CityCombo(dlg)));
  QCOMPARE(LoadingLabel(dlg)->alignment() & Qt::AlignRight, Qt::AlignRight);

  // Tab order is the template order.
  const char* order[] = {
      "m_nameEdit",     "m_idEdit",      "m_newSearchButton",    "m_simButton",     "m_resultList", "m_map",
      "m_mapButton",    "m_regionCombo", "m_countryCombo",       "m_stateCombo",    "m_cityCombo",  "m_runwayCombo",
      "m_wordsCheck",   "m_nearEdit",    "m_nearSelectedButton", "m_minRadiusSpin", "m_radiusSpin", "m_minRunwaySpin",
      "m_surfaceCombo", "m_ilsCheck",    "m_serviceCombo",       "m_aboutButton",   "m_helpButton", "m_okButton"};
  QWidget* w = dlg.findChild<QWidget*>(order[0]);
  for (size_t i = 1; i < std::size(order); ++i) {
    w = w->nextInFocusChain();
    // A spin box's own edit follows it in the chain.
    while (w->focusPolicy() == Qt::NoFocus || w->objectName() == "qt_spinbox_lineedit") w = w->nextInFocusChain();
    QCOMPARE(w->objectName(), QString(order[i]));
  }

  // Places scale with the dialog font's base units: the "Ok" button at
  // 325,257 and the list at 15,60 keep their ratio to the 380 x 294 window
  // (one row of facts filters below the rest).
  const QRect ok = dlg.findChild<QPushButton*>("m_okButton")->geometry();
  // Worked numbers: if the window were 760 wide, Ok at x 650 gives 650 * 380 / 760 = 325.
  QCOMPARE(qRound(ok.x() * 380.0 / dlg.width()), 325);
  QCOMPARE(qRound(ok.y() * 294.0 / dlg.height()), 257);
  // The list shares its place, a splitter, with the map pane (hidden here).
  const QRect list = dlg.findChild<QWidget*>("m_resultSplitter")->geometry();
  QCOMPARE(qRound(list.x() * 380.0 / dlg.width()), 15);
  // 350 is the 380-wide window less 15 on each side.
  QCOMPARE(qRound(list.width() * 380.0 / dlg.width()), 350);
  // Every control lies inside the window.
  for (QWidget* child : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    QVERIFY2(dlg.rect().contains(child->geometry()), qPrintable(child->objectName()));
}

void MainWindowTest::screenshots() {
  SimPrefix prefix({Cfs2(), Fs2002()});
  const QString dir = wexo::uitest::ScreenshotDir();
  CAirportSearchDlg dlg;
  QVERIFY(dlg.OnInitDialog());
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  // Before the loader has handed anything over: empty lists.
  if (dlg.isLoading()) QVERIFY(dlg.grab().save(dir + "/main_window_empty.png"));
  QVERIFY(QTest::qWaitFor([&] { return !dlg.isLoading(); }, 20000));
  QVERIFY(dlg.grab().save(dir + "/main_window_loaded.png"));
  Choose(RegionCombo(dlg), "North America");
  QTest::keyClicks(NameEdit(dlg), "s");
  QVERIFY(dlg.grab().save(dir + "/main_window_filtered.png"));
  // "szz" matches nothing, so this picture shows the list with no rows.
  QTest::keyClicks(NameEdit(dlg), "zz");
  QVERIFY(dlg.grab().save(dir + "/main_window_no_rows.png"));
}

void MainWindowTest::sampleSimulator() {
  // The generated sample, when the build made it, beside the pictures' folder.
  const QString sample = QDir(QStringLiteral(WEXO_SCREENSHOT_DIR "/../sample")).absolutePath();
  // The test is skipped, not failed, when the sample's registry file is absent.
  if (!QFile::exists(sample + "/system.reg")) QSKIP("the sample simulator has not been generated");
  // Points the Wine prefix at the sample for the rest of this test.
  wexo::testing::ScopedWinePrefix scoped(sample.toStdString());
  auto dlg = Start();
  QVERIFY(dlg);
  QCOMPARE(SimButton(*dlg)->text(), QString("FS22"));
  const int all = ResultList(*dlg)->rowCountShown();
  // The sample holds more than 1000 airports, all listed by the first search.
  QVERIFY(all > 1000);
  QCOMPARE(FoundLabel(*dlg)->text(), QString("(%1 airports found)").arg(all));
  QTest::keyClicks(NameEdit(*dlg), "san");
  const QStringList names = Column(*dlg, 0);
  QVERIFY(!names.isEmpty() && names.size() < all);
  // Letters match whatever their case and accents ("Sânpetru").
  bool accented = false;
  for (const QString& name : names) {
    // NFD splits each accented letter into base plus mark, and \p{Mn} strips the marks. "Sânpetru"
    // becomes "Sanpetru", which differs from the name and so counts as accented.
    const QString bare = name.normalized(QString::NormalizationForm_D).remove(QRegularExpression("\\p{Mn}"));
    accented = accented || bare != name;
    QVERIFY2(bare.startsWith("san", Qt::CaseInsensitive), qPrintable(name));
  }
  // At least one match had to be accented, so an accented name matched plain "san".
  QVERIFY(accented);
  QVERIFY(dlg->grab().save(wexo::uitest::ScreenshotDir() + "/main_window_sample.png"));
}

void MainWindowTest::contextMenuCommandsActOnTheMarkedRow() {
  SimPrefix prefix({Fs2002()});
  ErrorBoxRecorder answerer;
  CAirportSearchDlg dlg;
  QVERIFY(dlg.OnInitDialog());
  dlg.show();
  // While the loader owns the rows the commands act on nothing.
  dlg.OnFacilityInformation();
  dlg.OnProperties();
  QVERIFY(QTest::qWaitFor([&] { return !dlg.isLoading(); }, 20000));
  QCOMPARE(answerer.boxes().size(), size_t(0));

  // The menu opens on a right click, holding its two commands, then the
  // three that take rows out of the window.
  QStringList texts;
  // Records each action's text, with separators as "-", then closes the menu so the test can go
  // on.
  const auto answer7 = WHEN_SHOWN(QMenu, [&](QMenu* menu) {
    for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QString("-") : a->text());
    menu->close();
  });
  // The signal is emitted directly instead of faking a real right click.
  emit ResultList(dlg)->customContextMenuRequested(QPoint(5, 5));
  QCOMPARE(texts, QStringList({"&Facility Information...", "-", "Proper&ties...", "-", "&Copy", "&Export...",
                               "Copy as co&mmand"}));

  // With a row marked the command reaches that airport: its scenery file is
  // not in the fixture's catalogue, so the command reports the GUID.
  ResultList(dlg)->SetSelectionMark(0);
  dlg.OnFacilityInformation();
  QCOMPARE(answerer.boxes().size(), size_t(1));
  QVERIFY2(answerer.boxes()[0].shown.contains("Cannot get file name for GUID<00000000, 00000000, 00000000, 00000000>."),
           qPrintable(answerer.boxes()[0].shown));
}

// QTEST_MAIN builds the QApplication and runs the cases. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
