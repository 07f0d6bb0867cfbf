// The results list on its own: the tint by position, the notice of an empty
// list, the column fitting and the ordering by heading clicks.
#include <QHeaderView>
#include <QImage>
#include <QtTest>

#include "app/CellWidthEstimates.h"
#include "app/XAirportListCtrl.h"
#include "app/feedback.h"
#include "ui/support/sim_fixture.h"

namespace {

// The fixture's index pair, opened from a temporary folder.
struct OpenWorld {
  wexo::testing::TempDir dir;
  std::shared_ptr<wexo::FacilityIndex> index = std::make_shared<wexo::FacilityIndex>();
  std::vector<uint32_t> rows;  // every airport, ascending by name
  OpenWorld() {
    wexo::formats::IndexWriter w;
    wexo::uitest::WriteWorld(w);
    w.WriteTo(dir.path());
    std::string message;
    if (!wexo::OpenIndexPair(dir.path(), *index, &message)) qFatal("%s", message.c_str());
    rows = wexo::SearchAirports(*index, {}).rows;
  }
};

QStringList Names(const XAirportListCtrl& list) {
  QStringList names;
  for (int row = 0; row < list.model()->rowCount(); ++row) names << list.model()->index(row, 0).data().toString();
  return names;
}

// The colour of a cell's blank part: inside the cell, right of its text.
QRgb CellBackground(XAirportListCtrl& list, const QImage& viewport, int row, int column) {
  const int x = list.columnViewportPosition(column) + list.columnWidth(column) - 3;
  const int y = list.rowViewportPosition(row) + list.rowHeight(row) / 2;
  return viewport.pixel(x, y);
}

}  // namespace

class ResultListTest : public QObject {
  Q_OBJECT
 private slots:
  void emptyListShowsItsNoticeUnderTheHeader();
  void rowsOfEvenPositionAreTinted();
  void columnsFitHeadingsThenCells();
  void keepWiderKeepsAWiderColumn();
  void widthEstimatesAreEachAirportsOwn();
  void fittingFollowsTheRowsTheFontAndTheIndex();
  void headingClicksOrderRowsAndBeepWhenEmpty();
  void lockedRowsRefuseHeadingClicks();
  void rowsOfAClosedIndexAreNeverShown();
};

void ResultListTest::emptyListShowsItsNoticeUnderTheHeader() {
  XAirportListCtrl list;
  list.resize(500, 200);
  list.AutoSizeColumns(true);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  const QImage image = list.viewport()->grab().toImage();
  const QRgb base = list.palette().color(QPalette::Base).rgb();
  const QRgb text = list.palette().color(QPalette::WindowText).rgb();
  // Nothing but the window colour in the 5 pixels under the header.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < image.width(); ++x) QCOMPARE(image.pixel(x, y), base);
  // The notice: dark pixels in the line below, centred.
  const int lineHeight = list.fontMetrics().height();
  int left = image.width(), right = -1;
  for (int y = 5; y < 5 + lineHeight; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < qGray(base) - 60) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  QVERIFY(right > left);
  const int textWidth = list.fontMetrics().horizontalAdvance(XAirportListCtrl::kEmptyText);
  QVERIFY(std::abs((left + right) / 2 - image.width() / 2) <= 3);
  QVERIFY(right - left <= textWidth);
  Q_UNUSED(text);
  QVERIFY(list.viewport()->grab().save(wexo::uitest::ScreenshotDir() + "/result_list_empty.png"));

  // A row removes the notice.
  OpenWorld world;
  list.results()->SetRows(world.index, {world.rows[0]});
  const QImage withRow = list.viewport()->grab().toImage();
  const int below = list.rowViewportPosition(0) + list.rowHeight(0) + 8;
  for (int x = 0; x < withRow.width(); ++x) QCOMPARE(withRow.pixel(x, below), base);
}

void ResultListTest::rowsOfEvenPositionAreTinted() {
  OpenWorld world;
  XAirportListCtrl list;
  list.resize(800, 300);
  list.results()->SetRows(world.index, world.rows);
  list.AutoSizeColumns(false);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  const QRgb green = qRgb(117, 206, 117);
  const QRgb base = list.palette().color(QPalette::Base).rgb();
  QImage image = list.viewport()->grab().toImage();
  // Cells away from the current one (row 0, column 0), right of their text.
  QCOMPARE(CellBackground(list, image, 0, 5), green);
  QCOMPARE(CellBackground(list, image, 1, 2), base);
  QCOMPARE(CellBackground(list, image, 2, 0), green);
  QCOMPARE(CellBackground(list, image, 3, 5), base);
  QCOMPARE(CellBackground(list, image, 4, 3), green);

  // After a reordering the tint stays with the positions.
  const QString first = Names(list).first();
  list.OnColumnClick(0);  // same column: descending
  QCOMPARE(Names(list).last(), first);
  image = list.viewport()->grab().toImage();
  QCOMPARE(CellBackground(list, image, 0, 5), green);
  QCOMPARE(CellBackground(list, image, 1, 5), base);
  QCOMPARE(CellBackground(list, image, 2, 5), green);
  QVERIFY(list.grab().save(wexo::uitest::ScreenshotDir() + "/result_list_rows.png"));
}

