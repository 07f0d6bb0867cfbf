// The main window on a desktop: the focus after a filter choice, the
// simulator picture at its own size, the results list's double click and
// context menus, accessible names, a window that can be made larger and
// remembers its place, and the layout at the desktop's font sizes.
#include <QAccessible>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QToolTip>
#include <QtTest>

#include "app/CAirportSearchDlg.h"
#include "app/XAirportListCtrl.h"
#include "controls/XFlatComboBox.h"
#include "controls/XFlatEdit.h"
#include "controls/XMaskedBitmap.h"
#include "controls/dialog_units.h"
#include "ui/support/dark_palette.h"
#include "ui/support/modal_helpers.h"
#include "ui/support/search_window_controls.h"
#include "ui/support/sim_fixture.h"

using wexo::uitest::ErrorBoxRecorder;
using wexo::uitest::ScopedSettings;
using wexo::uitest::SimPrefix;
using wexo::uitest::SimSpec;
using namespace wexo::uitest::search_window;

// Lets SimSpec be a column type in QTest data tables, as in thePictureTakesItsOwnSize_data.
Q_DECLARE_METATYPE(wexo::uitest::SimSpec)

namespace {

// The application font for the life of the object.
class ScopedAppFont {
 public:
  // Only the point size changes; the family and the rest of the font stay as they were. The object
  // is made before StartMainWindow in each test, so the window is built with this font.
  explicit ScopedAppFont(int pointSize) : m_saved(QApplication::font()) {
    QFont font = m_saved;
    font.setPointSize(pointSize);
    QApplication::setFont(font);
  }
  // Restores the application font saved in the constructor.
  ~ScopedAppFont() { QApplication::setFont(m_saved); }

 private:
  QFont m_saved;
};

// A dark application palette for the life of the object (light otherwise).
class ScopedAppPalette {
 public:
  // With dark false the palette is left alone, and the destructor puts back the same palette it
  // saved.
  explicit ScopedAppPalette(bool dark) : m_saved(QApplication::palette()) {
    if (dark) QApplication::setPalette(wexo::uitest::DarkPalette());
  }
  ~ScopedAppPalette() { QApplication::setPalette(m_saved); }

 private:
  QPalette m_saved;
};

// Removes the & mnemonic markers so the measured width matches the text as drawn. A doubled &&
// loses both of its characters.
QString Plain(QString text) { return text.remove(QLatin1Char('&')); }

// What is wrong with the places of the window's controls: two controls
// overlapping, a control reaching over a group's edge or out of the
// window, a text that does not fit its control. Empty when nothing is.
QStringList LayoutFaults(const QWidget& dlg) {
  // Only the window's direct children are checked. Hidden children and children with an empty
  // geometry are skipped.
  QStringList faults;
  QList<QWidget*> groups, controls;
  for (QWidget* w : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->isVisibleTo(&dlg) || w->geometry().isEmpty()) continue;
    (qobject_cast<QGroupBox*>(w) ? groups : controls) << w;
    if (!dlg.rect().contains(w->geometry())) faults << w->objectName() + " leaves the window";
  }
  // Groups are compared only with other groups and controls only with other controls. A control
  // may lie over a group as long as it stays inside that group's inner area.
  auto overlapping = [&](const QList<QWidget*>& list) {
    for (int i = 0; i < list.size(); ++i)
      for (int j = i + 1; j < list.size(); ++j)
        if (list[i]->geometry().intersects(list[j]->geometry()))
          faults << list[i]->objectName() + " overlaps " + list[j]->objectName();
  };
  overlapping(groups);
  overlapping(controls);
  for (QWidget* group : groups) {
    // Below the group's title, inside its frame, or clear of it.
    const QRect inside = group->geometry().adjusted(1, group->fontMetrics().height(), -1, -1);
    for (QWidget* control : controls)
      if (control->geometry().intersects(group->geometry()) && !inside.contains(control->geometry()))
        faults << control->objectName() + " reaches over the edge of " + group->objectName();
  }
  for (QWidget* control : controls) {
    const QFontMetrics fm(control->font());
    QString text;
    if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(control)) text = button->text();
    // Only labels and push buttons are measured against the width of their text. Other control
    // types leave text empty and are never reported as cutting it.
    if (!text.isEmpty() && control->width() < fm.horizontalAdvance(Plain(text)))
      faults << control->objectName() + " cuts its text";
    // An empty label, such as a picture, may be lower than its font. Labels with text, buttons,
    // line edits and combo boxes may not.
    if ((qobject_cast<QLabel*>(control) && !text.isEmpty()) || qobject_cast<QPushButton*>(control) ||
        qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control))
      if (control->height() < fm.height()) faults << control->objectName() + " is lower than its font";
  }
  return faults;
}

