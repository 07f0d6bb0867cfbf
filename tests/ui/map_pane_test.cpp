// The map pane: the widget on hand-placed points (a click at a point's pixel,
// zoom about the pointer, keys, accessible text), and in the main window on
// the generated sample simulator (it follows the search and the list's
// current row, a click chooses the row, a double click opens Facility
// Information, the button's state is kept), with the pictures of it.
#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QtTest>
#include <cmath>

#include "app/CAirportSearchDlg.h"
#include "app/XAirportFactsRow.h"
#include "app/XAirportListCtrl.h"
#include "app/XAirportMap.h"
#include "app/dialogs/CFacilityInfoDlg.h"
#include "controls/XFlatComboBox.h"
#include "controls/XFlatEdit.h"
#include "facility/world_map.h"
#include "ui/support/dark_palette.h"
#include "ui/support/modal_helpers.h"
#include "ui/support/search_window_controls.h"
#include "ui/support/sim_fixture.h"

using wexo::uitest::ScopedSettings;
using namespace wexo::uitest::search_window;

namespace {

QString SampleFolder() { return QDir(QStringLiteral(WEXO_SCREENSHOT_DIR "/../sample")).absolutePath(); }

void Choose(QComboBox* combo, const QString& text) {
  const int i = combo->findText(text);
  QVERIFY2(i >= 0, qPrintable(text));
  combo->setCurrentIndex(i);
  emit combo->activated(i);
}

// Places on the square world, written by hand: x = (lon + 180) / 360, and
// y = 0.5 on the equator.
std::vector<float> ThreePoints() {
  return {0.25f, 0.5f,    // 90 W on the equator
          0.75f, 0.5f,    // 90 E on the equator
          0.5f,  0.25f};  // the prime meridian, far north
}

// A 400 x 300 map shown with the whole world and ThreePoints on it.
void ShowThreePointsOnTheWorld(XAirportMap& map) {
  map.resize(400, 300);
  map.show();
  QVERIFY(QTest::qWaitForWindowExposed(&map));
  map.ShowWholeWorld();
  map.SetPoints(ThreePoints(), false);
}

}  // namespace

class MapPaneTest : public QObject {
  Q_OBJECT
 private slots:
  void clickAtAPointChoosesItsRow();
  void wheelAndKeysZoomAndPan();
  void accessibleTextCountsThePoints();
  void innerRingLeavesItsDiscUnshaded();
  void followsTheSearchAndTheList();
  void altPReachesTheMapButtonInTurn();
  void buttonStateIsKept();
};

void MapPaneTest::clickAtAPointChoosesItsRow() {
  XAirportMap map;
  ShowThreePointsOnTheWorld(map);
  if (QTest::currentTestFailed()) return;
  // The world is 400 pixels wide, its square centred on the 300-pixel height:
  // y 0.5 at pixel 150, x 0.25 at pixel 100.
  QCOMPARE(map.view().worldPx, 400.0);
  QCOMPARE(*map.PixelOfRow(0), QPointF(100, 150));
  QCOMPARE(*map.PixelOfRow(1), QPointF(300, 150));
  QCOMPARE(*map.PixelOfRow(2), QPointF(200, 50));

  QSignalSpy clicked(&map, &XAirportMap::rowClicked);
  QSignalSpy activated(&map, &XAirportMap::rowActivated);
  QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(300, 150));
  QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(203, 52));   // near enough
  QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(200, 150));  // on no point
  QCOMPARE(clicked.count(), 2);
  QCOMPARE(clicked.at(0).at(0).toInt(), 1);
  QCOMPARE(clicked.at(1).at(0).toInt(), 2);
  QTest::mouseDClick(&map, Qt::LeftButton, {}, QPoint(100, 150));
  QCOMPARE(activated.count(), 1);
  QCOMPARE(activated.at(0).at(0).toInt(), 0);
  // A point without a position is never chosen, and a drag is no click.
  map.SetPoints({std::nanf(""), std::nanf(""), 0.25f, 0.5f}, false);
  clicked.clear();
  QTest::mousePress(&map, Qt::LeftButton, {}, QPoint(100, 150));
  QTest::mouseMove(&map, QPoint(140, 150));
  QTest::mouseRelease(&map, Qt::LeftButton, {}, QPoint(140, 150));
  QCOMPARE(clicked.count(), 0);
}

