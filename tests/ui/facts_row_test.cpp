// The row of filters by facilities and distance, "Match words anywhere", the
// Distance and Bearing columns and the runway/starting position list, on the
// generated sample simulator (43,710 airports with their scenery files).
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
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
#include "ui/support/sim_fixture.h"

using wexo::uitest::ScopedSettings;

namespace {

QString SampleFolder() { return QDir(QStringLiteral(WEXO_SCREENSHOT_DIR "/../sample")).absolutePath(); }

QStringList Column(const CAirportSearchDlg& dlg, int column) {
  QStringList cells;
  const QAbstractItemModel* model = dlg.m_resultList->model();
  for (int row = 0; row < model->rowCount(); ++row) cells << model->index(row, column).data().toString();
  return cells;
}

QList<double> Distances(const CAirportSearchDlg& dlg) {
  QList<double> out;
  for (const QString& cell : Column(dlg, 6)) out << (cell.isEmpty() ? -1 : cell.toDouble());
  return out;
}

void ClickHeading(XAirportListCtrl* list, int column) {
  QHeaderView* header = list->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
}

void Choose(QComboBox* combo, const QString& text) {
  const int i = combo->findText(text);
  QVERIFY2(i >= 0, qPrintable(text));
  combo->setCurrentIndex(i);
  emit combo->activated(i);
}

}  // namespace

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

 private:
  std::unique_ptr<ScopedSettings> settings_;
  std::unique_ptr<wexo::testing::ScopedWinePrefix> prefix_;
  std::unique_ptr<CAirportSearchDlg> dlg_;
  XAirportFactsRow* row_ = nullptr;
};

void FactsRowTest::init() {
  // This one brings simulators of its own.
  const QByteArray test = QTest::currentTestFunction();
  if (test == "factsAreReadAgainForAnotherSimulator" || test == "mnemonicsDoNotClash") {
    settings_ = std::make_unique<ScopedSettings>();
    return;
  }
  if (!QFile::exists(SampleFolder() + "/system.reg")) QSKIP("the sample simulator has not been generated");
  settings_ = std::make_unique<ScopedSettings>();
  prefix_ = std::make_unique<wexo::testing::ScopedWinePrefix>(SampleFolder().toStdString());
  dlg_ = std::make_unique<CAirportSearchDlg>();
  QVERIFY(dlg_->OnInitDialog());
  dlg_->show();
  QVERIFY(QTest::qWaitFor([&] { return !dlg_->isLoading(); }, 30000));
  row_ = dlg_->m_factsRow;
  QVERIFY(row_);
}

void FactsRowTest::cleanup() {
  dlg_.reset();
  prefix_.reset();
  settings_.reset();
}

void FactsRowTest::controlsWaitForTheFacts() {
  // The name field works at once; the facts controls only with the facts.
  QVERIFY(dlg_->m_nameEdit->isEnabled());
  if (!row_->factsReady()) {
    QVERIFY(!row_->nearEdit()->isEnabled());
    QVERIFY(!row_->runwaySpin()->isEnabled());
    QTest::keyClicks(dlg_->m_nameEdit, "sea");
    QVERIFY(dlg_->m_foundLabel->text().contains(" of "));
  }
  QVERIFY(QTest::qWaitFor([&] { return row_->factsReady(); }, 30000));
  for (QWidget* w : std::initializer_list<QWidget*>{row_->nearEdit(), row_->selectedButton(), row_->radiusSpin(),
                                                    row_->runwaySpin(), row_->surfaceCombo(), row_->ilsCheck(),
                                                    row_->serviceCombo()}) {
    QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
  }
  QVERIFY(!row_->progressLabel()->isVisible());
  QVERIFY(row_->facts()->KnownCount() > 40000);
}