// The name must be a child of the window, because the result of findChild is used without a check.
QRect GeometryOf(const QWidget& dlg, const char* name) { return dlg.findChild<QWidget*>(name)->geometry(); }

}  // namespace

class MainWindowDesktopTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { m_settings = std::make_unique<ScopedSettings>(); }
  void cleanup() { m_settings.reset(); }

  void keyboardChoicesInAFilterListKeepTheFocus_data();
  void keyboardChoicesInAFilterListKeepTheFocus();
  void thePictureTakesItsOwnSize_data();
  void thePictureTakesItsOwnSize();
  void aDoubleClickOpensFacilityInformationForTheRow();
  void onlyARowOpensTheRowMenu_data();
  void onlyARowOpensTheRowMenu();
  void everyControlHasAnAccessibleName_data();
  void everyControlHasAnAccessibleName();
  void theTemplateSizeIsTheMinimumAndTheListTakesTheGrowth_data();
  void theTemplateSizeIsTheMinimumAndTheListTakesTheGrowth();
  void theFirstSizeShowsFifteenRowsAndEveryColumn_data();
  void theFirstSizeShowsFifteenRowsAndEveryColumn();
  void theLeastSizeFitsASmallScreen_data();
  void theLeastSizeFitsASmallScreen();
  void aMaximizedWindowOpensMaximized();
  void theAboutButtonOpensTheAboutBox();
  void aCutNameShowsItsWholeTextAsItsTip();
  void placeAndSizeAreRestoredOnAScreenThatShowsThem_data();
  void placeAndSizeAreRestoredOnAScreenThatShowsThem();
  void theLayoutHoldsAtTheDesktopsFontSizes_data();
  void theLayoutHoldsAtTheDesktopsFontSizes();

 private:
  std::unique_ptr<ScopedSettings> m_settings;
};

void MainWindowDesktopTest::keyboardChoicesInAFilterListKeepTheFocus_data() {
  QTest::addColumn<QString>("list");
  // These are the object names of the four filter combo boxes.
  QTest::newRow("region") << "m_regionCombo";
  QTest::newRow("country") << "m_countryCombo";
  QTest::newRow("state") << "m_stateCombo";
  QTest::newRow("city") << "m_cityCombo";
}

void MainWindowDesktopTest::keyboardChoicesInAFilterListKeepTheFocus() {
  QFETCH(QString, list);
  SimPrefix prefix({wexo::uitest::Fs2002()});
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  // The window must be active so that the key clicks reach the focused combo box.
  dlg->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
  auto* combo = dlg->findChild<XFlatComboBox*>(list);
  // More than two entries, so two Downs from the first entry can land on index 2.
  QVERIFY(combo->count() > 2);
  combo->setFocus(Qt::TabFocusReason);
  // The spy counts refills of the results list, and each Down is expected to add one.
  QSignalSpy searches(dlg.get(), &CAirportSearchDlg::airportListFilled);
  // Each Down is a choice that searches again; the second must still reach
  // the list.
  QTest::keyClick(combo, Qt::Key_Down);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(combo));
  // The click is sent to whichever widget has the focus now, so a search that moved the focus
  // after the first Down would miss the combo and fail the index check.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QCOMPARE(searches.count(), 2);
  QCOMPARE(combo->currentIndex(), 2);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(combo));
  QVERIFY(combo->isEnabled());
}