void ResultListTest::columnsFitHeadingsThenCells() {
  OpenWorld world;
  XAirportListCtrl list;
  list.resize(800, 300);
  list.AutoSizeColumns(true);
  for (int c = 0; c < 6; ++c) QCOMPARE(list.columnWidth(c), list.horizontalHeader()->sectionSizeHint(c));

  // After a search: the wider of the widest cell and the heading, measured
  // over every row.
  list.results()->SetRows(world.index, world.rows);
  list.AutoSizeColumns(false);
  QAbstractItemView& view = list;
  for (int c = 0; c < 6; ++c)
    QCOMPARE(list.columnWidth(c), std::max(view.sizeHintForColumn(c), list.horizontalHeader()->sectionSizeHint(c)));
  QVERIFY(list.columnWidth(3) > list.horizontalHeader()->sectionSizeHint(3));  // "Nordrhein-Westfalen"

  // Narrower again when the widest rows are gone (keepWider false).
  const int wide = list.columnWidth(3);
  list.results()->SetRows(world.index, {world.rows[0]});  // Boeing Field, Washington
  list.AutoSizeColumns(false);
  QVERIFY(list.columnWidth(3) < wide);
  QCOMPARE(list.columnWidth(3), std::max(view.sizeHintForColumn(3), list.horizontalHeader()->sectionSizeHint(3)));
}

void ResultListTest::keepWiderKeepsAWiderColumn() {
  OpenWorld world;
  XAirportListCtrl list;
  list.results()->SetRows(world.index, world.rows);
  list.AutoSizeColumns(false);
  const int fit = list.columnWidth(0);
  list.setColumnWidth(0, fit + 200);
  list.AutoSizeColumns(true);
  QCOMPARE(list.columnWidth(0), fit + 200);
  list.AutoSizeColumn(0, false);
  QCOMPARE(list.columnWidth(0), fit);
}

// With every byte one unit wide an estimate is the length of the cell's text:
// each airport gets its own, whatever its place in the file.
void ResultListTest::widthEstimatesAreEachAirportsOwn() {
  OpenWorld world;
  std::array<int, 256> one;
  one.fill(1);
  const CellWidthEstimates estimates(*world.index, one);
  QCOMPARE(estimates.airportCount(), world.rows.size());
  for (uint32_t a : world.rows) {
    const CellWidthEstimates::Widths w = estimates.Of(a);
    for (int c = 0; c < CellWidthEstimates::kColumns; ++c)
      QCOMPARE(int(w[size_t(c)]), int(std::strlen(wexo::AirportRowCell(*world.index, a, c))));
  }
  // The candidates of one row are that row; those of every airport hold the
  // longest name ("Seattle-Tacoma Intl") first.
  for (const auto& column : estimates.Candidates({world.rows[3]}))
    QCOMPARE(column, std::vector<uint32_t>{world.rows[3]});
  const std::vector<uint32_t>& names = estimates.WidestOfAll(0);
  QVERIFY(!names.empty());
  QCOMPARE(QString::fromLatin1(wexo::AirportRowCell(*world.index, names.front(), 0)),
           QStringLiteral("Seattle-Tacoma Intl"));
}

