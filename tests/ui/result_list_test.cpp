// The results list on its own: the tint by position and its text in light
// and dark palettes, the notice of an empty list, the column fitting, the
// ordering by heading clicks with its sort indicator, and the current row
// framed while the list has the focus.
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QToolTip>
#include <QtTest>
#include <functional>
#include <set>
#include <string>

#include "app/CellWidthEstimates.h"
#include "app/XAirportListCtrl.h"
#include "app/feedback.h"
#include "ui/support/dark_palette.h"
#include "ui/support/sim_fixture.h"

namespace {

// The fixture's index pair, opened from a temporary folder.
struct OpenWorld {
  wexo::testing::TempDir dir;
  std::shared_ptr<wexo::FacilityIndex> index = std::make_shared<wexo::FacilityIndex>();
  std::vector<uint32_t> rows;  // every airport, ascending by name
  explicit OpenWorld(const std::function<void(wexo::formats::IndexWriter&)>& write = wexo::uitest::WriteWorld) {
    wexo::formats::IndexWriter w;
    write(w);
    w.WriteTo(dir.path());
    if (const std::string message = wexo::testing::OpenPairMessage(wexo::WinePrefix(), dir.path(), *index);
        !message.empty())
      qFatal("%s", message.c_str());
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
  void aLongNameLeavesTheOtherColumnsInView_data();
  void aLongNameLeavesTheOtherColumnsInView();
  void headingClicksOrderRowsAndBeepWhenEmpty();
  void lockedRowsRefuseHeadingClicks();
  void rowsOfAClosedIndexAreNeverShown();
  void theTintAndItsTextReadWellInBothPalettes_data();
  void theTintAndItsTextReadWellInBothPalettes();
  void longPlaceNamesAreCappedAndTheirCellsShowThemAsTips();
  void textOnTheTintIsChosenForContrast_data();
  void textOnTheTintIsChosenForContrast();
  void tintedRowsStayReadableInADarkPalette();
  void theSortIndicatorShowsTheOrderOfTheRows_data();
  void theSortIndicatorShowsTheOrderOfTheRows();
  void theCurrentRowIsFramedWhileTheListHasTheFocus();
  void theHeaderOpensNoMenu();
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
  int measured = 0;
  ByteAdvances one([&measured](uint8_t) {
    ++measured;
    return 1;
  });
  const CellWidthEstimates estimates(*world.index, one);
  QCOMPARE(estimates.airportCount(), world.rows.size());
  // Each byte the texts hold is measured once, and no other.
  std::set<uint8_t> bytes;
  for (uint32_t a : world.rows) {
    const CellWidthEstimates::Widths w = estimates.Of(a);
    for (int c = 0; c < CellWidthEstimates::kColumns; ++c) {
      const char* text = wexo::AirportRowCell(*world.index, a, c);
      QCOMPARE(int(w[size_t(c)]), int(std::strlen(text)));
      bytes.insert(text, text + std::strlen(text));
    }
  }
  QCOMPARE(measured, int(bytes.size()));
  // The candidates of one row are that row; those of every airport hold the
  // longest name ("Seattle-Tacoma Intl") first, whether weighed airport by
  // airport or city by city.
  for (const auto& column : estimates.Candidates({world.rows[3]}))
    QCOMPARE(column, std::vector<uint32_t>{world.rows[3]});
  const CellWidthEstimates::Texts all = CellWidthEstimates::WidestOfAll(*world.index, one);
  QVERIFY(!all[0].empty());
  QCOMPARE(QString::fromLatin1(all[0].front()), QStringLiteral("Seattle-Tacoma Intl"));
  QCOMPARE(measured, int(bytes.size()));
  // A text shared by many airports is weighed once, so every text the
  // airports' own estimates offer for a list of every airport is offered too
  // (short of more than kMaxCandidates texts of one width at the cut).
  const CellWidthEstimates::Texts perAirport = estimates.CandidateTexts(world.rows);
  for (int c = 0; c < CellWidthEstimates::kColumns; ++c) {
    const std::set<std::string> offered(all[size_t(c)].begin(), all[size_t(c)].end());
    for (const char* text : perAirport[size_t(c)])
      if (!offered.count(text))
        QFAIL(qPrintable(QStringLiteral("column %1: \"%2\" not offered").arg(c).arg(QString::fromLatin1(text))));
  }
}

// Every fitting equals a measurement of the rows shown, whatever the list
// showed before: fewer rows, every airport again, a larger font, another
// index.
void ResultListTest::fittingFollowsTheRowsTheFontAndTheIndex() {
  OpenWorld world;
  XAirportListCtrl list;
  // Wide enough that the name column's cap never applies, even at twice the font.
  list.resize(2400, 300);
  QAbstractItemView& view = list;
  auto checkFit = [&](const char* step) {
    list.AutoSizeColumns(false);
    for (int c = 0; c < 6; ++c) {
      const int expected = std::max(view.sizeHintForColumn(c), list.horizontalHeader()->sectionSizeHint(c));
      if (list.columnWidth(c) != expected)
        QFAIL(qPrintable(
            QStringLiteral("%1, column %2: %3 instead of %4").arg(step).arg(c).arg(list.columnWidth(c)).arg(expected)));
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
  QCOMPARE(wexo::testing::OpenPairMessage(wexo::WinePrefix(), dir.path(), *longer), std::string());
  const int widest = list.columnWidth(0);
  list.results()->SetRows(longer, wexo::SearchAirports(*longer, {}).rows);
  checkFit("every airport of another index");
  QVERIFY(list.columnWidth(0) > widest);
}

void ResultListTest::aLongNameLeavesTheOtherColumnsInView_data() {
  QTest::addColumn<int>("listWidth");
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("capped");
  QTest::addColumn<bool>("everyColumnInView");
  const QString longName = QStringLiteral("Aeropuerto Internacional ") + QString(QLatin1Char('x')).repeated(90);
  // 525: the list of the main window's template (350 dialog units), where
  // the other headings leave less than a third for the name; 700: room for
  // every column with the name cut; 1560: a window made 1600 pixels wide.
  QTest::newRow("long name, template width") << 525 << longName << true << false;
  QTest::newRow("long name, room for the others") << 700 << longName << true << true;
  QTest::newRow("long name, wide list") << 1560 << longName << false << true;
  QTest::newRow("short name, template width") << 525 << QStringLiteral("Munich Riem") << false << false;
}

// The name column takes what the other columns leave of the list's width
// (at least a third of it), so a very long name does not push them out of
// view; the cell is elided, and a wide enough list shows it whole.
void ResultListTest::aLongNameLeavesTheOtherColumnsInView() {
  QFETCH(int, listWidth);
  QFETCH(QString, name);
  QFETCH(bool, capped);
  QFETCH(bool, everyColumnInView);
  wexo::testing::TempDir dir;
  wexo::formats::IndexWriter w;
  const uint32_t europe = w.AddRegion("Europe");
  const uint32_t germany = w.AddCountry("Germany", europe);
  const uint32_t munich = w.AddCity("Munich", w.AddState("Bavaria", germany));
  w.AddAirport(name.toLatin1().toStdString(), "EDDX", munich);
  w.AddAirport("Munich", "EDDM", munich);
  w.WriteTo(dir.path());
  auto index = std::make_shared<wexo::FacilityIndex>();
  QCOMPARE(wexo::testing::OpenPairMessage(wexo::WinePrefix(), dir.path(), *index), std::string());

  XAirportListCtrl list;
  list.resize(listWidth, 200);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  list.results()->SetRows(index, wexo::SearchAirports(*index, {}).rows);
  list.AutoSizeColumns(false);

  QAbstractItemView& view = list;
  const QHeaderView* header = list.horizontalHeader();
  const int nameFit = std::max(view.sizeHintForColumn(0), header->sectionSizeHint(0));
  int others = 0;
  for (int c = 1; c < 6; ++c) {
    // The other columns keep their fitted widths.
    QCOMPARE(list.columnWidth(c), std::max(view.sizeHintForColumn(c), header->sectionSizeHint(c)));
    others += list.columnWidth(c);
  }
  const int visible = list.viewport()->width();
  if (capped) {
    QVERIFY(list.columnWidth(0) < nameFit);
    QCOMPARE(list.columnWidth(0), std::max(visible - others, int(visible * XAirportListCtrl::kNameShareFloor)));
  } else {
    QCOMPARE(list.columnWidth(0), nameFit);
  }
  // The identifier always ends inside the list; with room, every column does.
  QVERIFY(list.columnViewportPosition(1) + list.columnWidth(1) <= visible);
  const int end = list.columnViewportPosition(5) + list.columnWidth(5);
  if (everyColumnInView)
    QVERIFY2(end <= visible, qPrintable(QStringLiteral("the last column ends at %1 of %2").arg(end).arg(visible)));
  QVERIFY(list.grab().save(wexo::uitest::ScreenshotDir() + "/result_list_long_name_" + QString::number(listWidth) +
                           (capped ? "_capped" : "") + ".png"));

  // The user can still widen the column by dragging its edge; a fitting that
  // keeps wider columns leaves it so.
  list.setColumnWidth(0, nameFit);
  list.AutoSizeColumns(true);
  QCOMPARE(list.columnWidth(0), nameFit);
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
  QVERIFY(!wexo::OpenIndexPair(wexo::WinePrefix(), halfDir.path(), *closed));
  QVERIFY(closed->indexFile && !closed->strIndex);
  list.results()->SetRows(closed, world.rows);
  QCOMPARE(list.model()->rowCount(), 0);
  QCOMPARE(list.SelectionMark(), -1);
  QVERIFY(!list.results()->EntryAt(0));
}

void ResultListTest::textOnTheTintIsChosenForContrast_data() {
  QTest::addColumn<QColor>("windowText");
  QTest::addColumn<QColor>("expected");
  QTest::newRow("black text stays") << QColor(Qt::black) << QColor(Qt::black);
  QTest::newRow("dark blue text stays") << QColor(0, 0, 128) << QColor(0, 0, 128);
  QTest::newRow("white text of a dark palette") << QColor(Qt::white) << QColor(Qt::black);
  QTest::newRow("light grey text of a dark palette") << QColor(220, 220, 220) << QColor(Qt::black);
  QTest::newRow("mid green text, too close to the tint") << QColor(90, 160, 90) << QColor(Qt::black);
}

void ResultListTest::theTintAndItsTextReadWellInBothPalettes_data() {
  QTest::addColumn<bool>("dark");
  QTest::newRow("light") << false;
  QTest::newRow("dark") << true;
}

void ResultListTest::theTintAndItsTextReadWellInBothPalettes() {
  QFETCH(bool, dark);
  const QPalette palette = dark ? wexo::uitest::DarkPalette() : QPalette(Qt::white);
  QPalette light;
  light.setColor(QPalette::Base, Qt::white);
  light.setColor(QPalette::Text, Qt::black);
  light.setColor(QPalette::WindowText, Qt::black);
  const QPalette& p = dark ? palette : light;
  const QColor tint = XAirportListCtrl::TintFor(p);
  QCOMPARE(tint.rgb(), dark ? XAirportListCtrl::kDarkEvenRowColor : qRgb(117, 206, 117));
  // The same green, darker in the dark palette.
  const QColor lightTint(qRgb(117, 206, 117));
  QCOMPARE(tint.hsvHue(), lightTint.hsvHue());
  if (dark) QVERIFY(tint.value() < lightTint.value() / 2);
  const QColor text = XAirportListCtrl::TextOnTint(p.color(QPalette::WindowText), tint);
  QVERIFY2(XAirportListCtrl::Contrast(text, tint) >= 4.5,
           qPrintable(QString("%1 on %2").arg(text.name(), tint.name())));
  // In the dark palette its own light text reads well on the darker green.
  if (dark) QCOMPARE(text, p.color(QPalette::WindowText));
}

void ResultListTest::longPlaceNamesAreCappedAndTheirCellsShowThemAsTips() {
  // A city and a country of names far longer than the rest.
  const std::string city = "Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch";
  const std::string country = "South Georgia and the South Sandwich Islands";
  OpenWorld world([&](wexo::formats::IndexWriter& w) {
    const uint32_t c = w.AddCountry(country.c_str(), w.AddRegion("Europe"));
    w.AddAirport("Short Field", "EGXX", w.AddCity(city.c_str(), w.AddState("Wales", c)));
  });
  XAirportListCtrl list;
  list.resize(1400, 200);
  list.results()->SetRows(world.index, world.rows);
  list.AutoSizeColumns(false);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  const int cap = (XAirportListCtrl::kPlaceColumnChars + 1) * list.fontMetrics().averageCharWidth();
  QCOMPARE(list.columnWidth(2), cap);
  QCOMPARE(list.columnWidth(4), cap);
  // The state's short name keeps its own fit.
  QVERIFY(list.columnWidth(3) < cap);
  // Every column shows, and the cut city shows whole as its cell's tip.
  QVERIFY(list.OtherColumnsMostWidth() >= list.columnWidth(1) + 3 * cap);
  const QModelIndex cell = list.model()->index(0, 2);
  const QPoint at = list.visualRect(cell).center();
  QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
  QApplication::sendEvent(list.viewport(), &help);
  QVERIFY(QToolTip::isVisible());
  QCOMPARE(QToolTip::text(), QString::fromStdString(city));
  QToolTip::hideText();
}

void ResultListTest::textOnTheTintIsChosenForContrast() {
  QFETCH(QColor, windowText);
  QFETCH(QColor, expected);
  QCOMPARE(XAirportListCtrl::TextOnTint(windowText), expected);
}

// The darkest pixel of a cell's text part, and the gray level of its ground.
std::pair<int, int> TextAndGround(XAirportListCtrl& list, const QImage& image, int row, int column) {
  const QRect cell = list.visualRect(list.model()->index(row, column)).adjusted(1, 1, -1, -1);
  const int ground = qGray(image.pixel(cell.right() - 1, cell.center().y()));
  int farthest = 0, text = ground;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x) {
      const int gray = qGray(image.pixel(x, y));
      if (std::abs(gray - ground) > farthest) {
        farthest = std::abs(gray - ground);
        text = gray;
      }
    }
  return {text, ground};
}

void ResultListTest::tintedRowsStayReadableInADarkPalette() {
  OpenWorld world;
  XAirportListCtrl list;
  list.setPalette(wexo::uitest::DarkPalette());
  list.resize(800, 200);
  list.results()->SetRows(world.index, world.rows);
  list.AutoSizeColumns(false);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  const QImage image = list.viewport()->grab().toImage();
  QVERIFY(list.grab().save(wexo::uitest::ScreenshotDir() + "/result_list_dark_palette.png"));
  // The tint turns to the darker green of the dark palette, its text stands
  // out from it, and the other rows' text is light on dark.
  QCOMPARE(CellBackground(list, image, 2, 5), XAirportListCtrl::kDarkEvenRowColor);
  const auto [tintedText, tint] = TextAndGround(list, image, 2, 0);
  QVERIFY2(std::abs(tint - tintedText) > 100, qPrintable(QString("text %1 on %2").arg(tintedText).arg(tint)));
  const auto [plainText, base] = TextAndGround(list, image, 1, 0);
  QVERIFY2(plainText - base > 100, qPrintable(QString("text %1 on %2").arg(plainText).arg(base)));
}

void ResultListTest::theSortIndicatorShowsTheOrderOfTheRows_data() {
  QTest::addColumn<QList<int>>("clicks");
  QTest::addColumn<int>("column");  // the column the rows stand ordered by
  QTest::newRow("as the search gave them") << QList<int>{} << 0;
  QTest::newRow("by identifier") << QList<int>{1} << 1;
  QTest::newRow("by identifier, again") << QList<int>{1, 1} << 1;
  QTest::newRow("by name, again") << QList<int>{0} << 0;
  QTest::newRow("by identifier, then city") << QList<int>{1, 2} << 1;
}

void ResultListTest::theSortIndicatorShowsTheOrderOfTheRows() {
  QFETCH(QList<int>, clicks);
  QFETCH(int, column);
  OpenWorld world;
  XAirportListCtrl list;
  list.results()->SetRows(world.index, world.rows);
  list.resize(800, 300);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  QHeaderView* header = list.horizontalHeader();
  for (int c : clicks)
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(c) + 4, header->height() / 2));
  QVERIFY(header->isSortIndicatorShown());
  QCOMPARE(header->sortIndicatorSection(), column);
  // The indicator's direction is the rows' own: check it against them.
  QStringList cells;
  for (int row = 0; row < list.model()->rowCount(); ++row) cells << list.model()->index(row, column).data().toString();
  QStringList ordered = cells;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  if (header->sortIndicatorOrder() == Qt::DescendingOrder) std::reverse(ordered.begin(), ordered.end());
  QCOMPARE(cells, ordered);
  // A refused click (empty list) leaves no indicator it did not earn.
  list.results()->SetRows(world.index, {});
  const int section = header->sortIndicatorSection();
  const Qt::SortOrder order = header->sortIndicatorOrder();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + 4, header->height() / 2));
  QCOMPARE(header->sortIndicatorSection(), section);
  QCOMPARE(header->sortIndicatorOrder(), order);
}