void MainWindowDesktopTest::thePictureTakesItsOwnSize_data() {
  QTest::addColumn<SimSpec>("sim");
  QTest::addColumn<int>("bitmap");
  // The number only picks the resource file :/pictures/bitmap_%1.png that the test compares
  // against.
  QTest::newRow("Flight Simulator 2002") << wexo::uitest::Fs2002() << 130;
  QTest::newRow("Combat Flight Simulator 2") << wexo::uitest::Cfs2() << 131;
}

void MainWindowDesktopTest::thePictureTakesItsOwnSize() {
  QFETCH(SimSpec, sim);
  QFETCH(int, bitmap);
  SimPrefix prefix({sim});
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  // Both images are converted to RGB32 and masked to 0xFFFFFF, so alpha and format differences do
  // not affect the pixel comparison.
  const QImage source =
      QImage(QStringLiteral(":/pictures/bitmap_%1.png").arg(bitmap)).convertToFormat(QImage::Format_RGB32);
  QVERIFY(!source.isNull());
  QCOMPARE(SimPicture(*dlg)->size(), source.size());
  // All of it is on screen, down to its last line, drawn as the bitmap has it.
  const QImage shot = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint at = SimPicture(*dlg)->pos();
  int lowestDrawn = -1;
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) {
      const QRgb want = source.pixel(x, y) & 0xFFFFFF;
      // White source pixels are skipped. Only non-white pixels must appear unchanged in the grab.
      if (want == 0xFFFFFF) continue;
      QCOMPARE(shot.pixel(at.x() + x, at.y() + y) & 0xFFFFFF, want);
      lowestDrawn = y;
    }
  // The compared pixels must reach the bottom quarter. For a source 100 pixels tall, some
  // non-white pixel below row 75 must have matched.
  QVERIFY(lowestDrawn > source.height() * 3 / 4);
  QVERIFY(dlg->rect().contains(SimPicture(*dlg)->geometry()));
}

void MainWindowDesktopTest::aDoubleClickOpensFacilityInformationForTheRow() {
  SimPrefix prefix({wexo::uitest::Fs2002()});
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  ErrorBoxRecorder boxes;
  XAirportListCtrl* list = ResultList(*dlg);
  const QRect row = list->visualRect(list->model()->index(2, 1));
  // The first click of the pair, then the second as a double click.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
  QCOMPARE(list->SelectionMark(), 2);
  // The fixture's catalogue does not know the airport's scenery file: the
  // command reached the airport and says so.
  QCOMPARE(boxes.boxes().size(), size_t(1));
  // The message text is also the failure note, so a different box shows what it said.
  QVERIFY2(boxes.boxes()[0].shown.contains("Cannot get file name for GUID"), qPrintable(boxes.boxes()[0].shown));
  // The marked airport is the identifier stored for row 2 of the shown results.
  QCOMPARE(dlg->MarkedAirport(), std::optional<uint32_t>(list->results()->rows()[2]));
  // A double click below the rows opens nothing.
  QTest::keyClicks(NameEdit(*dlg), "Nar");
  QCOMPARE(list->rowCountShown(), 1);
  // This point is 2 pixels above the viewport's bottom, and the next line checks that it lies on
  // no row.
  const QPoint below(5, list->viewport()->height() - 2);
  QVERIFY(!list->indexAt(below).isValid());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
  QCOMPARE(boxes.boxes().size(), size_t(1));
}

void MainWindowDesktopTest::onlyARowOpensTheRowMenu_data() {
  QTest::addColumn<QString>("where");
  QTest::addColumn<QString>("menu");
  // The expected value is compared with what PopupOpenedBy reports for the event, and an empty
  // string means that no popup is expected.
  QTest::newRow("on a row") << "row"
                            << "__CONTEXT__";
  QTest::newRow("below the rows") << "below"
                                  << "";
  QTest::newRow("on the header") << "header"
                                 << "";
}

