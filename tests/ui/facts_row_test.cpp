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
  std::unique_ptr<ScopedSettings> m_settings;
  std::unique_ptr<wexo::testing::ScopedWinePrefix> m_prefix;
  std::unique_ptr<CAirportSearchDlg> m_dlg;
  XAirportFactsRow* m_row = nullptr;
};

void FactsRowTest::init() {
  // This one brings simulators of its own.
  const QByteArray test = QTest::currentTestFunction();
  if (test == "factsAreReadAgainForAnotherSimulator" || test == "mnemonicsDoNotClash") {
    m_settings = std::make_unique<ScopedSettings>();
    return;
  }
  if (!QFile::exists(SampleFolder() + "/system.reg")) QSKIP("the sample simulator has not been generated");
  m_settings = std::make_unique<ScopedSettings>();
  m_prefix = std::make_unique<wexo::testing::ScopedWinePrefix>(SampleFolder().toStdString());
  m_dlg = std::make_unique<CAirportSearchDlg>();
  QVERIFY(m_dlg->OnInitDialog());
  m_dlg->show();
  QVERIFY(QTest::qWaitFor([&] { return !m_dlg->isLoading(); }, 30000));
  m_row = m_dlg->m_factsRow;
  QVERIFY(m_row);
}

void FactsRowTest::cleanup() {
  m_dlg.reset();
  m_prefix.reset();
  m_settings.reset();
}

void FactsRowTest::controlsWaitForTheFacts() {
  // The name field works at once; the facts controls only with the facts.
  QVERIFY(m_dlg->m_nameEdit->isEnabled());
  if (!m_row->factsReady()) {
    QVERIFY(!m_row->nearEdit()->isEnabled());
    QVERIFY(!m_row->runwaySpin()->isEnabled());
    QTest::keyClicks(m_dlg->m_nameEdit, "sea");
    QVERIFY(m_dlg->m_foundLabel->text().contains(" of "));
  }
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  for (QWidget* w : std::initializer_list<QWidget*>{m_row->nearEdit(), m_row->selectedButton(), m_row->radiusSpin(),
                                                    m_row->runwaySpin(), m_row->surfaceCombo(), m_row->ilsCheck(),
                                                    m_row->serviceCombo()}) {
    QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
  }
  QVERIFY(!m_row->progressLabel()->isVisible());
  QVERIFY(m_row->facts()->KnownCount() > 40000);
}

void FactsRowTest::filtersNarrowTheListLive() {
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  const int all = m_dlg->m_resultList->rowCountShown();
  QSignalSpy searches(m_dlg.get(), &CAirportSearchDlg::airportListFilled);
  int last = all;
  // Each change searches again and the count text counts what is kept.
  auto narrowed = [&](const char* what) {
    const int now = m_dlg->m_resultList->rowCountShown();
    QVERIFY2(now < last && now > 0, what);
    QCOMPARE(m_dlg->m_foundLabel->text(), QString("(%1 of %2 airports found)").arg(now).arg(all));
    last = now;
  };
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
  Choose(m_row->surfaceCombo(), "Surface");
  QTest::mouseClick(m_row->ilsCheck(), Qt::LeftButton);
  Choose(m_row->serviceCombo(), "Service");
  QCOMPARE(m_dlg->m_resultList->rowCountShown(), all);
  QCOMPARE(m_dlg->m_foundLabel->text(), QString("(%1 airports found)").arg(all));
}

