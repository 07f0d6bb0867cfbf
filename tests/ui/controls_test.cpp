// The flat combo box and flat edit, the masked picture and the program's
// pictures: their frames and pixels, grabbed from the controls themselves.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QImage>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "controls/XFlatComboBox.h"
#include "controls/XFlatEdit.h"
#include "controls/XMaskedBitmap.h"
#include "controls/error_box.h"
#include "controls/flat_drawing.h"
#include "controls/resources.h"
#include "platform/last_error.h"

namespace {

// Colours no style would pick, so that every frame pixel says who drew it.
const QColor kFace(200, 120, 40);
const QColor kLight(250, 240, 10);
const QColor kDark(20, 30, 140);
const QColor kDarkest(90, 10, 10);
const QColor kMidlight(10, 160, 90);
const QColor kBase(255, 255, 255);

// Copies the application palette and overrides six roles in every colour group. With no arguments
// it gives the fixture colours above. Tests pass their own face, light and dark to check that a
// control rereads its palette. Shadow, Midlight and Base always keep the fixed constants.
QPalette FramePalette(const QColor& face = kFace, const QColor& light = kLight, const QColor& dark = kDark) {
  QPalette p = QApplication::palette();
  // All three groups are set because a disabled control, or one in an inactive window, reads the
  // Disabled or Inactive group. If only Active were set, style colours would show in those frames
  // and the pixel checks would fail.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Button, face);
    p.setColor(g, QPalette::Light, light);
    p.setColor(g, QPalette::Dark, dark);
    p.setColor(g, QPalette::Shadow, kDarkest);
    p.setColor(g, QPalette::Midlight, kMidlight);
    p.setColor(g, QPalette::Base, kBase);
  }
  return p;
}