void MainWindowDesktopTest::onlyARowOpensTheRowMenu() {
  QFETCH(QString, where);
  QFETCH(QString, menu);
  SimPrefix prefix({wexo::uitest::Fs2002()});
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  // One row, and empty space below it.
  QTest::keyClicks(NameEdit(*dlg), "Nar");
  XAirportListCtrl* list = ResultList(*dlg);
  QCOMPARE(list->rowCountShown(), 1);
  // The header case goes to the header's own viewport, halfway down the header. The other two
  // cases use the list's viewport.
  QWidget* target = where == "header" ? list->horizontalHeader()->viewport() : list->viewport();
  const QPoint pos = where == "row"     ? list->visualRect(list->model()->index(0, 0)).center()
                     : where == "below" ? QPoint(10, list->viewport()->height() - 5)
                                        : QPoint(10, list->horizontalHeader()->height() / 2);
  const QString opened = wexo::uitest::PopupOpenedBy([&] {
    // The event is sent directly rather than made with a right click, with pos in the target's
    // coordinates and its global position mapped from it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &event);
  });
  QCOMPARE(opened, menu);
}

void MainWindowDesktopTest::everyControlHasAnAccessibleName_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("name");
  QTest::newRow("name field") << "m_nameEdit"
                              << "Airport Name";
  QTest::newRow("identifier field") << "m_idEdit"
                                    << "Airport ID";
  QTest::newRow("results list") << "m_resultList"
                                << "Search results";
  QTest::newRow("region list") << "m_regionCombo"
                               << "Global region";
  QTest::newRow("country list") << "m_countryCombo"
                                << "Country/Region";
  QTest::newRow("state list") << "m_stateCombo"
                              << "State/Province";
  QTest::newRow("city list") << "m_cityCombo"
                             << "City";
  QTest::newRow("runway list") << "m_runwayCombo"
                               << "Runway/Starting Position";
  QTest::newRow("simulator button") << "m_simButton"
                                    << "Simulator: Flight Simulator 2002";
  QTest::newRow("picture") << "m_picture"
                           << "Picture of Flight Simulator 2002";
}

// Every control must have the expected accessibleName. A control that is not a combo box must also
// report that name through its accessible interface.
void MainWindowDesktopTest::everyControlHasAnAccessibleName() {
  QFETCH(QString, control);
  QFETCH(QString, name);
  SimPrefix prefix({wexo::uitest::Fs2002()});
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  QWidget* widget = dlg->findChild<QWidget*>(control);
  QVERIFY(widget);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  QVERIFY(accessible);
  QCOMPARE(widget->accessibleName(), name);
  if (!qobject_cast<QComboBox*>(widget)) {
    QCOMPARE(accessible->text(QAccessible::Name), name);
    return;
  }
  // On Linux a screen reader names a list by the label it is labelled by
  // (its own name is the item chosen): the label must be related to it.
  bool labelled = false;
  // relations yields pairs of an interface and a relation. The check passes when at least one
  // related QLabel has this combo box as its buddy.
  for (const auto& [other, relation] : accessible->relations(QAccessible::Label))
    if (auto* label = qobject_cast<QLabel*>(other->object())) labelled = labelled || label->buddy() == widget;
  QVERIFY(labelled);
}