// Every fitting equals a measurement of the rows shown, whatever the list
// showed before: fewer rows, every airport again, a larger font, another
// index.
void ResultListTest::fittingFollowsTheRowsTheFontAndTheIndex() {
  OpenWorld world;
  XAirportListCtrl list;
  list.resize(800, 300);
  QAbstractItemView& view = list;
  auto checkFit = [&](const char* step) {
    list.AutoSizeColumns(false);
    for (int c = 0; c < 6; ++c) {
      const int expected = std::max(view.sizeHintForColumn(c), list.horizontalHeader()->sectionSizeHint(c));
      if (list.columnWidth(c) != expected)
        QFAIL(qPrintable(QStringLiteral("%1, column %2: %3 instead of %4")
                             .arg(step)
                             .arg(c)
                             .arg(list.columnWidth(c))
                             .arg(expected)));
    }
  };
  const std::vector<uint32_t> half(world.rows.begin(), world.rows.begin() + ptrdiff_t(world.rows.size() / 2));
  struct Step {
    const char* name;
    std::vector<uint32_t> rows;
  };
  const Step steps[] = {{"every airport", world.rows},
                        {"one row", {world.rows[1]}},
                        {"every airport again", world.rows},
                        {"half", half},
                        {"every airport once more", world.rows}};
  for (const Step& step : steps) {
    list.results()->SetRows(world.index, step.rows);
    checkFit(step.name);
  }
  const int before = list.columnWidth(0);
  QFont larger = list.font();
  larger.setPointSizeF(larger.pointSizeF() * 2);
  list.setFont(larger);
  checkFit("every airport in a larger font");
  QVERIFY(list.columnWidth(0) > before);

  // Another index with a longer name than any of the first.
  wexo::testing::TempDir dir;
  wexo::formats::IndexWriter w;
  wexo::uitest::WriteWorld(w);
  const uint32_t region = w.AddRegion("Antarctica");
  const uint32_t country = w.AddCountry("Antarctica", region);
  const uint32_t state = w.AddState("Ross Dependency", country);
  w.AddAirport("McMurdo Station Williams Field Skiway", "NZWD", w.AddCity("McMurdo", state));
  w.WriteTo(dir.path());
  auto longer = std::make_shared<wexo::FacilityIndex>();
  std::string message;
  QVERIFY2(wexo::OpenIndexPair(dir.path(), *longer, &message), message.c_str());
  const int widest = list.columnWidth(0);
  list.results()->SetRows(longer, wexo::SearchAirports(*longer, {}).rows);
  checkFit("every airport of another index");
  QVERIFY(list.columnWidth(0) > widest);
}

void ResultListTest::headingClicksOrderRowsAndBeepWhenEmpty() {
  OpenWorld world;
  XAirportListCtrl list;
  QSignalSpy beeps(wexo::ui::Beeper::instance(), &wexo::ui::Beeper::beeped);
  list.OnColumnClick(1);
  QCOMPARE(beeps.count(), 1);
  QCOMPARE(beeps.at(0), QVariantList({800, 80}));
  QCOMPARE(list.sortColumn(), 0);
  QVERIFY(list.sortAscending());
  list.SortResults(1);  // on an empty list: the column changes, nothing is ordered
  QCOMPARE(list.sortColumn(), 1);

  list.results()->SetRows(world.index, world.rows);
  list.OnColumnClick(1);  // the same column: the direction flips
  QVERIFY(!list.sortAscending());
  QCOMPARE(list.model()->index(0, 1).data().toString(), QString("RJTT"));
  list.OnColumnClick(0);  // another column: ascending
  QVERIFY(list.sortAscending());
  QCOMPARE(Names(list).first(), QString("Boeing Field"));
  QCOMPARE(beeps.count(), 1);
}

void ResultListTest::lockedRowsRefuseHeadingClicks() {
  OpenWorld world;
  XAirportListCtrl list;
  list.results()->SetRows(world.index, world.rows);
  list.SetRowsLocked(true);
  QSignalSpy beeps(wexo::ui::Beeper::instance(), &wexo::ui::Beeper::beeped);
  const QStringList before = Names(list);
  list.OnColumnClick(0);
  QCOMPARE(beeps.count(), 1);
  QCOMPARE(Names(list), before);
  QVERIFY(list.sortAscending());
  list.SetRowsLocked(false);
  list.OnColumnClick(0);
  QCOMPARE(Names(list).first(), before.last());
}

void ResultListTest::rowsOfAClosedIndexAreNeverShown() {
  OpenWorld world;
  XAirportListCtrl list;
  // A folder with INDEX_FILE and no STR_INDEX leaves only INDEX_FILE open.
  wexo::testing::TempDir halfDir;
  wexo::formats::IndexWriter w;
  wexo::uitest::WriteWorld(w);
  wexo::formats::WriteFileBytes(halfDir / "INDEX_FILE", w.IndexFileBytes());
  auto closed = std::make_shared<wexo::FacilityIndex>();
  std::string message;
  QCOMPARE(wexo::OpenIndexPair(halfDir.path(), *closed, &message), 0);
  QVERIFY(closed->indexFile && !closed->strIndex);
  list.results()->SetRows(closed, world.rows);
  QCOMPARE(list.model()->rowCount(), 0);
  QCOMPARE(list.SelectionMark(), -1);
  QVERIFY(!list.results()->EntryAt(0));
}

QTEST_MAIN(ResultListTest)
#include "result_list_test.moc"