void MapPaneTest::wheelAndKeysZoomAndPan() {
  XAirportMap map;
  ShowThreePointsOnTheWorld(map);
  if (QTest::currentTestFailed()) return;
  // Zooming about the point of row 0 keeps it under the pointer.
  map.ZoomAbout(QPointF(100, 150), 4);
  QCOMPARE(map.view().worldPx, 1600.0);
  QVERIFY((*map.PixelOfRow(0) - QPointF(100, 150)).manhattanLength() < 1e-6);
  // Wheel, one notch toward the user zooms in by half again.
  QWheelEvent wheel(QPointF(100, 150), map.mapToGlobal(QPointF(100, 150)), {}, QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&map, &wheel);
  QCOMPARE(map.view().worldPx, 2400.0);
  QVERIFY((*map.PixelOfRow(0) - QPointF(100, 150)).manhattanLength() < 1e-6);
  // Keys: - zooms out about the middle, the arrows move the world.
  map.setFocus();
  QTest::keyClick(&map, Qt::Key_Minus);
  QCOMPARE(map.view().worldPx, 1600.0);
  const double x = map.view().originX, y = map.view().originY;
  QTest::keyClick(&map, Qt::Key_Right);
  QVERIFY(map.view().originX < x);
  QTest::keyClick(&map, Qt::Key_Up);
  QVERIFY(map.view().originY > y);
  QTest::keyClick(&map, Qt::Key_Plus);
  QCOMPARE(map.view().worldPx, 2400.0);
  // Never smaller than the pane.
  for (int i = 0; i < 20; ++i) QTest::keyClick(&map, Qt::Key_Minus);
  QCOMPARE(map.view().worldPx, 300.0);
}

void MapPaneTest::accessibleTextCountsThePoints() {
  XAirportMap map;
  map.SetPoints(ThreePoints(), false);
  QCOMPARE(map.accessibleName(), QString("Map of 3 airports"));
  map.SetPoints({0.5f, 0.5f, std::nanf(""), std::nanf("")}, false);
  QCOMPARE(map.accessibleName(), QString("Map of 1 airport"));
  map.SetCurrentRow(0, "Null Island (XXNI)");
  map.SetCentre(wexo::GeoPoint{0, 0}, 60);
  QCOMPARE(map.accessibleDescription(),
           QString("Map of 1 airport; selected: Null Island (XXNI); centre 0.000, 0.000, ring of 60 nm"));
  map.SetCentre(wexo::GeoPoint{0, 0}, 60, 20);
  QCOMPARE(map.accessibleDescription(), QString("Map of 1 airport; selected: Null Island (XXNI); centre 0.000, 0.000, "
                                                "ring of 60 nm, inner ring of 20 nm"));
  map.SetCentre(std::nullopt, 60, 20);
  QCOMPARE(map.accessibleDescription(), QString("Map of 1 airport; selected: Null Island (XXNI)"));
}

void MapPaneTest::innerRingLeavesItsDiscUnshaded() {
  // On the equator a minute of longitude is a nautical mile: the places are
  // written by hand, 10 nm from the centre (inside a 20 nm inner ring), 40 nm
  // (between the rings) and 90 nm (outside both).
  const auto colourAt = [](XAirportMap& map, double latDeg, double lonDeg) {
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    map.Render(painter, image.size());
    painter.end();
    const wexo::MapXY xy = wexo::ProjectMercator(wexo::GeoPoint{latDeg, lonDeg});
    return image.pixel(int(map.view().PixelX(xy.x)), int(map.view().PixelY(xy.y)));
  };
  XAirportMap map;
  map.resize(400, 400);
  // No outlines: the sea alone, so the shading is all that differs.
  map.SetWorldMap(nullptr);
  map.SetCentre(wexo::GeoPoint{0, 0}, 60);
  map.SetPoints({}, false);
  map.FitBox(0.5 - 2.0 / 360, 0.5 - 2.0 / 360, 0.5 + 2.0 / 360, 0.5 + 2.0 / 360);  // 2 degrees about the centre
  const QRgb sea = colourAt(map, 0, 90.0 / 60);
  const QRgb band = colourAt(map, 0, 40.0 / 60);
  QVERIFY(band != sea);
  QCOMPARE(colourAt(map, 7.0 / 60, 7.0 / 60), band);  // one ring: all of it shaded
  map.SetCentre(wexo::GeoPoint{0, 0}, 60, 20);
  QCOMPARE(colourAt(map, 0, 40.0 / 60), band);
  QCOMPARE(colourAt(map, 7.0 / 60, 7.0 / 60), sea);  // the inner disc is not
  // The inner ring alone shades nothing.
  map.SetCentre(wexo::GeoPoint{0, 0}, std::nullopt, 20);
  QCOMPARE(colourAt(map, 0, 40.0 / 60), sea);
  QCOMPARE(colourAt(map, 7.0 / 60, 7.0 / 60), sea);
}