// Each flag says whether the control moves or grows by the whole growth of the window or not at
// all. Only the results list and its group take the extra room. Controls below the list move down,
// and the Help and Ok buttons also move right.
void MainWindowDesktopTest::theTemplateSizeIsTheMinimumAndTheListTakesTheGrowth_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<bool>("movesRight");
  QTest::addColumn<bool>("movesDown");
  QTest::addColumn<bool>("growsWide");
  QTest::addColumn<bool>("growsTall");
  QTest::newRow("results list") << "m_resultList" << false << false << true << true;
  QTest::newRow("results group") << "m_resultsGroup" << false << false << true << true;
  QTest::newRow("search group") << "m_searchGroup" << false << false << false << false;
  QTest::newRow("name field") << "m_nameEdit" << false << false << false << false;
  QTest::newRow("simulator button") << "m_simButton" << false << false << false << false;
  QTest::newRow("count") << "m_foundLabel" << false << true << false << false;
  QTest::newRow("progress") << "m_loadingLabel" << true << true << false << false;
  QTest::newRow("filter group") << "m_filterGroup" << false << true << false << false;
  QTest::newRow("city list") << "m_cityCombo" << false << true << false << false;
  QTest::newRow("runway list") << "m_runwayCombo" << false << true << false << false;
  QTest::newRow("picture") << "m_picture" << false << true << false << false;
  QTest::newRow("Help") << "m_helpButton" << true << true << false << false;
  QTest::newRow("Ok") << "m_okButton" << true << true << false << false;
}

void MainWindowDesktopTest::theTemplateSizeIsTheMinimumAndTheListTakesTheGrowth() {
  QFETCH(QString, control);
  QFETCH(bool, movesRight);
  QFETCH(bool, movesDown);
  QFETCH(bool, growsWide);
  QFETCH(bool, growsTall);
  SimPrefix prefix({wexo::uitest::Fs2002()});
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  // The template size is the base, and the window must accept it exactly.
  const QSize base = wexo::ui::TemplateSize(dlg.get());
  QVERIFY(!base.isEmpty());
  dlg->resize(base);
  QCOMPARE(dlg->size(), base);
  // The least size: the template without the rows the list can give up,
  // 380 x 243 units of the font.
  const QSize least = wexo::ui::DialogUnitsToPixels(QRect(0, 0, 380, 243), wexo::ui::BaseUnitsOf(dlg->font())).size();
  QCOMPARE(dlg->minimumSize(), least);
  const QRect before = GeometryOf(*dlg, qPrintable(control));
  // The growth amounts are arbitrary. Each control must change by exactly dw or dh, or by zero, so
  // the growth is never shared between controls.
  const int dw = 310, dh = 170;
  dlg->resize(base + QSize(dw, dh));
  QCOMPARE(dlg->size(), base + QSize(dw, dh));
  const QRect after = GeometryOf(*dlg, qPrintable(control));
  QCOMPARE(after.x() - before.x(), movesRight ? dw : 0);
  QCOMPARE(after.y() - before.y(), movesDown ? dh : 0);
  QCOMPARE(after.width() - before.width(), growsWide ? dw : 0);
  QCOMPARE(after.height() - before.height(), growsTall ? dh : 0);
  QCOMPARE(LayoutFaults(*dlg), QStringList());
  // Down to the least size the list gives up its rows and the controls
  // below it move up; nothing overlaps.
  dlg->resize(least);
  QCOMPARE(dlg->size(), least);
  // The value is negative: the least size is lower than the template, so the controls below the
  // list move up by that many pixels, and the list loses the same height.
  const int up = least.height() - base.height();
  const QRect shrunk = GeometryOf(*dlg, qPrintable(control));
  QCOMPARE(shrunk.y() - before.y(), movesDown ? up : 0);
  QCOMPARE(shrunk.height() - before.height(), growsTall ? up : 0);
  QCOMPARE(LayoutFaults(*dlg), QStringList());
  // Never smaller than that.
  dlg->resize(least - QSize(50, 50));
  QCOMPARE(dlg->size(), least);
}