void FactsRowTest::distanceColumnsAppearAndOrder() {
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  const int all = m_dlg->m_resultList->rowCountShown();
  QCOMPARE(m_dlg->m_resultList->model()->columnCount(), 6);
  QTest::keyClicks(m_row->nearEdit(), "KSEA");
  // A reference point alone keeps every airport and adds two columns.
  QCOMPARE(m_dlg->m_resultList->rowCountShown(), all);
  QCOMPARE(m_dlg->m_resultList->model()->columnCount(), 8);
  QCOMPARE(m_dlg->m_resultList->model()->headerData(6, Qt::Horizontal).toString(), QString("Distance (nm)"));
  QCOMPARE(m_dlg->m_resultList->model()->headerData(7, Qt::Horizontal).toString(), QString("Bearing"));
  m_row->radiusSpin()->setValue(30);
  const QList<double> within = Distances(*m_dlg);
  QVERIFY(within.size() > 3 && within.size() < all);
  for (double d : within) QVERIFY(d >= 0 && d <= 30.0);
  for (const QString& b : Column(*m_dlg, 7)) QVERIFY(b.toInt() >= 0 && b.toInt() <= 359);

  ClickHeading(m_dlg->m_resultList, 6);
  QList<double> up = Distances(*m_dlg);
  QVERIFY(std::is_sorted(up.begin(), up.end()));
  QCOMPARE(Column(*m_dlg, 1).first(), QString("KSEA"));
  QCOMPARE(Column(*m_dlg, 6).first(), QString("0.0"));
  ClickHeading(m_dlg->m_resultList, 6);
  QList<double> down = Distances(*m_dlg);
  QVERIFY(std::is_sorted(down.rbegin(), down.rend()));
  QCOMPARE(down.size(), up.size());
  QVERIFY(m_dlg->grab().save(wexo::uitest::ScreenshotDir() + "/facts_row_near_ksea.png"));

  // Without a reference point the columns go again.
  m_row->nearEdit()->clear();
  QCOMPARE(m_dlg->m_resultList->model()->columnCount(), 6);
  QCOMPARE(m_dlg->m_resultList->rowCountShown(), all);
}

void FactsRowTest::answersTheSeattleQuestionAsTheCoreDoes() {
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  // "Hard runway of at least 6,000 ft with an ILS within 60 nm of KSEA".
  QTest::keyClicks(m_row->nearEdit(), "ksea");
  m_row->radiusSpin()->setValue(60);
  m_row->runwaySpin()->setValue(6000);
  Choose(m_row->surfaceCombo(), "Hard");
  QTest::mouseClick(m_row->ilsCheck(), Qt::LeftButton);

  // The same question put to the core over facts read afresh.
  const wexo::FacilityIndex& index = *m_dlg->m_index;
  const std::string folder = *wexo::SimPath(m_dlg->m_sims, m_dlg->m_simIndex);
  const wexo::AirportFactsTable facts =
      wexo::ReadAirportFacts(wexo::PlanFactsRead(index, *m_dlg->m_catalogue, m_dlg->m_prefix, folder));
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
  QCOMPARE(Column(*m_dlg, 1), idents);
  QCOMPARE(m_dlg->m_foundLabel->text(), QString::fromStdString(expected.countText));
}

void FactsRowTest::selectedAirportBecomesTheReference() {
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 30000));
  QTest::keyClicks(m_dlg->m_idEdit, "KPDX");
  QVERIFY(m_dlg->m_resultList->rowCountShown() >= 1);
  m_dlg->m_resultList->SetSelectionMark(0);
  QTest::mouseClick(m_row->selectedButton(), Qt::LeftButton);
  QCOMPARE(m_row->nearEdit()->text(), Column(*m_dlg, 1).first());
  QCOMPARE(Column(*m_dlg, 6).first(), QString("0.0"));
}

void FactsRowTest::wordsMatchAnywhereInTheName() {
  QCheckBox* words = m_dlg->m_wordsCheck;
  QCOMPARE(words->text(), QString("&Match words anywhere"));
  QVERIFY(!words->isChecked());
  QTest::keyClicks(m_dlg->m_nameEdit, "heathrow");
  // Off: only names that begin with it.
  const QStringList starting = Column(*m_dlg, 0);
  for (const QString& name : starting) QVERIFY2(name.startsWith("heathrow", Qt::CaseInsensitive), qPrintable(name));
  QVERIFY(!starting.contains("London Heathrow Airport"));
  QTest::mouseClick(words, Qt::LeftButton);
  const QStringList names = Column(*m_dlg, 0);
  QVERIFY(names.contains("London Heathrow Airport"));
  QVERIFY(names.size() > starting.size());
  for (const QString& name : names) QVERIFY2(name.contains("heathrow", Qt::CaseInsensitive), qPrintable(name));
  m_dlg->m_nameEdit->clear();
  QTest::keyClicks(m_dlg->m_nameEdit, "int san");
  const QStringList both = Column(*m_dlg, 0);
  QVERIFY(!both.isEmpty());
  for (const QString& name : both) {
    QVERIFY2(name.contains(QRegularExpression("(^|[ \\-/(),.&])int", QRegularExpression::CaseInsensitiveOption)),
             qPrintable(name));
    QVERIFY2(name.contains(QRegularExpression("(^|[ \\-/(),.&])san", QRegularExpression::CaseInsensitiveOption)),
             qPrintable(name));
  }
}