// Writes a PNG named after the test into the directory given by WEXO_SCREENSHOT_DIR, creating it
// first. The result of save is not checked, so a shot that cannot be written never fails a test;
// no test reads the shots back.
void SaveShot(const QImage& image, const QString& name) {
  QDir().mkpath(QStringLiteral(WEXO_SCREENSHOT_DIR));
  image.save(QStringLiteral(WEXO_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
}

// Red, green and blue only, for failure messages: qRgb(200, 120, 40) becomes "(200, 120, 40)".
QString ColourText(QRgb c) { return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

// Compares the frame of the rectangle (left, top)-(right, bottom), right and
// bottom exclusive, as Draw3dRect lays it out: top row and left column (each
// without its last pixel) in `a`, right column and bottom row in `b`.
// Pixels for which `skip` is true are not compared (another frame drawn
// later lies there). Returns the first difference, or an empty text.
QString CompareFrame(const QImage& image, int left, int top, int right, int bottom, const QColor& a, const QColor& b,
                     const std::function<bool(int, int)>& skip = {}) {
  // Masks both sides with 0xFFFFFF so the alpha byte of an RGB32 pixel never counts. A pixel for
  // which skip answers true is treated as a match.
  auto check = [&](int x, int y, const QColor& want) -> QString {
    if (skip && skip(x, y)) return {};
    const QRgb got = image.pixel(x, y) & 0xFFFFFF;
    if (got != (want.rgb() & 0xFFFFFF))
      return QStringLiteral("pixel (%1, %2) of frame (%3, %4, %5, %6) is %7, not %8")
          .arg(x)
          .arg(y)
          .arg(left)
          .arg(top)
          .arg(right)
          .arg(bottom)
          .arg(ColourText(got), ColourText(want.rgb()));
    return {};
  };
  // Walks the columns. For each x it checks the bottom row in `b` and the top row in `a`, except
  // at x = right - 1, which the right column owns. For frame (1, 1, 6, 5): the top row is x = 1..4
  // in `a`, pixel (5, 1) is in `b`, and the bottom row y = 4 is x = 1..5 in `b`.
  for (int x = left; x < right; ++x) {
    if (QString e = check(x, bottom - 1, b); !e.isEmpty()) return e;
    if (x < right - 1)
      if (QString e = check(x, top, a); !e.isEmpty()) return e;
  }
  // Walks the rows the same way. The right column is in `b` for each y. The left column is in `a`
  // except at y = bottom - 1, which belongs to the bottom row, so (1, 4) of frame (1, 1, 6, 5)
  // must be `b`.
  for (int y = top; y < bottom; ++y) {
    if (QString e = check(right - 1, y, b); !e.isEmpty()) return e;
    if (y < bottom - 1)
      if (QString e = check(left, y, a); !e.isEmpty()) return e;
  }
  // An empty text means every compared pixel matched.
  return {};
}

// A macro rather than a function, because QVERIFY2 returns from the test slot that expands it. The
// do/while makes it one statement, so it can follow an if without braces.
#define EXPECT_FRAME(...)                              \
  do {                                                 \
    const QString problem = CompareFrame(__VA_ARGS__); \
    QVERIFY2(problem.isEmpty(), qPrintable(problem));  \
  } while (false)

// Renders the widget through its own paint code and converts to RGB32. This gives pixel() a fixed
// format, whatever the screen depth.
QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Sends an enter event at local (5, 5) straight to the widget, so the hover state is driven
// without moving any real pointer.
void SendEnter(QWidget* w) {
  QEnterEvent enter(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(w, &enter);
}

// A plain Leave event carries no position; the tests only need the state change it causes.
void SendLeave(QWidget* w) {
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w, &leave);
}

}  // namespace

// Each private slot is a test function, run in declaration order after initTestCase. Every
// function builds its own windows on the stack, so no widget outlives the function that made it.
class ControlsTest : public QObject {
  Q_OBJECT

 private:
  // A 140 x 21 combo box in a shown window, with the frame palette.
  struct ComboFixture {
    // The window owns the combo through its parent. Both go away when the fixture leaves scope at
    // the end of each test.
    QWidget window;
    XFlatComboBox* combo;
    // The palette and geometry are set before show(), so the first paint already uses the test
    // colours and the 140 x 21 size. Every frame coordinate in the combo tests is worked out from
    // W = 140 and H = 21.
    ComboFixture() {
      window.resize(200, 60);
      combo = new XFlatComboBox(&window);
      combo->setPalette(FramePalette());
      combo->addItems({QStringLiteral("Europe"), QStringLiteral("North America"), QStringLiteral("Asia")});
      combo->setGeometry(10, 10, 140, 21);
      window.show();
    }
  };

 private slots:
  // Runs once, before any other test function, so whatever wexo::ui::InitResources sets up is in
  // place for every test below.
  void initTestCase() { wexo::ui::InitResources(); }

  // --- ShowErrorBox --------------------------------------------------------

  void errorBoxKeepsTheCallersLastError() {
    // While the box is open its event loop may run other core calls that
    // set the code; the caller's failure is what it returns all the same.
    std::string shown;
    // The handler records the text and then overwrites the last-error code, as a call made while
    // the box is open would. SetErrorBoxHandler hands back the handler it replaces; that handler
    // is put back below so later code sees the usual box.
    wexo::ui::ErrorBoxHandler previous = wexo::ui::SetErrorBoxHandler([&](QWidget*, const std::string& text) {
      shown = text;
      wexo::SetLastError(ERROR_INVALID_DATA);
    });
    // This is the code the caller failed with; it has to be what the last-error code reads after
    // ShowErrorBox returns.
    wexo::SetLastError(ERROR_FILE_NOT_FOUND);
    wexo::ui::ShowErrorBox(nullptr, "ERROR:2 Cannot open the file.");
    wexo::ui::SetErrorBoxHandler(std::move(previous));
    QCOMPARE(shown, std::string("ERROR:2 Cannot open the file."));
    // The handler left ERROR_INVALID_DATA behind, so passing this check means ShowErrorBox put the
    // caller's code back after the box.
    QCOMPARE(wexo::LastError(), uint32_t(ERROR_FILE_NOT_FOUND));
  }

  // --- Draw3dRect ----------------------------------------------------------

  void frameHelperLaysOutSidesAsDocumented() {
    // An 8 x 6 black image leaves a one-pixel margin of black around frame (1, 1)-(6, 5), so any
    // pixel drawn outside the frame shows up.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    wexo::ui::Draw3dRect(painter, 1, 1, 6, 5, kLight, kDark);
    painter.end();
    // Checks the frame with the same layout rule CompareFrame uses, so the helper and the drawing
    // function are held to one definition.
    EXPECT_FRAME(image, 1, 1, 6, 5, kLight, kDark);
    // Top row without its last pixel: (5, 1) belongs to the right column.
    QCOMPARE(QColor(image.pixel(5, 1)), kDark);
    // (1, 4) is the bottom-left corner. It belongs to the bottom row, not the left column, so it
    // is dark.
    QCOMPARE(QColor(image.pixel(1, 4)), kDark);
    // Inside and outside untouched.
    QCOMPARE(QColor(image.pixel(3, 2)), QColor(Qt::black));
    // (6, 5) lies just past the exclusive right and bottom edges, so nothing may be drawn there.
    QCOMPARE(QColor(image.pixel(6, 5)), QColor(Qt::black));
    QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::black));
  }

  // --- XFlatComboBox frames -------------------------------------------------

  void comboButtonIsSeventeenPixelsAtNinetySixDpi() {
    ComboFixture f;
    // The 17-pixel width holds only at 96 dots per inch, so on other screens the test is skipped
    // rather than failed.
    if (f.combo->logicalDpiX() != 96) QSKIP("the thumb width scales with the screen's dots per inch");
    QCOMPARE(f.combo->thumbWidth(), 17);
  }

  void comboNormalLook() {
    ComboFixture f;
    QVERIFY(!f.combo->hoverDrawn());
    const QImage img = Grab(f.combo);
    SaveShot(img, QStringLiteral("flat_combo_normal"));
    const int t = f.combo->thumbWidth();
    const int W = 140, H = 21;
    // In the flat look both outer rings are in face colour, so the box shows no edge against a
    // face-coloured dialog.
    EXPECT_FRAME(img, 0, 0, W, H, kFace, kFace);
    EXPECT_FRAME(img, 1, 1, W - 1, H - 1, kFace, kFace);
    // The two highlight frames of the button, the second (121, 2, 137, 19)
    // drawn last and whole; the first shows in its left column.
    EXPECT_FRAME(img, W - 2 - t, 2, W - 3, H - 2, kLight, kLight);
    // Column W-1-t (122 for t = 17) lies one pixel inside the second frame's left edge. It must be
    // light from y = 2 through H-4 = 17: that is where the first frame still shows.
    for (int y = 2; y < H - 3; ++y) QCOMPARE(QColor(img.pixel(W - 1 - t, y)), kLight);
    // The exact pixel positions below assume t = 17, so they are checked only then; other widths
    // still go through the frame checks above.
    if (t == 17) {
      // (121, 2) is the top-left corner and (136, 18) the bottom-right corner of frame (121, 2,
      // 137, 19). Both of that frame's colours are light, so any pixel of it must be light.
      QCOMPARE(QColor(img.pixel(121, 2)), kLight);
      QCOMPARE(QColor(img.pixel(122, 10)), kLight);
      QCOMPARE(QColor(img.pixel(136, 18)), kLight);
    }
    // The face ring of the button area (W-1-t, 3, W-3, H-3) lies inside.
    QCOMPARE(QColor(img.pixel(W - t, 3)), kFace);
  }

  void comboRaisedLookWhenThePointerArrives() {
    ComboFixture f;
    SendEnter(f.combo);
    QVERIFY(f.combo->hoverDrawn());
    const QImage img = Grab(f.combo);
    SaveShot(img, QStringLiteral("flat_combo_raised"));
    const int t = f.combo->thumbWidth();
    const int W = 140, H = 21;
    // Once the pointer arrives, the outer ring turns dark on the top and left and light on the
    // right and bottom. The second ring stays in face colour.
    EXPECT_FRAME(img, 0, 0, W, H, kDark, kLight);
    EXPECT_FRAME(img, 1, 1, W - 1, H - 1, kFace, kFace);
    // For t = 17 this is frame (122, 2, 137, 19).
    EXPECT_FRAME(img, W - 1 - t, 2, W - 3, H - 2, kLight, kDark);
    if (t == 17) {
      // (122, 2, 137, 19): lit top-left, shaded bottom-right.
      QCOMPARE(QColor(img.pixel(122, 2)), kLight);
      QCOMPARE(QColor(img.pixel(135, 2)), kLight);
      // (136, 2) is the last pixel of the top row, which the right column owns, so it is dark
      // while (135, 2) next to it is light.
      QCOMPARE(QColor(img.pixel(136, 2)), kDark);
      // (122, 18) is the bottom-left corner, owned by the bottom row, so it is dark.
      QCOMPARE(QColor(img.pixel(122, 18)), kDark);
      // The button area's face frame (121, 2, 138, 19) around it.
      QCOMPARE(QColor(img.pixel(121, 10)), kFace);
      QCOMPARE(QColor(img.pixel(137, 10)), kFace);
    }
    // Further moves over the control draw nothing new.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 10), f.combo->mapToGlobal(QPointF(20, 10)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.combo, &move);
    // After another move the hover state is still set, and the image is identical pixel for pixel:
    // the move triggered no second raised drawing.
    QVERIFY(f.combo->hoverDrawn());
    QCOMPARE(Grab(f.combo), img);
  }

  void comboFlatAgainWhenThePointerLeaves() {
    ComboFixture f;
    // Grabbed before any enter event, as the reference for the flat look.
    const QImage normal = Grab(f.combo);
    SendEnter(f.combo);
    QVERIFY(f.combo->hoverDrawn());
    SendLeave(f.combo);
    QVERIFY(!f.combo->hoverDrawn());
    // Equality with the never-hovered image means leaving restores every pixel, not just the outer
    // ring.
    QCOMPARE(Grab(f.combo), normal);
  }

  void comboPressedLook() {
    ComboFixture f;
    // Called directly, outside a paint, with the shadow colour first and the highlight second. The
    // first grab then shows what this one call drew.
    f.combo->DrawFlatFrame(XFlatComboBox::FramePressed, f.combo->shadowColor(), f.combo->highlightColor());
    const QImage img = Grab(f.combo);
    SaveShot(img, QStringLiteral("flat_combo_pressed"));
    const int t = f.combo->thumbWidth();
    const int W = 140, H = 21;
    // In the pressed look the outer ring is dark on the top and left and light on the right and
    // bottom.
    EXPECT_FRAME(img, 0, 0, W, H, kDark, kLight);
    // (W-t, 3, W-2, H-1): (123, 3, 138, 20) for t = 17, drawn last.
    EXPECT_FRAME(img, W - t, 3, W - 2, H - 1, kDark, kLight);
    // (123, 3) is the top-left corner, so dark. (137, 3) is the top row's last pixel, owned by the
    // right column, so light. (123, 19) is on the bottom row, so light.
    if (t == 17) {
      QCOMPARE(QColor(img.pixel(123, 3)), kDark);
      QCOMPARE(QColor(img.pixel(137, 3)), kLight);
      QCOMPARE(QColor(img.pixel(123, 19)), kLight);
    }
    // A frame drawn once is gone at the next paint, which shows the look of
    // the moment again.
    QCOMPARE(QColor(Grab(f.combo).pixel(0, 0)), kFace);
  }

  // This test sends a press after the raised look is drawn; the next test sends one without it.
  void comboButtonPressShowsPressedLookAfterTheRaisedOne() {
    ComboFixture f;
    SendEnter(f.combo);
    QVERIFY(f.combo->hoverDrawn());
    // At t = 17, x = 130 lies in the button area, which starts at 140 - 17 = 123. The press sets
    // buttonDown and clears the hover state.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(130, 10), f.combo->mapToGlobal(QPointF(130, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.combo, &press);
    QVERIFY(f.combo->buttonDown());
    QVERIFY(!f.combo->hoverDrawn());
    const QImage img = Grab(f.combo);
    const int t = f.combo->thumbWidth();
    // The same pressed button frame as in comboPressedLook: (123, 3, 138, 20) for t = 17.
    EXPECT_FRAME(img, 140 - t, 3, 138, 20, kDark, kLight);
    // Closes the popup the press opened. That must also clear buttonDown, and it leaves no popup
    // open when the fixture is destroyed.
    f.combo->hidePopup();
    QVERIFY(!f.combo->buttonDown());
  }

  // Only the states are checked here; no image is grabbed.
  void comboButtonPressWithoutRaisedLookDrawsNothingPressed() {
    ComboFixture f;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(130, 10), f.combo->mapToGlobal(QPointF(130, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.combo, &press);
    QVERIFY(f.combo->buttonDown());
    QVERIFY(!f.combo->hoverDrawn());
    f.combo->hidePopup();
  }

  void comboRaisedWhileFocused() {
    ComboFixture f;
    // FocusIn is sent directly, so the window does not need to be active for the focus look to be
    // set.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(f.combo, &in);
    QVERIFY(f.combo->hasFocusLook());
    QImage img = Grab(f.combo);
    SaveShot(img, QStringLiteral("flat_combo_focused"));
    // While focused, the outer ring shows dark on the top and left and light on the right and
    // bottom, the same as when the pointer arrives.
    EXPECT_FRAME(img, 0, 0, 140, 21, kDark, kLight);
    // The pointer leaving does not flatten a focused box.
    SendEnter(f.combo);
    SendLeave(f.combo);
    img = Grab(f.combo);
    EXPECT_FRAME(img, 0, 0, 140, 21, kDark, kLight);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(f.combo, &out);
    QVERIFY(!f.combo->hasFocusLook());
    // After FocusOut the outer ring is back in face colour on all four sides.
    EXPECT_FRAME(Grab(f.combo), 0, 0, 140, 21, kFace, kFace);
  }

  void comboDisabledShowsOnlyTheFirstFourFrames() {
    ComboFixture f;
    SendEnter(f.combo);
    // The raised look is drawn first, so the disabled look is checked after a hover rather than
    // from the flat state.
    f.combo->setEnabled(false);
    // The frames drawn once since the last paint show at the next one only.
    Grab(f.combo);
    // This second grab shows the steady disabled look and is the one compared. The first grab only
    // used up the frames drawn once before it.
    const QImage img = Grab(f.combo);
    SaveShot(img, QStringLiteral("flat_combo_disabled"));
    const int t = f.combo->thumbWidth();
    const int W = 140, H = 21;
    // The second ring in the lit colour; the button area in face colour only.
    EXPECT_FRAME(img, 1, 1, W - 1, H - 1, kLight, kLight);
    // The button area's two rings, (W-2-t, 2, W-2, H-2) and (W-1-t, 3, W-3, H-3), are all face
    // colour: disabled shows no light or dark on the button.
    EXPECT_FRAME(img, W - 2 - t, 2, W - 2, H - 2, kFace, kFace);
    EXPECT_FRAME(img, W - 1 - t, 3, W - 3, H - 3, kFace, kFace);
    // Repeated paints change nothing.
    QCOMPARE(Grab(f.combo), img);
  }

  void comboRereadsColoursWhenThePaletteChanges() {
    ComboFixture f;
    // The getters start out at the fixture palette's colours.
    QCOMPARE(f.combo->faceColor(), kFace);
    const QColor face(30, 200, 200), light(255, 200, 255), dark(60, 60, 0);
    // A new palette takes effect with no explicit call: the getters and the next paint both use
    // the new colours.
    f.combo->setPalette(FramePalette(face, light, dark));
    QCOMPARE(f.combo->faceColor(), face);
    QCOMPARE(f.combo->highlightColor(), light);
    QCOMPARE(f.combo->shadowColor(), dark);
    const QImage img = Grab(f.combo);
    EXPECT_FRAME(img, 0, 0, 140, 21, face, face);
    EXPECT_FRAME(img, 1, 1, 139, 20, face, face);
  }

  // The combo gets no palette of its own, so it inherits the application palette and must follow
  // changes to it.
  void comboFollowsTheApplicationPalette() {
    const QPalette before = QApplication::palette();
    QWidget window;
    auto* combo = new XFlatComboBox(&window);
    combo->setGeometry(0, 0, 140, 21);
    window.show();
    const QColor face(11, 22, 33);
    QPalette changed = before;
    changed.setColor(QPalette::Button, face);
    QApplication::setPalette(changed);
    // Delivers the palette change events that QApplication::setPalette posts before faceColor is
    // read.
    QCoreApplication::processEvents();
    QCOMPARE(combo->faceColor(), face);
    // Puts the application palette back for the tests that run after this one.
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
    QCOMPARE(combo->faceColor(), before.color(QPalette::Active, QPalette::Button));
  }

  // --- XFlatComboBox Enter ----------------------------------------------------

  void aDropDownListShowsAtMostTwentyItemsAndTheirWholeText_data() {
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("shown");
    // The counts include the wide entry added below. 41 countries plus it make 42 items, capped at
    // 20 rows. 6 plus it make 7, all shown.
    QTest::newRow("41 countries") << 41 << 20;
    QTest::newRow("a short list") << 6 << 7;
  }

  void aDropDownListShowsAtMostTwentyItemsAndTheirWholeText() {
    QFETCH(int, items);
    QFETCH(int, shown);
    QWidget window;
    window.resize(400, 700);
    auto* combo = new XFlatComboBox(&window);
    // 110 pixels is far narrower than the wide entry, so the popup must widen beyond the box to
    // show it whole.
    combo->setGeometry(10, 10, 110, combo->sizeHint().height());
    for (int k = 0; k < items; ++k) combo->addItem(QStringLiteral("Country %1").arg(k));
    // A runway entry far wider than the box.
    const QString wide = QStringLiteral("16  Cement  ILS 110.30 IZH  heading 160");
    combo->addItem(wide);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    combo->showPopup();
    // The view's top-level window has to be a separate popup, not the test window.
    QWidget* popup = combo->view()->window();
    QVERIFY(popup != &window);
    QVERIFY(QTest::qWaitFor([&] { return popup->isVisible(); }));
    const int row = combo->view()->sizeHintForRow(0);
    // Whole rows visible: viewport height divided by one row's height, rounded down. For 42 items,
    // 19 or 20 is accepted, because a margin can cut the last row.
    const int rows = combo->view()->viewport()->height() / row;
    QVERIFY2(rows <= shown && rows >= shown - 1, qPrintable(QString::number(rows)));
    // The whole text of the widest item shows: the list is wider than its box.
    QVERIFY(combo->view()->viewport()->width() >= combo->view()->fontMetrics().horizontalAdvance(wide));
    QVERIFY(popup->width() > combo->width());
    combo->hidePopup();
  }

  // With the Berlin list: from "Berlin" (2), Enter moves to "Berlin Tegel" (1), the first item
  // starting with "Berlin". From "Berlin Tegel" (1) it stays at 1, since "Aachen" does not match.
  // From "Bonn" (3) no item before it matches, so it stays at 3.
  void enterSelectsTheFirstItemBeginningWithTheShownText_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("expected");
    const QStringList berlin{QStringLiteral("Aachen"), QStringLiteral("Berlin Tegel"), QStringLiteral("Berlin"),
                             QStringLiteral("Bonn")};
    QTest::newRow("earlier item that begins with it") << berlin << 2 << 1;
    QTest::newRow("item itself is the first") << berlin << 1 << 1;
    QTest::newRow("no earlier match keeps the item") << berlin << 3 << 3;
    QTest::newRow("letters compared without regard to case")
        << QStringList{QStringLiteral("x"), QStringLiteral("BERLIN TEGEL"), QStringLiteral("berlin")} << 2 << 1;
  }

  void enterSelectsTheFirstItemBeginningWithTheShownText() {
    QFETCH(QStringList, items);
    QFETCH(int, current);
    QFETCH(int, expected);
    QWidget window;
    auto* combo = new XFlatComboBox(&window);
    combo->addItems(items);
    combo->setCurrentIndex(current);
    window.show();
    combo->setFocus();
    // Both spies must stay at zero. The index moves without currentIndexChanged or activated, so
    // handlers connected to those signals do not run.
    QSignalSpy changed(combo, &QComboBox::currentIndexChanged);
    QSignalSpy activated(combo, &QComboBox::activated);
    // keyClick sends a press and then a release of Return to the combo.
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(combo->currentIndex(), expected);
    // No selection-change notification.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(activated.count(), 0);
  }

  void enterIsSeenBeforeTheWindowsOwnKeyFilter() {
    // A window that turns Enter into Tab and swallows it, filtering its
    // children's keys as the main window does.
    struct EnterToTab : QObject {
      int swallowed = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return) {
          ++swallowed;
          return true;
        }
        return false;
      }
    } filter;
    QWidget window;
    auto* combo = new XFlatComboBox(&window);
    combo->addItems({QStringLiteral("Berlin Tegel"), QStringLiteral("Berlin")});
    combo->setCurrentIndex(1);
    combo->installEventFilter(&filter);
    window.show();
    // Passing needs both results. The filter counted and swallowed the key, and the combo still
    // moved from "Berlin" (1) to "Berlin Tegel" (0).
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(filter.swallowed, 1);
    QCOMPARE(combo->currentIndex(), 0);
  }

  // --- XFlatEdit --------------------------------------------------------------

  void editShowsTheFaceFrameOnTheClientAreasOuterPixels_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hover");
    QTest::newRow("enabled") << true << false;
    QTest::newRow("enabled, pointer over it") << true << true;
    QTest::newRow("disabled") << false << false;
  }

  void editShowsTheFaceFrameOnTheClientAreasOuterPixels() {
    QFETCH(bool, enabled);
    QFETCH(bool, hover);
    QWidget window;
    auto* edit = new XFlatEdit(&window);
    edit->setPalette(FramePalette());
    edit->setGeometry(5, 5, 150, 20);
    edit->setText(QStringLiteral("Seattle"));
    edit->setEnabled(enabled);
    window.show();
    if (hover) {
      SendEnter(edit);
      QVERIFY(edit->mouseOver());
    }
    const QImage img = Grab(edit);
    // The file name comes from the data tag with spaces turned into underscores and commas
    // removed. "enabled, pointer over it" becomes flat_edit_enabled_pointer_over_it.
    SaveShot(img, QStringLiteral("flat_edit_%1")
                      .arg(QString::fromLatin1(QTest::currentDataTag())
                               .replace(QLatin1Char(' '), QLatin1Char('_'))
                               .remove(QLatin1Char(','))));
    const QRect c = edit->clientRect();
    // A 150 x 20 edit has a client area of (2, 2, 146, 16), leaving two pixels of edge on every
    // side.
    QCOMPARE(c, QRect(2, 2, 146, 16));
    // The sunken edge around the client area...
    EXPECT_FRAME(img, 0, 0, 150, 20, kDark, kLight);
    EXPECT_FRAME(img, 1, 1, 149, 19, kDarkest, kMidlight);
    // ...and only the face-coloured frame of the flat look on the client
    // area's outermost pixels: the hover rings lie outside the client area.
    EXPECT_FRAME(img, c.left(), c.top(), c.right() + 1, c.bottom() + 1, kFace, kFace);
  }

  void editTracksThePointerAndTheFocus() {
    QWidget window;
    auto* edit = new XFlatEdit(&window);
    edit->setGeometry(5, 5, 150, 20);
    window.show();
    // The edit reports no hover before any enter event, as well as after the leave below.
    QVERIFY(!edit->mouseOver());
    SendEnter(edit);
    QVERIFY(edit->mouseOver());
    SendLeave(edit);
    QVERIFY(!edit->mouseOver());
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &in);
    QVERIFY(edit->hasFocusLook());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
    QVERIFY(!edit->hasFocusLook());
  }

  void draggingAcrossTheTextSelectsItAndClicksStillWork() {
    QWidget window;
    auto* edit = new XFlatEdit(&window);
    edit->setGeometry(5, 5, 200, 22);
    edit->setText(QStringLiteral("Seattle Tacoma"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int y = edit->height() / 2;
    // Moves the caret as a side effect and returns the x of the caret rectangle's centre from the
    // input method query. The press points are computed before any mouse event, so that side
    // effect does not disturb the drag.
    auto caretX = [edit](int position) {
      edit->setCursorPosition(position);
      return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    };
    const QPoint end(caretX(int(edit->text().size())), y);
    const QPoint start(caretX(0), y);
    QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, start);
    // A move to the midpoint before the end point, so the drag is seen as a sequence of moves.
    QTest::mouseMove(edit, QPoint((start.x() + end.x()) / 2, y));
    QTest::mouseMove(edit, end);
    QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, end);
    // The hover tracking leaves the moves to the edit: the drag selects.
    QCOMPARE(edit->selectedText(), edit->text());
    QCOMPARE(edit->cursorPosition(), edit->text().size());

    // A click places the caret.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, end);
    QCOMPARE(edit->cursorPosition(), edit->text().size());
    // A double click selects a word.
    QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(caretX(11), y));
    QCOMPARE(edit->selectedText(), QStringLiteral("Tacoma"));
  }

  void editRereadsColoursWhenThePaletteChanges() {
    QWidget window;
    auto* edit = new XFlatEdit(&window);
    edit->setGeometry(5, 5, 150, 20);
    window.show();
    // Only the face colour changes; the client-area frame (2, 2, 148, 18) must take it.
    const QColor face(1, 2, 3);
    edit->setPalette(FramePalette(face));
    QCOMPARE(edit->faceColor(), face);
    const QImage img = Grab(edit);
    EXPECT_FRAME(img, 2, 2, 148, 18, face, face);
  }

  // --- XMaskedBitmap ----------------------------------------------------------

  void maskedPictureLeavesOutExactlyThePureWhitePixels_data() {
    QTest::addColumn<QString>("picture");
    QTest::newRow("twin-boom fighter") << QStringLiteral(":/pictures/bitmap_131.png");
    QTest::newRow("biplane") << QStringLiteral(":/pictures/bitmap_130.png");
  }

  void maskedPictureLeavesOutExactlyThePureWhitePixels() {
    QFETCH(QString, picture);
    // Converted to RGB32 so that only pixels of exactly 0xFFFFFF count as white in the expectation
    // below.
    const QImage source = QImage(picture).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!source.isNull());
    const QColor ground(0, 128, 128);
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, ground);
    window.setPalette(p);
    window.resize(120, 100);
    auto* bitmap = new XMaskedBitmap(&window);
    // Larger than the picture: the rest shows the window's colour.
    bitmap->setGeometry(10, 10, 80, 70);
    bitmap->setPicture(QPixmap::fromImage(source));
    window.show();
    const QImage shot = Grab(&window);
    SaveShot(shot, QStringLiteral("masked_%1")
                       .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    // Each of the control's 80 x 70 pixels is checked. Outside the picture, and where the source
    // is pure white, the window's ground must show; everywhere else the source pixel must.
    // Requiring over 500 of each rules out an image that is all ground or all picture.
    int drawn = 0, leftOut = 0;
    for (int y = 0; y < 70; ++y) {
      for (int x = 0; x < 80; ++x) {
        const QRgb got = shot.pixel(10 + x, 10 + y) & 0xFFFFFF;
        QRgb want = ground.rgb() & 0xFFFFFF;
        if (x < source.width() && y < source.height()) {
          const QRgb pixel = source.pixel(x, y) & 0xFFFFFF;
          if (pixel != 0xFFFFFF) want = pixel;
        }
        if (got != want)
          QFAIL(qPrintable(
              QStringLiteral("pixel (%1, %2) is %3, not %4").arg(x).arg(y).arg(ColourText(got), ColourText(want))));
        (want == (ground.rgb() & 0xFFFFFF) ? leftOut : drawn)++;
      }
    }
    QVERIFY(drawn > 500);
    QVERIFY(leftOut > 500);
  }

  void maskedPictureDrawsNearlyWhitePixels() {
    // One pixel in each row is pure white and left out. Each near-white pixel differs by one step
    // in a single channel and must be drawn unchanged.
    QImage source(4, 2, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(255, 255, 255));
    source.setPixel(1, 0, qRgb(254, 255, 255));
    source.setPixel(2, 0, qRgb(255, 254, 255));
    source.setPixel(3, 0, qRgb(255, 255, 254));
    source.setPixel(0, 1, qRgb(0, 0, 0));
    source.setPixel(1, 1, qRgb(255, 0, 0));
    source.setPixel(2, 1, qRgb(255, 255, 255));
    source.setPixel(3, 1, qRgb(128, 128, 128));
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, QColor(0, 0, 255));
    window.setPalette(p);
    window.resize(20, 20);
    auto* bitmap = new XMaskedBitmap(&window);
    bitmap->setGeometry(0, 0, 4, 2);
    bitmap->setPicture(QPixmap::fromImage(source));
    window.show();
    const QImage shot = Grab(&window);
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb expected[2][4] = {{blue, qRgb(254, 255, 255), qRgb(255, 254, 255), qRgb(255, 255, 254)},
                                 {qRgb(0, 0, 0), qRgb(255, 0, 0), blue, qRgb(128, 128, 128)}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) QCOMPARE(ColourText(shot.pixel(x, y)), ColourText(expected[y][x]));
  }

  void maskedPictureWithoutWhiteIsDrawnWholeAndCutToTheControl() {
    QImage source(30, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) source.setPixel(x, y, qRgb(x * 8, y * 12, 77));
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, QColor(0, 255, 0));
    window.setPalette(p);
    window.resize(60, 60);
    auto* bitmap = new XMaskedBitmap(&window);
    // Smaller than the picture: cut off at the right and bottom, not shrunk.
    bitmap->setGeometry(5, 5, 20, 10);
    bitmap->setPicture(QPixmap::fromImage(source));
    window.show();
    const QImage shot = Grab(&window);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 20; ++x) QCOMPARE(shot.pixel(5 + x, 5 + y) & 0xFFFFFF, source.pixel(x, y) & 0xFFFFFF);
    QCOMPARE(shot.pixel(25, 5) & 0xFFFFFF, qRgb(0, 255, 0) & 0xFFFFFF);
    QCOMPARE(shot.pixel(5, 15) & 0xFFFFFF, qRgb(0, 255, 0) & 0xFFFFFF);
  }

  void replacingThePictureShowsTheNewOneWithTheSameTransparency() {
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, QColor(0, 128, 128));
    window.setPalette(p);
    window.resize(80, 80);
    auto* bitmap = new XMaskedBitmap(&window);
    // The control has the first picture's size, 64 x 59. The second picture is 64 x 48, so part of
    // the control is uncovered after the swap.
    bitmap->setGeometry(0, 0, 64, 59);
    bitmap->setPicture(QPixmap(QStringLiteral(":/pictures/bitmap_131.png")));
    window.show();
    const QImage first = Grab(&window);
    bitmap->setPicture(QPixmap(QStringLiteral(":/pictures/bitmap_130.png")));
    const QImage second = Grab(&window);
    QVERIFY(first != second);
    // The new picture's corner shows the ground, so the left-out pixels are worked out again from
    // the new picture.
    QCOMPARE(second.pixel(0, 0) & 0xFFFFFF, qRgb(0, 128, 128) & 0xFFFFFF);
    QCOMPARE(bitmap->picture().size(), QSize(64, 48));
    // A null pixmap leaves the whole control showing the window's colour.
    bitmap->setPicture(QPixmap());
    const QImage none = Grab(&window);
    QCOMPARE(none.pixel(30, 30) & 0xFFFFFF, qRgb(0, 128, 128) & 0xFFFFFF);
  }

  // --- The pictures themselves ------------------------------------------------

  void picturesHaveTheirSizes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("about box picture") << QStringLiteral(":/pictures/bitmap_129.png") << QSize(254, 137);
    QTest::newRow("biplane") << QStringLiteral(":/pictures/bitmap_130.png") << QSize(64, 48);
    QTest::newRow("twin-boom fighter") << QStringLiteral(":/pictures/bitmap_131.png") << QSize(64, 59);
    QTest::newRow("icon") << QStringLiteral(":/pictures/icon_128.png") << QSize(32, 32);
    QTest::newRow("hand cursor") << QStringLiteral(":/cursors/hand_132.png") << QSize(32, 32);
  }

  void picturesHaveTheirSizes() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    // A resource path that does not load gives a null image of size (0, 0), which fails the
    // comparison.
    QCOMPARE(QImage(name).size(), size);
  }

  void aircraftPicturesHaveNoPaleFringe_data() {
    QTest::addColumn<int>("bitmap");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("biplane") << 130 << 1.0;
    QTest::newRow("twin-boom fighter") << 131 << 1.0;
    QTest::newRow("biplane, drawn at ratio 2") << 130 << 2.0;
    QTest::newRow("twin-boom fighter, drawn at ratio 2") << 131 << 2.0;
  }

  // A drawn pixel next to the left-out ground that is nearly white would
  // show as a pale ring on a coloured dialog.
  void aircraftPicturesHaveNoPaleFringe() {
    QFETCH(int, bitmap);
    QFETCH(qreal, ratio);
    const QImage image = wexo::ui::ProgramPicture(bitmap, ratio).toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!image.isNull());
    // Pixels outside the image count as white, so drawn pixels on the border are treated as edge
    // pixels too.
    auto white = [&](int x, int y) {
      return x < 0 || y < 0 || x >= image.width() || y >= image.height() || (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    };
    int ground = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (white(x, y)) {
          ++ground;
          continue;
        }
        const QRgb c = image.pixel(x, y);
        // Pale means all three channels at 225 or above; a pixel is failed only if it is pale and
        // touches white on one of its four sides.
        const bool pale = qRed(c) >= 225 && qGreen(c) >= 225 && qBlue(c) >= 225;
        const bool edge = white(x - 1, y) || white(x + 1, y) || white(x, y - 1) || white(x, y + 1);
        if (pale && edge)
          QFAIL(qPrintable(QStringLiteral("pale edge pixel %1 at (%2, %3)").arg(ColourText(c)).arg(x).arg(y)));
      }
    }
    // The ground is there: the corners are left out.
    QVERIFY(white(0, 0) && white(image.width() - 1, image.height() - 1));
    // More than a quarter of the image must be white ground. Otherwise the fringe check would pass
    // on a picture with almost nothing left out.
    QVERIFY(ground > image.width() * image.height() / 4);
  }

  void picturesAtAHigherRatioAreDrawnFromTheirSources_data() {
    QTest::addColumn<int>("bitmap");
    QTest::newRow("about box picture") << 129;
    QTest::newRow("biplane") << 130;
    QTest::newRow("twin-boom fighter") << 131;
  }

  void picturesAtAHigherRatioAreDrawnFromTheirSources() {
    QFETCH(int, bitmap);
    const QImage plain =
        QImage(QStringLiteral(":/pictures/bitmap_%1.png").arg(bitmap)).convertToFormat(QImage::Format_RGB32);
    // At ratio 1 the picture equals the plain bitmap exactly.
    QCOMPARE(wexo::ui::ProgramPicture(bitmap, 1.0).toImage().convertToFormat(QImage::Format_RGB32), plain);
    const QPixmap sharp = wexo::ui::ProgramPicture(bitmap, 2.0);
    // At ratio 2 the pixmap has twice the pixels but the same device-independent size, so the
    // layout does not change.
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    QCOMPARE(sharp.size(), plain.size() * 2);
    QCOMPARE(sharp.deviceIndependentSize().toSize(), plain.size());
    SaveShot(sharp.toImage(), QStringLiteral("picture_%1_ratio_2").arg(bitmap));
    // The same drawing as the bitmap, with finer detail than the bitmap's
    // pixels doubled: most 2 x 2 blocks agree with their bitmap pixel, and
    // some are not of one colour.
    const QImage image = sharp.toImage().convertToFormat(QImage::Format_RGB32);
    int agreeing = 0, detailed = 0;
    for (int y = 0; y < plain.height(); ++y)
      for (int x = 0; x < plain.width(); ++x) {
        // The 2 x 2 block that covers bitmap pixel (x, y) at ratio 2.
        const QRgb block[4] = {image.pixel(2 * x, 2 * y), image.pixel(2 * x + 1, 2 * y), image.pixel(2 * x, 2 * y + 1),
                               image.pixel(2 * x + 1, 2 * y + 1)};
        const QRgb want = plain.pixel(x, y);
        // Counts the block's pixels whose summed channel difference from the bitmap pixel is under
        // 90. Example: (130, 120, 110) against (100, 100, 100) gives 30 + 20 + 10 = 60, so it
        // counts. A block agrees when at least two of its four pixels count.
        int near = 0;
        for (QRgb c : block)
          near +=
              std::abs(qRed(c) - qRed(want)) + std::abs(qGreen(c) - qGreen(want)) + std::abs(qBlue(c) - qBlue(want)) <
              90;
        agreeing += near >= 2;
        detailed += !(block[0] == block[1] && block[1] == block[2] && block[2] == block[3]);
      }
    const int pixels = plain.width() * plain.height();
    // For the 64 x 48 biplane there are 3072 pixels: more than 3072 * 8 / 10 = 2457 blocks must
    // agree, and more than 3072 / 50 = 61 must hold more than one colour.
    QVERIFY2(agreeing > pixels * 8 / 10, qPrintable(QStringLiteral("%1 of %2 agree").arg(agreeing).arg(pixels)));
    QVERIFY2(detailed > pixels / 50, qPrintable(QStringLiteral("%1 of %2 detailed").arg(detailed).arg(pixels)));
  }

  void handCursorHasItsHotSpotOnTheFingertip() {
    const QCursor cursor = wexo::ui::HandCursor();
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    // The hot spot is checked in cursor coordinates, and the pixel checks below use the same 32 x
    // 32 image.
    QCOMPARE(cursor.hotSpot(), QPoint(6, 0));
    const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(32, 32));
    // The fingertip's outline is at the hot spot; the corners are see-through.
    QCOMPARE(image.pixel(6, 0), qRgba(0, 0, 0, 255));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(31, 31)), 0);
    // Black and white only, fully opaque or fully clear.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const QRgb p = image.pixel(x, y);
        // Each pixel is fully clear, or opaque black, or opaque white; any mixed alpha or grey
        // fails.
        QVERIFY(qAlpha(p) == 0 || p == qRgba(0, 0, 0, 255) || p == qRgba(255, 255, 255, 255));
      }
  }

  void programIconComesInSeveralSizes() {
    const QIcon icon = wexo::ui::ProgramIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    // Only these four sizes are required; the icon may offer others as well.
    for (const QSize& s : {QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(256, 256)}) QVERIFY(sizes.contains(s));
  }
};

// QTEST_MAIN supplies main, which creates the application object and runs the private slots above.
QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