void MainWindowDesktopTest::theFirstSizeShowsFifteenRowsAndEveryColumn_data() {
  QTest::addColumn<int>("points");
  QTest::addColumn<QRect>("screen");  // the available area
  // A 1366 x 768 screen with a panel of 32 pixels; at 11 points the
  // template alone is nearly as tall as that screen, so the larger one.
  QTest::addRow("9 points, 1366 x 768") << 9 << QRect(0, 0, 1366, 736);
  // This is the available area, without the screen's panel.
  QTest::addRow("11 points, 1600 x 1000") << 11 << QRect(0, 0, 1600, 1000);
}

void MainWindowDesktopTest::theFirstSizeShowsFifteenRowsAndEveryColumn() {
  QFETCH(int, points);
  QFETCH(QRect, screen);
  ScopedAppFont font(points);
  SimPrefix prefix({wexo::uitest::Fs2002()});
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  // The first size is computed for the area passed in, not for the real screen. The 30 pixels
  // below are kept for the frame and the title bar.
  const QSize first = dlg->FirstSize(screen);
  // Within the screen, with room for the window's frame and title bar.
  QVERIFY2(first.width() <= screen.width() && first.height() + 30 <= screen.height(),
           qPrintable(QString("%1 x %2").arg(first.width()).arg(first.height())));
  dlg->resize(first);
  // The template's proportions: the controls are where the template puts
  // them, the list takes the extra room.
  const QSize base = wexo::ui::TemplateSize(dlg.get());
  QVERIFY(first.width() >= base.width() && first.height() > base.height());
  QCOMPARE(LayoutFaults(*dlg), QStringList());
  XAirportListCtrl* list = ResultList(*dlg);
  // Integer division counts only whole rows. For example, a viewport 310 pixels high with 20-pixel
  // rows shows 15 rows.
  const int rows = list->viewport()->height() / list->verticalHeader()->defaultSectionSize();
  QVERIFY2(rows >= CAirportSearchDlg::kFirstRows, qPrintable(QString::number(rows)));
  // Every column in view: the five beside the name at the width their
  // usual contents need, and the name at least a third of the list.
  int columns = 0;
  // The column widths must add up to no more than the viewport's width, so nothing has to be
  // scrolled sideways.
  for (int c = 0; c < list->model()->columnCount(); ++c) columns += list->columnWidth(c);
  QVERIFY2(columns <= list->viewport()->width(),
           qPrintable(QString("%1 > %2").arg(columns).arg(list->viewport()->width())));
  // Room for the widest the five can be: the place columns capped at 26
  // characters, identifiers of 10, region names of 17; the name a third.
  const int chars = list->fontMetrics().averageCharWidth();
  // The five columns take 11 + 3 × 27 + 18 = 110 average characters, each with one character of
  // spacing. Multiplying by 3/2 leaves the name a third of the width. At 7 pixels a character,
  // that is 1155 pixels.
  QVERIFY(list->viewport()->width() >= 3 * (11 + 3 * 27 + 18) * chars / 2);
  // A screenshot is saved for each font size and named by its point size.
  dlg->grab().save(wexo::uitest::ScreenshotDir() + QStringLiteral("/main_window_first_size_%1pt.png").arg(points));
}

void MainWindowDesktopTest::theLeastSizeFitsASmallScreen_data() {
  QTest::addColumn<QRect>("screen");
  // 1600 x 1000 at a scale factor of 2, and 1366 x 768 at 1.5.
  QTest::addRow("1600 x 1000 at scale 2") << QRect(0, 0, 800, 500);
  QTest::addRow("1366 x 768 at scale 1.5") << QRect(0, 0, 910, 512);
}