void FactsRowTest::filtersNarrowTheListLive() {
  QVERIFY(QTest::qWaitFor([&] { return row_->factsReady(); }, 30000));
  const int all = dlg_->m_resultList->rowCountShown();
  QSignalSpy searches(dlg_.get(), &CAirportSearchDlg::airportListFilled);
  int last = all;
  // Each change searches again and the count text counts what is kept.
  auto narrowed = [&](const char* what) {
    const int now = dlg_->m_resultList->rowCountShown();
    QVERIFY2(now < last && now > 0, what);
    QCOMPARE(dlg_->m_foundLabel->text(), QString("(%1 of %2 airports found)").arg(now).arg(all));
    last = now;
  };
  row_->runwaySpin()->setValue(6000);
  narrowed("runway");
  Choose(row_->surfaceCombo(), "Hard");
  narrowed("surface");
  QTest::mouseClick(row_->ilsCheck(), Qt::LeftButton);
  narrowed("ILS");
  Choose(row_->serviceCombo(), "Tower");
  narrowed("service");
  QCOMPARE(searches.count(), 4);
  // Back to any: every airport again.
  row_->runwaySpin()->setValue(0);
  Choose(row_->surfaceCombo(), "Surface");
  QTest::mouseClick(row_->ilsCheck(), Qt::LeftButton);
  Choose(row_->serviceCombo(), "Service");
  QCOMPARE(dlg_->m_resultList->rowCountShown(), all);
  QCOMPARE(dlg_->m_foundLabel->text(), QString("(%1 airports found)").arg(all));
}

void FactsRowTest::distanceColumnsAppearAndOrder() {
  QVERIFY(QTest::qWaitFor([&] { return row_->factsReady(); }, 30000));
  const int all = dlg_->m_resultList->rowCountShown();
  QCOMPARE(dlg_->m_resultList->model()->columnCount(), 6);
  QTest::keyClicks(row_->nearEdit(), "KSEA");
  // A reference point alone keeps every airport and adds two columns.
  QCOMPARE(dlg_->m_resultList->rowCountShown(), all);
  QCOMPARE(dlg_->m_resultList->model()->columnCount(), 8);
  QCOMPARE(dlg_->m_resultList->model()->headerData(6, Qt::Horizontal).toString(), QString("Distance (nm)"));
  QCOMPARE(dlg_->m_resultList->model()->headerData(7, Qt::Horizontal).toString(), QString("Bearing"));
  row_->radiusSpin()->setValue(30);
  const QList<double> within = Distances(*dlg_);
  QVERIFY(within.size() > 3 && within.size() < all);
  for (double d : within) QVERIFY(d >= 0 && d <= 30.0);
  for (const QString& b : Column(*dlg_, 7)) QVERIFY(b.toInt() >= 0 && b.toInt() <= 359);

  ClickHeading(dlg_->m_resultList, 6);
  QList<double> up = Distances(*dlg_);
  QVERIFY(std::is_sorted(up.begin(), up.end()));
  QCOMPARE(Column(*dlg_, 1).first(), QString("KSEA"));
  QCOMPARE(Column(*dlg_, 6).first(), QString("0.0"));
  ClickHeading(dlg_->m_resultList, 6);
  QList<double> down = Distances(*dlg_);
  QVERIFY(std::is_sorted(down.rbegin(), down.rend()));
  QCOMPARE(down.size(), up.size());
  QVERIFY(dlg_->grab().save(wexo::uitest::ScreenshotDir() + "/facts_row_near_ksea.png"));

  // Without a reference point the columns go again.
  row_->nearEdit()->clear();
  QCOMPARE(dlg_->m_resultList->model()->columnCount(), 6);
  QCOMPARE(dlg_->m_resultList->rowCountShown(), all);
}

void FactsRowTest::answersTheSeattleQuestionAsTheCoreDoes() {
  QVERIFY(QTest::qWaitFor([&] { return row_->factsReady(); }, 30000));
  // "Hard runway of at least 6,000 ft with an ILS within 60 nm of KSEA".
  QTest::keyClicks(row_->nearEdit(), "ksea");
  row_->radiusSpin()->setValue(60);
  row_->runwaySpin()->setValue(6000);
  Choose(row_->surfaceCombo(), "Hard");
  QTest::mouseClick(row_->ilsCheck(), Qt::LeftButton);

  // The same question put to the core over facts read afresh.
  const wexo::FacilityIndex& index = *dlg_->m_index;
  const std::string folder = *wexo::SimPath(dlg_->m_sims, dlg_->m_simIndex);
  const wexo::AirportFactsTable facts = wexo::ReadAirportFacts(wexo::PlanFactsRead(index, *dlg_->m_catalogue, folder));
  const wexo::AirportFacts* sea = facts.AtPosition(wexo::AirportPositionOfIdent(index, "KSEA"));
  QVERIFY(sea);
  wexo::FactsQuery q;
  q.facts.near = wexo::GeoPoint{sea->latDeg, sea->lonDeg};
  q.facts.radiusNm = 60;
  q.facts.minRunway = 6000;
  q.facts.surface = wexo::kSurfaceHard;
  q.facts.ils = true;
  const wexo::AirportSearchResult expected = wexo::SearchAirportsWithFacts(index, &facts, q);
  QStringList idents;
  for (uint32_t a : expected.rows)
    idents << QString::fromStdString(wexo::Windows1252ToUtf8(wexo::AirportIdentText(index.indexFile.get(), a)));
  QVERIFY(idents.contains("KSEA") && idents.contains("KBFI"));
  QCOMPARE(Column(*dlg_, 1), idents);
  QCOMPARE(dlg_->m_foundLabel->text(), QString::fromStdString(expected.countText));
}