void MapPaneTest::followsTheSearchAndTheList() {
  if (!QFile::exists(SampleFolder() + "/system.reg")) QSKIP("the sample simulator has not been generated");
  ScopedSettings settings;
  wexo::testing::ScopedWinePrefix prefix(SampleFolder().toStdString());
  CAirportSearchDlg dlg;
  QVERIFY(dlg.OnInitDialog());
  dlg.resize(1100, 720);
  dlg.show();
  QVERIFY(QTest::qWaitFor([&] { return !dlg.isLoading(); }, 30000));
  auto* map = dlg.findChild<XAirportMap*>("m_map");
  auto* button = dlg.findChild<QPushButton*>("m_mapButton");
  QVERIFY(map && button);
  QCOMPARE(qobject_cast<QSplitter*>(map->parentWidget()), qobject_cast<QSplitter*>(ResultList(dlg)->parentWidget()));
  QVERIFY(!button->isChecked() && !map->isVisible());
  QTest::mouseClick(button, Qt::LeftButton);
  QVERIFY(map->isVisible());
  QVERIFY(QTest::qWaitFor([&] { return FactsRow(dlg)->factsReady(); }, 60000));

  // Every airport of the sample.
  const int all = ResultList(dlg)->rowCountShown();
  QCOMPARE(int(map->pointCount()), all);
  QVERIFY(map->accessibleName().startsWith("Map of "));
  QVERIFY(map->accessibleName().remove("Map of ").remove(" airports").toInt() > 40000);
  map->ShowWholeWorld();
  QVERIFY(dlg.grab().save(wexo::uitest::ScreenshotDir() + "/map_whole_world.png"));

  // Typing: the map follows each keystroke.
  QTest::keyClicks(IdEdit(dlg), "KSE");
  QCOMPARE(int(map->pointCount()), ResultList(dlg)->rowCountShown());
  QTest::keyClicks(IdEdit(dlg), "A");
  QCOMPARE(int(map->pointCount()), ResultList(dlg)->rowCountShown());
  IdEdit(dlg)->clear();

  // The Seattle question: hard runway of 6,000 ft with an ILS within 60 nm of KSEA.
  XAirportFactsRow* row = FactsRow(dlg);
  // Typed as a user types: each key searches, and the field keeps the focus.
  dlg.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&dlg));
  row->nearEdit()->setFocus();
  for (const char* key : {"K", "S", "E", "A"}) QTest::keyClicks(QApplication::focusWidget(), key);
  QCOMPARE(row->nearEdit()->text(), QString("KSEA"));
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(row->nearEdit()));
  row->radiusSpin()->setValue(60);
  row->runwaySpin()->setValue(6000);
  Choose(row->surfaceCombo(), "Hard");
  QTest::mouseClick(row->ilsCheck(), Qt::LeftButton);
  const int rows = ResultList(dlg)->rowCountShown();
  QVERIFY(rows >= 2 && rows < 20);
  QCOMPARE(int(map->pointCount()), rows);
  QCOMPARE(map->accessibleName(), QString("Map of %1 airports").arg(rows));
  QVERIFY(map->accessibleDescription().contains("ring of 60 nm"));
  // The view holds the ring and every row.
  for (int r = 0; r < rows; ++r) {
    const std::optional<QPointF> at = map->PixelOfRow(r);
    QVERIFY(at && QRectF(map->rect()).contains(*at));
  }

  // The list's current row is the map's, and a click on a point chooses its row.
  ResultList(dlg)->setCurrentIndex(ResultList(dlg)->model()->index(1, 0));
  QCOMPARE(map->currentRow(), 1);
  QVERIFY(map->accessibleDescription().contains("selected: "));
  const int target = rows - 1;
  QTest::mouseClick(map, Qt::LeftButton, {}, map->PixelOfRow(target)->toPoint());
  QCOMPARE(ResultList(dlg)->SelectionMark(), target);
  QCOMPARE(ResultList(dlg)->selectionModel()->selectedRows().size(), 1);
  QCOMPARE(ResultList(dlg)->selectionModel()->selectedRows().first().row(), target);
  QCOMPARE(map->currentRow(), target);
  QVERIFY(dlg.grab().save(wexo::uitest::ScreenshotDir() + "/map_seattle_question.png"));

  // A double click opens Facility Information for the row.
  QString title;
  {
    const auto closeDialog = WHEN_SHOWN(CFacilityInfoDlg, [&](CFacilityInfoDlg* d) {
      title = d->windowTitle();
      d->accept();
    });
    QTest::mouseDClick(map, Qt::LeftButton, {}, map->PixelOfRow(0)->toPoint());
    QVERIFY(closeDialog.fired());
  }
  QCOMPARE(ResultList(dlg)->SelectionMark(), 0);
  QVERIFY(!title.isEmpty());

  // A row chosen in the list far from the view is brought into it.
  map->ZoomAbout(*map->PixelOfRow(0), 40);
  ResultList(dlg)->setCurrentIndex(ResultList(dlg)->model()->index(target, 0));
  QVERIFY(QRectF(map->rect()).contains(*map->PixelOfRow(target)));

  // A "from" distance: the rows lie between the inner ring and the ring.
  row->minRadiusSpin()->setValue(20);
  const int outside = ResultList(dlg)->rowCountShown();
  QVERIFY(outside >= 1 && outside < rows);
  QCOMPARE(int(map->pointCount()), outside);
  QVERIFY(map->accessibleDescription().contains("ring of 60 nm, inner ring of 20 nm"));
  QVERIFY(dlg.grab().save(wexo::uitest::ScreenshotDir() + "/map_inner_ring.png"));
  row->minRadiusSpin()->setValue(0);
  QCOMPARE(ResultList(dlg)->rowCountShown(), rows);

  // The dark palette.
  dlg.setPalette(wexo::uitest::DarkPalette());
  map->ShowWholeWorld();
  ResultList(dlg)->setCurrentIndex(ResultList(dlg)->model()->index(0, 0));
  map->FitBox(0.15, 0.33, 0.18, 0.36);
  QVERIFY(dlg.grab().save(wexo::uitest::ScreenshotDir() + "/map_dark_palette.png"));
}