void MainWindowDesktopTest::theLeastSizeFitsASmallScreen() {
  QFETCH(QRect, screen);
  ScopedAppFont font(9);
  SimPrefix prefix({wexo::uitest::Fs2002()});
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  // The window is fitted to the given area, and its minimum size is then read back.
  dlg->FitToScreen(screen);
  const QSize least = dlg->minimumSize();
  // The least size may take up to 90 percent of each side. For 800 x 500 that is 720 x 450.
  QVERIFY2(least.width() <= screen.width() * 9 / 10 && least.height() <= screen.height() * 9 / 10,
           qPrintable(QString("%1 x %2").arg(least.width()).arg(least.height())));
  // The first size keeps within the screen too, and at the least size every
  // control can be reached.
  const QSize first = dlg->FirstSize(screen);
  QVERIFY(first.width() <= screen.width() && first.height() <= screen.height());
  dlg->resize(least);
  QCOMPARE(LayoutFaults(*dlg), QStringList());
  // Each of these controls must lie wholly inside the window at its least size, and the failure
  // note names the control that does not.
  for (const char* name : {"m_okButton", "m_helpButton", "m_aboutButton", "m_factsRow"})
    QVERIFY2(dlg->rect().contains(GeometryOf(*dlg, name)), name);
}

void MainWindowDesktopTest::aMaximizedWindowOpensMaximized() {
  // The first window is closed and destroyed in the inner block, which saves WindowMaximized,
  // before the second window is started.
  SimPrefix prefix({wexo::uitest::Fs2002()});
  {
    auto first = wexo::uitest::StartMainWindow();
    QVERIFY(first);
    first->showMaximized();
    QVERIFY(QTest::qWaitFor([&] { return first->isMaximized(); }));
    QVERIFY(first->close());
  }
  QCOMPARE(QSettings("quorvent", "wexo_airports").value("WindowMaximized").toBool(), true);
  auto second = wexo::uitest::StartMainWindow();
  QVERIFY(second);
  QVERIFY(second->windowState() & Qt::WindowMaximized);
  // Closed un-maximized, it opens so again.
  second->showNormal();
  QVERIFY(QTest::qWaitFor([&] { return !second->isMaximized(); }));
  QVERIFY(second->close());
  QCOMPARE(QSettings("quorvent", "wexo_airports").value("WindowMaximized").toBool(), false);
}

void MainWindowDesktopTest::theAboutButtonOpensTheAboutBox() {
  SimPrefix prefix({wexo::uitest::Fs2002()});
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  auto* about = dlg->findChild<QPushButton*>("m_aboutButton");
  QVERIFY(about && about->isVisible() && about->isEnabled());
  QString opened;
  // WhileModal clicks the button and hands the modal dialog that opens to the second lambda, which
  // records its class name.
  QVERIFY(wexo::uitest::WhileModal([&] { about->click(); },
                                   [&](QDialog* box) { opened = box->metaObject()->className(); }));
  QCOMPARE(opened, QStringLiteral("CAboutDlg"));
}