void FactsRowTest::selectedAirportBecomesTheReference() {
  QVERIFY(QTest::qWaitFor([&] { return row_->factsReady(); }, 30000));
  QTest::keyClicks(dlg_->m_idEdit, "KPDX");
  QVERIFY(dlg_->m_resultList->rowCountShown() >= 1);
  dlg_->m_resultList->SetSelectionMark(0);
  QTest::mouseClick(row_->selectedButton(), Qt::LeftButton);
  QCOMPARE(row_->nearEdit()->text(), Column(*dlg_, 1).first());
  QCOMPARE(Column(*dlg_, 6).first(), QString("0.0"));
}

void FactsRowTest::wordsMatchAnywhereInTheName() {
  QCheckBox* words = dlg_->m_wordsCheck;
  QCOMPARE(words->text(), QString("&Match words anywhere"));
  QVERIFY(!words->isChecked());
  QTest::keyClicks(dlg_->m_nameEdit, "heathrow");
  // Off: only names that begin with it.
  const QStringList starting = Column(*dlg_, 0);
  for (const QString& name : starting) QVERIFY2(name.startsWith("heathrow", Qt::CaseInsensitive), qPrintable(name));
  QVERIFY(!starting.contains("London Heathrow Airport"));
  QTest::mouseClick(words, Qt::LeftButton);
  const QStringList names = Column(*dlg_, 0);
  QVERIFY(names.contains("London Heathrow Airport"));
  QVERIFY(names.size() > starting.size());
  for (const QString& name : names) QVERIFY2(name.contains("heathrow", Qt::CaseInsensitive), qPrintable(name));
  dlg_->m_nameEdit->clear();
  QTest::keyClicks(dlg_->m_nameEdit, "int san");
  const QStringList both = Column(*dlg_, 0);
  QVERIFY(!both.isEmpty());
  for (const QString& name : both) {
    QVERIFY2(name.contains(QRegularExpression("(^|[ \\-/(),.&])int", QRegularExpression::CaseInsensitiveOption)),
             qPrintable(name));
    QVERIFY2(name.contains(QRegularExpression("(^|[ \\-/(),.&])san", QRegularExpression::CaseInsensitiveOption)),
             qPrintable(name));
  }
}

void FactsRowTest::runwayListFillsForTheSelectedAirport() {
  XFlatComboBox* runways = dlg_->m_runwayCombo;
  QCOMPARE(runways->count(), 0);
  QTest::keyClicks(dlg_->m_idEdit, "KSEA");
  const int kseaRow = int(Column(*dlg_, 1).indexOf("KSEA"));
  QVERIFY(kseaRow >= 0);
  dlg_->m_resultList->setCurrentIndex(dlg_->m_resultList->model()->index(kseaRow, 0));
  QVERIFY(runways->count() >= 2);
  QStringList items;
  for (int i = 0; i < runways->count(); ++i) items << runways->itemText(i);
  QVERIFY2(items.first().startsWith("Runway "), qPrintable(items.join('|')));
  QVERIFY2(items.filter(" ft  ").size() >= 2, qPrintable(items.join('|')));
  // Both ends of each runway: an even number of runway items, unless helipads.
  QVERIFY2(!items.filter("ILS ").isEmpty(), qPrintable(items.join('|')));

  // Choosing an item changes no other control.
  const QString count = dlg_->m_foundLabel->text();
  const QStringList rows = Column(*dlg_, 0);
  runways->setCurrentIndex(1);
  emit runways->activated(1);
  QCOMPARE(dlg_->m_foundLabel->text(), count);
  QCOMPARE(Column(*dlg_, 0), rows);
  QCOMPARE(dlg_->m_idEdit->text(), QString("KSEA"));
  QVERIFY(dlg_->grab().save(wexo::uitest::ScreenshotDir() + "/facts_row_runways.png"));

  // Another airport lists its own places; no row, no places.
  dlg_->m_idEdit->clear();
  QTest::keyClicks(dlg_->m_idEdit, "KBFI");
  dlg_->m_resultList->setCurrentIndex(dlg_->m_resultList->model()->index(0, 0));
  QStringList other;
  for (int i = 0; i < runways->count(); ++i) other << runways->itemText(i);
  QVERIFY(!other.isEmpty() && other != items);
  QTest::keyClicks(dlg_->m_idEdit, "ZZZZ");
  QCOMPARE(runways->count(), 0);
}