void ResultListTest::theCurrentRowIsFramedWhileTheListHasTheFocus() {
  OpenWorld world;
  QWidget window;
  auto* list = new XAirportListCtrl(&window);
  auto* other = new QLineEdit(&window);
  list->setGeometry(0, 0, 800, 300);
  other->setGeometry(0, 310, 100, 20);
  list->results()->SetRows(world.index, world.rows);
  list->AutoSizeColumns(false);
  list->SetSelectionMark(3);
  window.resize(800, 340);
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  other->setFocus();
  const QImage without = list->viewport()->grab().toImage();
  list->setFocus();
  QVERIFY(list->hasFocus());
  const QImage with = list->viewport()->grab().toImage();
  QVERIFY(list->grab().save(wexo::uitest::ScreenshotDir() + "/result_list_focused_row.png"));
  // The frame runs along the whole current row and nowhere else.
  const QRect row = list->visualRect(list->model()->index(3, 0)).united(list->visualRect(list->model()->index(3, 5)));
  int changedInRow = 0, changedElsewhere = 0;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x)
      if (with.pixel(x, y) != without.pixel(x, y)) (row.contains(x, y) ? changedInRow : changedElsewhere)++;
  QVERIFY2(changedInRow > row.width(), qPrintable(QString::number(changedInRow)));
  QCOMPARE(changedElsewhere, 0);
  // The last column's cell is framed too, not just the first cell.
  int changedInLast = 0;
  const QRect last = list->visualRect(list->model()->index(3, 5));
  for (int y = last.top(); y <= last.bottom(); ++y)
    for (int x = last.left(); x <= last.right(); ++x) changedInLast += with.pixel(x, y) != without.pixel(x, y);
  QVERIFY2(changedInLast > last.width() / 2, qPrintable(QString::number(changedInLast)));
}

void ResultListTest::theHeaderOpensNoMenu() {
  QWidget window;
  bool windowAsked = false;
  window.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&window, &QWidget::customContextMenuRequested, [&] { windowAsked = true; });
  auto* list = new XAirportListCtrl(&window);
  bool listAsked = false;
  connect(list, &QWidget::customContextMenuRequested, [&] { listAsked = true; });
  list->setGeometry(0, 0, 400, 200);
  window.show();
  QHeaderView* header = list->horizontalHeader();
  const QPoint pos(10, header->height() / 2);
  QContextMenuEvent event(QContextMenuEvent::Mouse, pos, header->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(header->viewport(), &event);
  // Neither the list's row menu nor anything of the window behind it.
  QVERIFY(!listAsked);
  QVERIFY(!windowAsked);
}

QTEST_MAIN(ResultListTest)
#include "result_list_test.moc"