void MainWindowDesktopTest::aCutNameShowsItsWholeTextAsItsTip() {
  SimPrefix prefix({wexo::uitest::Fs2002()});
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  XAirportListCtrl* list = ResultList(*dlg);
  // match returns the first row whose identifier column shows KSEA. value(0) gives an invalid
  // index when there is none, and the next line checks for that.
  const QModelIndex seattle = list->model()->match(list->model()->index(0, 1), Qt::DisplayRole, "KSEA").value(0);
  QVERIFY(seattle.isValid());
  const QModelIndex name = seattle.siblingAtColumn(0);
  const QString text = name.data().toString();
  // The name is stored shortened, with a hyphen.
  QCOMPARE(text, QStringLiteral("Seattle-Tacoma Intl"));
  auto tipAt = [&](const QModelIndex& cell) {
    QToolTip::hideText();
    // Any earlier tip must be gone first, so a tip that is left over is never read as the answer
    // for this cell.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); })) return QStringLiteral("(a tip stays up)");
    const QPoint at = list->visualRect(cell).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  // Wide enough: no tip.
  QCOMPARE(tipAt(name), QString());
  // Cut: the whole name.
  list->setColumnWidth(0, list->fontMetrics().horizontalAdvance(QStringLiteral("Seattle")));
  QCOMPARE(tipAt(name), text);
  QCOMPARE(tipAt(seattle), QString());
  QToolTip::hideText();
}

void MainWindowDesktopTest::placeAndSizeAreRestoredOnAScreenThatShowsThem_data() {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The offsets are measured from the top-left corner of the primary screen's available area.
  QTest::addColumn<QPoint>("offset");  // from the screen's top-left corner
  QTest::addColumn<bool>("restored");
  QTest::newRow("on the screen") << QPoint(20, 30) << true;
  // The window is placed 400 pixels past the right edge of the primary screen.
  QTest::newRow("on a screen that is gone") << QPoint(screen.width() + 400, 30) << false;
  QTest::newRow("above the screen") << QPoint(20, -screen.height()) << false;
}

void MainWindowDesktopTest::placeAndSizeAreRestoredOnAScreenThatShowsThem() {
  QFETCH(QPoint, offset);
  QFETCH(bool, restored);
  SimPrefix prefix({wexo::uitest::Fs2002()});
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QSize base;
  {
    auto first = wexo::uitest::StartMainWindow();
    QVERIFY(first);
    base = first->size();
    // The window is placed at the offset and made 40 x 30 larger than its first size, so a
    // restored size can be told apart from the default.
    first->setGeometry(QRect(screen.topLeft() + offset, base + QSize(40, 30)));
    QVERIFY(first->close());
  }
  QVERIFY(QSettings("quorvent", "wexo_airports").contains("WindowGeometry"));
  auto second = wexo::uitest::StartMainWindow();
  QVERIFY(second);
  // A place the screen shows is restored exactly. Otherwise the window opens at its first size,
  // somewhere overlapping the screen.
  if (restored) {
    QCOMPARE(second->geometry(), QRect(screen.topLeft() + offset, base + QSize(40, 30)));
  } else {
    QCOMPARE(second->size(), base);
    QVERIFY(screen.intersects(second->geometry()));
  }
}

void MainWindowDesktopTest::theLayoutHoldsAtTheDesktopsFontSizes_data() {
  QTest::addColumn<int>("points");
  QTest::addColumn<bool>("dark");
  // Four font sizes are tested with the light palette, and one with the dark palette.
  for (int points : {9, 10, 11, 13}) QTest::addRow("%d points", points) << points << false;
  QTest::addRow("10 points, dark palette") << 10 << true;
}

void MainWindowDesktopTest::theLayoutHoldsAtTheDesktopsFontSizes() {
  QFETCH(int, points);
  QFETCH(bool, dark);
  ScopedAppFont font(points);
  ScopedAppPalette palette(dark);
  // Both simulators are set up, and the default chosen below decides which picture the layout has
  // to hold.
  SimPrefix prefix({wexo::uitest::Cfs2(), wexo::uitest::Fs2002()});
  m_settings->SetDefaultSim(4);  // the taller picture
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  QCOMPARE(dlg->font().pointSize(), points);
  // The template keeps its proportions: at its own size the window is 380 x
  // 294 units of the font.
  const wexo::ui::DialogBaseUnits units = wexo::ui::BaseUnitsOf(dlg->font());
  // The same 380 x 294 units converted through the font must equal the template size the window
  // reports, at every point size.
  dlg->resize(wexo::ui::DialogUnitsToPixels(QRect(0, 0, 380, 294), units).size());
  QCOMPARE(dlg->size(), wexo::ui::TemplateSize(dlg.get()));
  QCOMPARE(LayoutFaults(*dlg), QStringList());
  const QString name = QStringLiteral("/main_window_%1pt%2").arg(points).arg(dark ? "_dark" : "");
  dlg->grab().save(wexo::uitest::ScreenshotDir() + name + ".png");
  // The layout must also hold after the window grows by half in each direction.
  dlg->resize(dlg->size() * 3 / 2);
  QCOMPARE(LayoutFaults(*dlg), QStringList());
  dlg->grab().save(wexo::uitest::ScreenshotDir() + name + "_larger.png");
}

QTEST_MAIN(MainWindowDesktopTest)
#include "main_window_desktop_test.moc"