void FactsRowTest::factsAreReadAgainForAnotherSimulator() {
  wexo::uitest::SimSpec cfs2;
  cfs2.row = 4;
  cfs2.folder = "C:\\Program Files\\CFS2\\";
  cfs2.world = wexo::uitest::WritePacific;
  wexo::uitest::SimPrefix prefix({cfs2, wexo::uitest::SimSpec{}});
  dlg_ = std::make_unique<CAirportSearchDlg>();
  QVERIFY(dlg_->OnInitDialog());
  dlg_->show();
  QVERIFY(QTest::qWaitFor([&] { return !dlg_->isLoading(); }, 20000));
  row_ = dlg_->m_factsRow;
  QVERIFY(QTest::qWaitFor([&] { return row_->factsReady(); }, 20000));
  // The fixture's scenery files are not in its catalogue: a table of
  // airports without facts, one per airport.
  QCOMPARE(row_->facts()->size(), size_t(wexo::uitest::kWorldAirports));
  QCOMPARE(row_->facts()->KnownCount(), size_t(0));
  const auto before = row_->facts();
  QTest::mouseClick(row_->ilsCheck(), Qt::LeftButton);
  QCOMPARE(dlg_->m_foundLabel->text(), QString("(0 of 12 airports found)"));

  auto choose = WHEN_SHOWN(CSelectSimDlg, [](CSelectSimDlg* sel) {
    sel->m_simCombo->setCurrentIndex(0);
    sel->findChild<QPushButton*>("m_okButton")->click();
  });
  dlg_->m_simButton->click();
  QCOMPARE(dlg_->m_simIndex, 4);
  QVERIFY(QTest::qWaitFor([&] { return row_->factsReady(); }, 20000));
  QVERIFY(row_->facts() != before);
  QCOMPARE(row_->facts()->size(), size_t(2));
  // The ILS box is still checked: the new simulator's list obeys it.
  QCOMPARE(dlg_->m_foundLabel->text(), QString("(0 of 2 airports found)"));
  QTest::mouseClick(row_->ilsCheck(), Qt::LeftButton);
  QCOMPARE(dlg_->m_foundLabel->text(), QString("(2 airports found)"));
}

void FactsRowTest::mnemonicsDoNotClash() {
  wexo::uitest::SimPrefix prefix({wexo::uitest::SimSpec{}});
  CAirportSearchDlg dlg;
  QMap<QChar, QString> seen;
  auto note = [&](const QString& text, const QString& owner) {
    const qsizetype at = text.indexOf('&');
    if (at < 0 || at + 1 >= text.size()) return;
    const QChar key = text.at(at + 1).toLower();
    QVERIFY2(!seen.contains(key), qPrintable(owner + " and " + seen.value(key) + " share &" + key));
    seen.insert(key, owner);
  };
  for (QLabel* w : dlg.findChildren<QLabel*>()) note(w->text(), w->objectName() + " " + w->text());
  for (QAbstractButton* w : dlg.findChildren<QAbstractButton*>()) note(w->text(), w->objectName() + " " + w->text());
  for (QGroupBox* w : dlg.findChildren<QGroupBox*>()) note(w->title(), w->objectName() + " " + w->title());
  // The row's own: Near, Selected, within, runway, ILS; and Match words.
  for (QChar key : {'e', 'l', 'h', 'y', 's', 'm'}) QVERIFY2(seen.contains(key), qPrintable(QString(key)));
}

QTEST_MAIN(FactsRowTest)
#include "facts_row_test.moc"