void MapPaneTest::altPReachesTheMapButtonInTurn() {
  // The map's "Ma&p" shares its key with the "State/&Province" label: each
  // press of Alt+P moves the focus to the next of the two, and neither is
  // pressed by it; Space then shows the map.
  ScopedSettings settings;
  wexo::uitest::SimPrefix prefix({wexo::uitest::Fs2002()});
  CAirportSearchDlg dlg;
  QVERIFY(dlg.OnInitDialog());
  dlg.show();
  QVERIFY(QTest::qWaitFor([&] { return !dlg.isLoading(); }, 30000));
  dlg.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&dlg));
  auto* button = dlg.findChild<QPushButton*>("m_mapButton");
  QCOMPARE(button->text(), QString("Ma&p"));
  QSet<QString> reached;
  for (int press = 0; press < 2; ++press) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    QTest::qWait(50);
    reached << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(reached, QSet<QString>({"m_stateCombo", "m_mapButton"}));
  QVERIFY(!button->isChecked());
  if (QApplication::focusWidget() != button) QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget(), button);
  QTest::keyClick(button, Qt::Key_Space);
  QVERIFY(button->isChecked());
  QVERIFY(dlg.findChild<XAirportMap*>("m_map")->isVisible());
}

void MapPaneTest::buttonStateIsKept() {
  ScopedSettings settings;
  wexo::uitest::SimPrefix prefix({wexo::uitest::Fs2002()});
  {
    CAirportSearchDlg dlg;
    QVERIFY(dlg.OnInitDialog());
    auto* button = dlg.findChild<QPushButton*>("m_mapButton");
    QVERIFY(!button->isChecked());
    button->click();
    dlg.OnOK();
  }
  {
    CAirportSearchDlg dlg;
    QVERIFY(dlg.OnInitDialog());
    dlg.show();
    QVERIFY(dlg.findChild<QPushButton*>("m_mapButton")->isChecked());
    QVERIFY(dlg.findChild<XAirportMap*>("m_map")->isVisible());
    dlg.findChild<QPushButton*>("m_mapButton")->click();
    QVERIFY(!dlg.findChild<XAirportMap*>("m_map")->isVisible());
    dlg.OnOK();
  }
  CAirportSearchDlg dlg;
  QVERIFY(dlg.OnInitDialog());
  QVERIFY(!dlg.findChild<QPushButton*>("m_mapButton")->isChecked());
}

QTEST_MAIN(MapPaneTest)
#include "map_pane_test.moc"