void FactsRowTest::runwayListFillsForTheSelectedAirport() {
  XFlatComboBox* runways = m_dlg->m_runwayCombo;
  QCOMPARE(runways->count(), 0);
  QTest::keyClicks(m_dlg->m_idEdit, "KSEA");
  const int kseaRow = int(Column(*m_dlg, 1).indexOf("KSEA"));
  QVERIFY(kseaRow >= 0);
  m_dlg->m_resultList->setCurrentIndex(m_dlg->m_resultList->model()->index(kseaRow, 0));
  QVERIFY(runways->count() >= 2);
  QStringList items;
  for (int i = 0; i < runways->count(); ++i) items << runways->itemText(i);
  QVERIFY2(items.first().startsWith("Runway "), qPrintable(items.join('|')));
  QVERIFY2(items.filter(" ft  ").size() >= 2, qPrintable(items.join('|')));
  // Both ends of each runway: an even number of runway items, unless helipads.
  QVERIFY2(!items.filter("ILS ").isEmpty(), qPrintable(items.join('|')));

  // Choosing an item changes no other control.
  const QString count = m_dlg->m_foundLabel->text();
  const QStringList rows = Column(*m_dlg, 0);
  runways->setCurrentIndex(1);
  emit runways->activated(1);
  QCOMPARE(m_dlg->m_foundLabel->text(), count);
  QCOMPARE(Column(*m_dlg, 0), rows);
  QCOMPARE(m_dlg->m_idEdit->text(), QString("KSEA"));
  QVERIFY(m_dlg->grab().save(wexo::uitest::ScreenshotDir() + "/facts_row_runways.png"));

  // Another airport lists its own places; no row, no places.
  m_dlg->m_idEdit->clear();
  QTest::keyClicks(m_dlg->m_idEdit, "KBFI");
  m_dlg->m_resultList->setCurrentIndex(m_dlg->m_resultList->model()->index(0, 0));
  QStringList other;
  for (int i = 0; i < runways->count(); ++i) other << runways->itemText(i);
  QVERIFY(!other.isEmpty() && other != items);
  QTest::keyClicks(m_dlg->m_idEdit, "ZZZZ");
  QCOMPARE(runways->count(), 0);
}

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
  m_row = m_dlg->m_factsRow;
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 20000));
  // The fixture's scenery files are not in its catalogue: a table of
  // airports without facts, one per airport.
  QCOMPARE(m_row->facts()->size(), size_t(wexo::uitest::kWorldAirports));
  QCOMPARE(m_row->facts()->KnownCount(), size_t(0));
  const auto before = m_row->facts();
  QTest::mouseClick(m_row->ilsCheck(), Qt::LeftButton);
  QCOMPARE(m_dlg->m_foundLabel->text(), QString("(0 of 12 airports found)"));

  auto choose = WHEN_SHOWN(CSelectSimDlg, [](CSelectSimDlg* sel) {
    sel->m_simCombo->setCurrentIndex(0);
    sel->findChild<QPushButton*>("m_okButton")->click();
  });
  m_dlg->m_simButton->click();
  QCOMPARE(m_dlg->m_simIndex, 4);
  QVERIFY(QTest::qWaitFor([&] { return m_row->factsReady(); }, 20000));
  QVERIFY(m_row->facts() != before);
  QCOMPARE(m_row->facts()->size(), size_t(2));
  // The ILS box is still checked: the new simulator's list obeys it.
  QCOMPARE(m_dlg->m_foundLabel->text(), QString("(0 of 2 airports found)"));
  QTest::mouseClick(m_row->ilsCheck(), Qt::LeftButton);
  QCOMPARE(m_dlg->m_foundLabel->text(), QString("(2 airports found)"));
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
