// The help window, the about box with its two links, and the window menu
// entry that opens the about box.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "app/about_entry.h"
#include "controls/CAboutDlg.h"
#include "controls/CHelpDlg.h"
#include "controls/LimitedTextEdit.h"
#include "controls/XSysLink.h"
#include "controls/colour_contrast.h"
#include "controls/error_box.h"
#include "controls/resources.h"
#include "controls/windows1252_text.h"
#include "ui/support/dark_palette.h"
#include "ui/support/modal_helpers.h"

using wexo::uitest::ErrorBoxRecorder;
using wexo::uitest::WhileModal;

namespace {

// Creates the screenshot folder first, because QImage::save does not make missing directories.
// Each grab is written as <name>.png there, and a later call with the same name overwrites the
// earlier picture.
void SaveShot(QWidget* w, const QString& name) {
  QDir().mkpath(QStringLiteral(WEXO_SCREENSHOT_DIR));
  w->grab().save(QStringLiteral(WEXO_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
}

// Records the targets the links ask to open and answers with `works`.
struct OpenerRecorder {
  // Every URL a link handed to the opener, in order. The tests compare its size after each click
  // to count how many times a link was followed.
  std::vector<QUrl> opened;
  // What the fake opener reports back. Setting it to false makes a link act as though opening
  // failed, which leads to the error box and keeps the link unvisited.
  bool works = true;
  // The opener that was installed before this recorder. The destructor puts it back.
  XSysLink::UrlOpener previous;
  OpenerRecorder() {
    // The lambda captures this, so each recorder must outlive every click made while it is
    // installed. Declaring it first in a test ensures it is destroyed after the dialogs and links
    // built later in that test.
    previous = XSysLink::SetUrlOpener([this](const QUrl& url) {
      opened.push_back(url);
      return works;
    });
  }
  // Restores the earlier opener. Links created in later tests then no longer push into a recorder
  // that has already been destroyed.
  ~OpenerRecorder() { XSysLink::SetUrlOpener(std::move(previous)); }
};

// How many pixels of the grabbed widget have exactly this colour.
int CountColour(QWidget* w, QRgb colour) {
  // Converting to RGB32 gives every pixel one layout, and the alpha byte is masked off below, so
  // only red, green and blue are compared. Antialiased glyph edges blend with the background and
  // so never match; callers therefore test against a margin such as more than 20 rather than an
  // exact count.
  const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

// Colour of an unvisited link. Tests count its pixels on the version link.
const QRgb kBlue = qRgb(0, 0, 255);
// Colour of a visited link. A link that has been followed must show some of it and none of kBlue.
const QRgb kPurple = qRgb(128, 0, 128);

}  // namespace

// QtTest runs each private slot as one test function, in declaration order. A slot ending in _data
// supplies the rows for the slot of the same name without that suffix.
class AboutHelpTest : public QObject {
  Q_OBJECT

 private slots:
  // Registers the compiled resources before any test reads a ":/" path, such as the help text or
  // the about bitmap.
  void initTestCase() { wexo::ui::InitResources(); }

  // --- Help window --------------------------------------------------------------

  void theHelpTextIsTheResourceExactly() {
    QFile resource(QString::fromLatin1(CHelpDlg::kHelpResource));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    // Raw bytes of the resource. The dialog must return exactly these bytes, with no line-ending
    // or encoding changes.
    const QByteArray stored = resource.readAll();
    CHelpDlg help;
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    SaveShot(&help, QStringLiteral("help_window"));
    QCOMPARE(help.helpText(), stored);
    // The text is Windows-1252, as the simulators' own texts are ("Seattle–Tacoma").
    QCOMPARE(help.m_helpEdit->windowsText(),
             wexo::ui::FromWindows1252(std::string_view(stored.constData(), size_t(stored.size()))));
    // The title is the program name alone; the about box adds "About " in front of it.
    QCOMPARE(help.windowTitle(), QStringLiteral("Wexo Airports"));
  }

  void theHelpTextDescribesTheWindowInOrder() {
    CHelpDlg help;
    help.show();
    const QString text = help.m_helpEdit->windowsText();
    // Lines end in "\r\n" and paragraphs are separated by one empty line.
    QVERIFY(!text.contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));
    const QStringList paragraphs = text.split(QStringLiteral("\r\n\r\n"));
    // Twelve paragraphs. subjects below also has twelve entries; entry 0 is empty because
    // paragraph 0 is checked exactly on the next line.
    QCOMPARE(paragraphs.size(), 12);
    QCOMPARE(paragraphs[0], QStringLiteral("Wexo Airports"));
    // Each paragraph, in order, with what it must name.
    const QList<QStringList> subjects = {
        {},
        {"Flight Simulator 2002", "Flight Simulator 2004", "Combat Flight Simulator 2", "choose another"},
        {"\"Airport Name\"", "Search Results", "accents", "\"Match words anywhere\"", "punctuation", "last 20"},
        {"narrow"},
        {"- ", "global region", "country/region", "state/province", "city"},
        {"- ", "airport ID", "spaces or commas"},
        {"- ", "\"Near\"", "\"Selected\"", "Distance", "Bearing", "\"within\"", "runway", "\"ILS\"", "radio service"},
        {"- ", "\"New Search\""},
        {"column heading", "rest the pointer", "\"Runway/Starting Position\""},
        {"Ctrl+C", "\"Copy\"", "\"Export...\"", "CSV", "JSON", "\"Copy as command\"", "wexo_airports_query"},
        {"\"About\"", "\"Ok\""},
        {"TIP:", "double-click", "right-click", "Shift+F10", "Facility Information"},
    };
    // Starts at 1 to skip the title paragraph. Each phrase only has to appear somewhere in its
    // paragraph, but because paragraphs are matched by index, text moved to another paragraph
    // fails.
    for (int k = 1; k < subjects.size(); ++k)
      for (const QString& subject : subjects[k])
        QVERIFY2(paragraphs[k].contains(subject), qPrintable(QString("%1: %2").arg(k).arg(subject)));
    // The four search-field paragraphs are shown as a dash list.
    for (int k : {4, 5, 6, 7}) QVERIFY(paragraphs[k].startsWith(QStringLiteral("- ")));
    QVERIFY(paragraphs[11].startsWith(QStringLiteral("TIP:")));
    // Nothing after the last word.
    QVERIFY(text.endsWith(QStringLiteral("Information.")));
  }

  void theHelpTextNeverKeepsTheFocus() {
    CHelpDlg help;
    help.show();
    QApplication::setActiveWindow(&help);
    QVERIFY(QTest::qWaitForWindowActive(&help));
    auto* ok = help.findChild<QPushButton*>(QStringLiteral("m_okButton"));
    QCOMPARE(QApplication::focusWidget(), ok);
    // Cursor position before any clicks. Afterwards it must be the same, which shows that the
    // clicks did not move the caret.
    const int position = help.m_helpEdit->textCursor().position();
    // A click into the text, a drag across it and a double click.
    QWidget* viewport = help.m_helpEdit->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(40, 20));
    QCOMPARE(QApplication::focusWidget(), ok);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseMove(viewport, QPoint(150, 60));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(150, 60));
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(30, 8));
    QCOMPARE(QApplication::focusWidget(), ok);
    // The drag and the double click would normally select text. Here they must leave no selection.
    QVERIFY(!help.m_helpEdit->textCursor().hasSelection());
    QCOMPARE(help.m_helpEdit->textCursor().position(), position);
    // Even a direct attempt hands the focus on.
    help.m_helpEdit->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), ok);
    // Tab cannot reach it either.
    QCOMPARE(help.m_helpEdit->focusPolicy(), Qt::NoFocus);
    // The text is unchanged by all of this.
    QVERIFY(help.m_helpEdit->windowsText().endsWith(QStringLiteral("Information.")));
  }

  // Key and expected dialog result are stored as int so that plain int columns can hold them. Each
  // row is cast back to Qt::Key in the test.
  void escapeAndEnterCloseTheHelpWindow_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
  }

  void escapeAndEnterCloseTheHelpWindow() {
    QFETCH(int, key);
    QFETCH(int, result);
    CHelpDlg help;
    help.show();
    QApplication::setActiveWindow(&help);
    QVERIFY(QTest::qWaitForWindowActive(&help));
    // The key goes to the focused widget, the Ok button, so it travels the usual route of a dialog
    // keypress and is not delivered to the dialog itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QVERIFY(!help.isVisible());
    // Escape must give Rejected and Enter must give Accepted, so the two keys close the window
    // with different results.
    QCOMPARE(help.result(), result);
  }

  void theHelpButtonsHandlerRunsTheWindow() {
    QWidget owner;
    QString text;
    // WhileModal runs the first lambda, which opens a modal dialog. The second lambda inspects
    // that dialog while it is open; text is read from it there because the dialog no longer exists
    // once ShowHelpWindow returns.
    QVERIFY(WhileModal([&] { wexo::ui::ShowHelpWindow(&owner); },
                       [&](QDialog* d) {
                         if (auto* help = qobject_cast<CHelpDlg*>(d)) text = help->m_helpEdit->windowsText();
                       }));
    QVERIFY(text.startsWith(QStringLiteral("Wexo Airports\r\n\r\n")));
  }

  void theHelpWindowsAboutButtonOpensTheAboutBox() {
    CHelpDlg help;
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    auto* button = help.findChild<QPushButton*>(QStringLiteral("m_aboutButton"));
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("&About Wexo Airports..."));
    QString caption;
    QWidget* owner = nullptr;
    QVERIFY(WhileModal([&] { button->click(); },
                       [&](QDialog* d) {
                         // Ignores any other dialog that WhileModal hands over.
                         if (!qobject_cast<CAboutDlg*>(d)) return;
                         caption = d->windowTitle();
                         owner = d->parentWidget();
                       }));
    QCOMPARE(caption, QStringLiteral("About Wexo Airports"));
    // The about box must be owned by the help window, so it opens over that window and not over
    // the desktop.
    QCOMPARE(owner, static_cast<QWidget*>(&help));
    // Closing the about box must leave the help window open.
    QVERIFY(help.isVisible());
  }

  // --- About box ----------------------------------------------------------------

  void theAboutBoxShowsItsLinks() {
    CAboutDlg about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    SaveShot(&about, QStringLiteral("about_box"));
    QCOMPARE(about.windowTitle(), QStringLiteral("About Wexo Airports"));
    QCOMPARE(about.m_versionLink->text(), QStringLiteral("Wexo Airports Version 1.0.0"));
    for (XSysLink* link : {about.m_logoLink, about.m_versionLink}) {
      // The picture and the version line lead to the same target.
      QCOMPARE(link->linkTarget(), QString::fromLatin1(CAboutDlg::kSiteAddress));
      QCOMPARE(link->toolTip(), QStringLiteral("https://wexo-airports.example.org/"));
      // A cursor built from a bitmap, whose hot spot must equal kHandCursorHotSpot.
      QCOMPARE(link->cursor().shape(), Qt::BitmapCursor);
      QCOMPARE(link->cursor().hotSpot(), wexo::ui::kHandCursorHotSpot);
      QVERIFY(!link->visited());
      // Without tab focus, Tab moves past the links and the focus stays on the buttons.
      QVERIFY(!(link->focusPolicy() & Qt::TabFocus));
    }
    // The picture link spans the top of the box; the bitmap sits in its
    // middle at its own size, pixel for pixel.
    QCOMPARE(about.m_logoLink->pos(), QPoint(0, 0));
    QCOMPARE(about.m_logoLink->width(), about.width());
    // The bitmap as stored in the resources, 254 by 137 pixels.
    const QImage bitmap = QImage(QStringLiteral(":/pictures/bitmap_129.png")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(bitmap.size(), QSize(254, 137));
    const QImage shot = about.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Centred horizontally. For example, a box 300 pixels wide gives left = (300 - 254) / 2 = 23.
    const int left = (about.width() - bitmap.width()) / 2;
    // Pixel-for-pixel comparison, which fails on any scaling or offset of the picture.
    QCOMPARE(shot.copy(left, 0, bitmap.width(), bitmap.height()), bitmap);
    // The version line: underlined, blue, exactly as large as its text.
    QVERIFY(about.m_versionLink->font().underline());
    const QFontMetrics fm(about.m_versionLink->font());
    // The link is sized exactly to its text's advance and line height, so it is clickable only
    // over its text.
    QCOMPARE(about.m_versionLink->size(), QSize(fm.horizontalAdvance(about.m_versionLink->text()), fm.height()));
    QVERIFY(CountColour(about.m_versionLink, kBlue) > 20);
    QCOMPARE(CountColour(about.m_versionLink, kPurple), 0);
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("m_okButton"));
    QVERIFY(ok->isDefault());
  }

  void linksReadWellInBothPalettes_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark, with the light palette's blue") << true;
  }

  void linksReadWellInBothPalettes() {
    QFETCH(bool, dark);
    OpenerRecorder opener;
    QWidget window;
    // The dark row starts from the dark test palette. It then forces a dark window and a pure blue
    // link colour, which has too little contrast against that window.
    QPalette p = dark ? wexo::uitest::DarkPalette() : QPalette();
    if (dark) {
      // The case of a dark theme that leaves the link colour as it was.
      p.setColor(QPalette::Window, QColor(0x22, 0x20, 0x20));
      p.setColor(QPalette::Link, QColor(0, 0, 255));
    }
    window.setPalette(p);
    auto* link = new XSysLink(&window);
    link->SetLinkTarget(QStringLiteral("https://example.org/a"));
    const QColor ground = window.palette().color(QPalette::Window);
    // From the palette's link colour: the very colour where it reads well.
    if (!dark) QCOMPARE(link->textColor(), p.color(QPalette::Link));
    QVERIFY2(wexo::ui::Contrast(link->textColor(), ground) >= 4.5,
             qPrintable(link->textColor().name() + " on " + ground.name()));
    // Whatever adjustment is made keeps the hue, so the link stays blue and is only lighter or
    // darker.
    QCOMPARE(link->textColor().hsvHue(), p.color(QPalette::Link).hsvHue());
    // The visited colour must also meet the 4.5 contrast threshold against the same background.
    link->FollowLink();
    QVERIFY(link->visited());
    QVERIFY2(wexo::ui::Contrast(link->textColor(), ground) >= 4.5,
             qPrintable(link->textColor().name() + " on " + ground.name()));
    // A palette changed later brings its colours.
    window.setPalette(QPalette());
    QVERIFY(wexo::ui::Contrast(link->textColor(), window.palette().color(QPalette::Window)) >= 4.5);
  }

  void aClickFollowsTheLinkAndTurnsItPurple() {
    OpenerRecorder opener;
    ErrorBoxRecorder boxes;
    CAboutDlg about;
    about.show();
    QApplication::setActiveWindow(&about);
    QVERIFY(QTest::qWaitForWindowActive(&about));
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("m_okButton"));
    QCOMPARE(QApplication::focusWidget(), ok);
    // A point just inside the text's top-left corner, which lies within the tightly sized link.
    QTest::mouseClick(about.m_versionLink, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(opener.opened.size(), size_t(1));
    QCOMPARE(opener.opened[0], QUrl(QStringLiteral("https://wexo-airports.example.org/")));
    QVERIFY(about.m_versionLink->visited());
    // A successful open must not show an error box.
    QVERIFY(boxes.boxes().empty());
    QVERIFY(CountColour(about.m_versionLink, kPurple) > 20);
    QCOMPARE(CountColour(about.m_versionLink, kBlue), 0);
    SaveShot(&about, QStringLiteral("about_box_visited"));
    // The focus stays on Ok: the link has no tab stop.
    QCOMPARE(QApplication::focusWidget(), ok);
    // The picture is a link too.
    QTest::mouseClick(about.m_logoLink, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
    QCOMPARE(opener.opened.size(), size_t(2));
    QVERIFY(about.m_logoLink->visited());
    // Aiming the link again makes it blue.
    about.m_versionLink->SetLinkTarget(QStringLiteral("https://example.org/other"));
    QVERIFY(!about.m_versionLink->visited());
    QVERIFY(CountColour(about.m_versionLink, kBlue) > 20);
  }

  void aFailingOpenShowsTheShellMessageAndLeavesTheLinkBlue() {
    OpenerRecorder opener;
    // The fake opener reports failure, so the click below takes the error path.
    opener.works = false;
    ErrorBoxRecorder boxes;
    CAboutDlg about;
    about.show();
    QTest::mouseClick(about.m_versionLink, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(opener.opened.size(), size_t(1));
    QCOMPARE(boxes.boxes().size(), size_t(1));
    // The error box text is compared in full.
    QCOMPARE(QString::fromStdString(boxes.boxes()[0].text), QStringLiteral("ERROR:1F Cannot follow link."));
    // The error box is owned by the link that was clicked, not by the dialog.
    QCOMPARE(boxes.boxes()[0].owner.data(), static_cast<QWidget*>(about.m_versionLink));
    // A failed open does not count as a visit.
    QVERIFY(!about.m_versionLink->visited());
    QVERIFY(CountColour(about.m_versionLink, kBlue) > 20);
    QCOMPARE(CountColour(about.m_versionLink, kPurple), 0);
  }

  // Visited state belongs to each link. Following a link in one box, which is then destroyed, does
  // not carry over to a new box.
  void eachAboutBoxStartsBlue() {
    OpenerRecorder opener;
    {
      CAboutDlg first;
      first.show();
      first.m_versionLink->FollowLink();
      QVERIFY(first.m_versionLink->visited());
    }
    CAboutDlg second;
    second.show();
    QVERIFY(!second.m_versionLink->visited());
    QVERIFY(!second.m_logoLink->visited());
  }

  void aLinkWithATabStopTakesTheFocusAndFollowsOnSpace() {
    OpenerRecorder opener;
    QWidget window;
    window.resize(300, 80);
    auto* link = new XSysLink(&window);
    link->setGeometry(10, 10, 200, 30);
    // Opts this link in to the focus that the about box's links do not have.
    link->setFocusPolicy(Qt::StrongFocus);
    link->SetLinkTarget(QStringLiteral("https://example.org/a"));
    // Empty text and a target set before the attach step: the text becomes the target.
    link->PreSubclassWindow();
    QCOMPARE(link->text(), QStringLiteral("https://example.org/a"));
    const QFontMetrics fm(link->font());
    QCOMPARE(link->size(), QSize(fm.horizontalAdvance(link->text()), fm.height()));
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QCOMPARE(QApplication::focusWidget(), link);
    QCOMPARE(opener.opened.size(), size_t(1));
    // Space follows a focused link, just as a click does.
    QTest::keyClick(link, Qt::Key_Space);
    QCOMPARE(opener.opened.size(), size_t(2));
    // Other keys do nothing; the opener count stays at two.
    QTest::keyClick(link, Qt::Key_A);
    QCOMPARE(opener.opened.size(), size_t(2));
  }

  void theTextTakesTheTargetWhenNoneWasSet() {
    QWidget window;
    auto* link = new XSysLink(&window);
    link->setGeometry(10, 10, 200, 30);
    link->setText(QStringLiteral("https://example.org/b"));
    link->PreSubclassWindow();
    // The reverse case: with no target set, the text becomes the target and also the tooltip.
    QCOMPARE(link->linkTarget(), QStringLiteral("https://example.org/b"));
    QCOMPARE(link->toolTip(), QStringLiteral("https://example.org/b"));
  }

  void rightAlignedTextGrowsToTheLeft() {
    QWidget window;
    auto* link = new XSysLink(&window);
    link->setAlignment(Qt::AlignRight | Qt::AlignTop);
    link->setGeometry(10, 10, 300, 30);
    link->setText(QStringLiteral("Right"));
    link->PreSubclassWindow();
    const QFontMetrics fm(link->font());
    // The link was placed from x = 10 with width 300, so its right edge is 10 + 300 - 1 = 309.
    // Shrinking to the text keeps that right edge and moves the left edge instead.
    QCOMPARE(link->geometry().right(), 309);
    QCOMPARE(link->width(), fm.horizontalAdvance(QStringLiteral("Right")));
  }

  // --- The about entry ----------------------------------------------------------

  void theWindowMenuHoldsTheAboutEntry() {
#ifdef Q_OS_WIN
    QSKIP("on Windows the entry is in the system menu");
#endif
    QDialog window;
    window.resize(300, 200);
    wexo::ui::InstallAboutEntry(&window);
    // Calling the install a second time must not add a second entry, so the menu still has exactly
    // one action.
    wexo::ui::InstallAboutEntry(&window);  // a second call adds nothing
    QMenu* menu = wexo::ui::AboutMenuOf(&window);
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("&About Wexo Airports..."));
    // The entry carries command 16, which OnAboutCommand also accepts.
    QCOMPARE(menu->actions()[0]->data().toInt(), 16);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A right click on the window's background opens it.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(50, 50), window.mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(&window, &click);
    QVERIFY(menu->isVisible());
    menu->hide();
    // Choosing the entry runs the about box over the window.
    QWidget* parent = nullptr;
    // Triggering the action must run the about box modally with this window as its parent.
    QVERIFY(WhileModal([&] { menu->actions()[0]->trigger(); },
                       [&](QDialog* d) {
                         if (qobject_cast<CAboutDlg*>(d)) parent = d->parentWidget();
                       }));
    QCOMPARE(parent, &window);
  }

  void systemCommandsNearTheAboutCommandOpenTheBox_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("opens");
    // The rows test both ends: 16 and 31 open the box and 32 does not. The close command must not
    // open it either.
    QTest::newRow("16") << 16 << true;
    QTest::newRow("17") << 17 << true;
    QTest::newRow("31") << 31 << true;
    QTest::newRow("32") << 32 << false;
    QTest::newRow("close") << 0xF060 << false;
  }

  void systemCommandsNearTheAboutCommandOpenTheBox() {
    QFETCH(int, command);
    QFETCH(bool, opens);
    QWidget window;
    bool handled = false;
    // The inspector does nothing. opened reports whether a modal dialog came up at all, and it
    // must agree with what OnAboutCommand returns.
    const bool opened = WhileModal([&] { handled = wexo::ui::OnAboutCommand(&window, command); }, [](QDialog*) {});
    QCOMPARE(handled, opens);
    QCOMPARE(opened, opens);
  }
};

// Creates the QApplication and runs every test slot. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AboutHelpTest)
#include "about_help_test.moc"
