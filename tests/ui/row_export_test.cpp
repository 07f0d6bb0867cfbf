// What leaves the window: Ctrl+C and "Copy" of the selected rows, "Export..."
// as CSV and JSON, and "Copy as command", each checked against rows written
// out by hand and against the query tool's own answer; the keys that reach
// the row menu.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include "app/CAirportSearchDlg.h"
#include "app/FilterListModel.h"
#include "app/XAirportListCtrl.h"
#include "app/row_export.h"
#include "cli/query_tool.h"
#include "controls/XFlatComboBox.h"
#include "controls/XFlatEdit.h"
#include "ui/support/modal_helpers.h"
#include "ui/support/search_window_controls.h"
#include "ui/support/sim_fixture.h"

using wexo::uitest::ScopedSettings;
using wexo::uitest::SimPrefix;
using namespace wexo::uitest::search_window;

namespace {

// The query tool's standard output for a command line.
std::string Query(std::vector<std::string> args) {
  wexo::cli::CommandOutput out;
  std::string err;
  wexo::cli::RunQuery(args, &out, &err);
  return out.text();
}

// The words of a command line as a POSIX shell splits it (blanks, single
// quotes, and the '\'' of a quote inside quotes).
QStringList ShellWords(const QString& line) {
  // Walks the line once, one character at a time. `quoted` is true inside single quotes. `any`
  // marks that a word has begun, so an empty pair of quotes still yields one empty word. For
  // example, 'O'\''Hare' is read as O, then a closing quote, then an escaped quote, then Hare,
  // giving O'Hare.
  QStringList words;
  QString word;
  bool quoted = false, any = false;
  for (int i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (quoted) {
      if (c == QLatin1Char('\''))
        quoted = false;
      else
        word += c;
    } else if (c == QLatin1Char('\'')) {
      // Opening a quote starts a word even before any character, which is how '' becomes "".
      quoted = any = true;
    } else if (c == QLatin1Char('\\') && i + 1 < line.size()) {
      // A backslash takes the next character as it is. A backslash at the very end of the line
      // falls to the last branch and stays as text.
      word += line[++i];
      any = true;
    } else if (c == QLatin1Char(' ')) {
      // Only a single blank splits words. A run of blanks gives no empty words, because `any` is
      // already false after the first blank.
      if (any) words << word;
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  // The last word has no blank after it, so it is added here.
  if (any) words << word;
  return words;
}

// The texts of the menu `trigger` opens (closed unchosen); empty when none.
QStringList MenuTextsOpenedBy(const std::function<void()>& trigger) {
  // If the menu is opened with exec, `trigger` does not return until the menu closes. The
  // zero-interval timer keeps firing inside that nested event loop, so it can read the menu and
  // close it.
  QStringList texts;
  bool seen = false;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Ticks before a popup exists do nothing. `seen` makes every tick after the first read do
    // nothing too.
    if (!menu || seen) return;
    seen = true;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) texts << action->text();
    // Closing without a choice ends the menu's loop, so `trigger` returns and no action runs.
    menu->close();
  });
  poll.start();
  trigger();
  // Gives the timer a turn in case the menu opened without blocking. If no popup appeared, `texts`
  // stays empty.
  QTest::qWait(20);
  return texts;
}

// Requires the text to be found at an index above 0, so the combo's first entry can never be
// chosen this way. A failed QVERIFY2 returns from this helper only, not from the calling test.
void ChooseFilter(XFlatComboBox* combo, const QString& text) {
  const int row = combo->findText(text);
  QVERIFY2(row > 0, qPrintable(text));
  combo->setCurrentIndex(row);
  // setCurrentIndex does not emit activated, so the signal is sent by hand to act like a user's
  // choice.
  emit combo->activated(row);
}

}  // namespace

// QtTest runs init before each test function and cleanup after it. Each test therefore gets its
// own ScopedSettings, and an export file asker set by one test does not reach the next.
class RowExportTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { m_settings = std::make_unique<ScopedSettings>(); }
  void cleanup() {
    // Clears the asker before the settings go, leaving the next test with an empty asker.
    wexo::ui::SetExportFileAsker({});
    m_settings.reset();
  }

  void shellWords_data();
  void shellWords();
  void theCommandLineNamesWhatTheWindowAsks_data();
  void theCommandLineNamesWhatTheWindowAsks();
  void ctrlCCopiesTheSelectedRowsWithTheirHeadings();
  void exportWritesTheQueryToolsCells_data();
  void exportWritesTheQueryToolsCells();
  void exportNeverWritesIntoTheSimulatorsFolder();
  void theCopiedCommandListsTheWindowsRows();
  void theRowMenuOffersCopyExportAndCommand();
  void shiftF10OpensTheRowMenu();

 private:
  // Created in init and destroyed in cleanup, so it lives for one test function.
  std::unique_ptr<ScopedSettings> m_settings;
};

// Each row pairs a raw text with the word ShellWord must give for it. Text made only of letters,
// digits, signs, points and commas stays bare. A blank, a quote, shell characters, an empty text
// or non-ASCII text is wrapped in single quotes, and a quote inside becomes '\''.
void RowExportTest::shellWords_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("word");
  QTest::newRow("plain") << "KSEA"
                         << "KSEA";
  QTest::newRow("a number with a sign and a point") << "-33.9461,151.177"
                                                    << "-33.9461,151.177";
  QTest::newRow("blank") << "North America"
                         << "'North America'";
  QTest::newRow("quote") << "O'Hare"
                         << "'O'\\''Hare'";
  QTest::newRow("shell characters") << "a$b;c*"
                                    << "'a$b;c*'";
  QTest::newRow("empty") << ""
                         << "''";
  QTest::newRow("not ASCII") << "K\u00f6ln"
                             << "'K\u00f6ln'";
}

// Checks both directions: the quoted form, and that a shell split gives back exactly one word
// equal to the text.
void RowExportTest::shellWords() {
  QFETCH(QString, text);
  QFETCH(QString, word);
  QCOMPARE(QString::fromStdString(wexo::ui::ShellWord(text.toStdString())), word);
  // And the shell gives the text back.
  QCOMPARE(ShellWords(word), QStringList{text});
}

// `example` picks the case in the test function's switch. Each expected line fixes the order of
// the options.
void RowExportTest::theCommandLineNamesWhatTheWindowAsks_data() {
  QTest::addColumn<int>("example");
  QTest::addColumn<QString>("line");
  QTest::newRow("every airport") << 0 << "wexo_airports_query search --sim FS22";
  QTest::newRow("name, words and places")
      << 1
      << "wexo_airports_query search --sim FS22 --name 'san d' --words --region 'North America' --country "
         "'United States' --state California --city 'San Diego'";
  QTest::newRow("by identifier, descending")
      << 2 << "wexo_airports_query search --sim CFS2 --id K --sort id --descending";
  QTest::newRow("by name, descending") << 3 << "wexo_airports_query search --sim FS22 --sort name --descending";
  QTest::newRow("facts, nearest first")
      << 4
      << "wexo_airports_query search --sim FS24 --near 47.449,-122.309 --radius 60 --min-runway 6000 "
         "--surface hard --ils --service atis --service tower --sort distance";
  QTest::newRow("the sample's prefix") << 5 << "WINEPREFIX='/home/a b/sample' wexo_airports_query search --sim FS22";
}

void RowExportTest::theCommandLineNamesWhatTheWindowAsks() {
  QFETCH(int, example);
  QFETCH(QString, line);
  // Fields left at their defaults give only "search --sim FS22", as row 0 shows.
  wexo::ui::SearchCommand c;
  c.simName = "FS22";
  switch (example) {
    case 1:
      c.name = "san d";
      c.words = true;
      c.region = "North America";
      c.country = "United States";
      c.state = "California";
      c.city = "San Diego";
      break;
    case 2:
      c.simName = "CFS2";
      c.id = "K";
      // Column 1 prints as "--sort id", and ascending false adds "--descending".
      c.sortColumn = 1;
      c.ascending = false;
      break;
    // With the default sort column, descending still prints "--sort name --descending". Ascending
    // prints no --sort at all.
    case 3: c.ascending = false; break;
    case 4:
      c.simName = "FS24";
      c.facts.near = wexo::GeoPoint{47.449, -122.309};
      c.facts.radiusNm = 60;
      c.facts.minRunway = 6000;
      c.facts.surface = wexo::kSurfaceHard;
      c.facts.ils = true;
      // Each bit set in the mask prints its own --service option, atis before tower here.
      c.facts.services =
          wexo::ServiceBit(wexo::FrequencyService::kAtis) | wexo::ServiceBit(wexo::FrequencyService::kTower);
      c.sortColumn = AirportResultModel::kDistanceColumn;
      break;
    // A prefix containing a blank is quoted and set before the program name.
    case 5: c.winePrefix = "/home/a b/sample"; break;
  }
  QCOMPARE(QString::fromStdString(wexo::ui::SearchCommandLine(c)), line);
}

void RowExportTest::ctrlCCopiesTheSelectedRowsWithTheirHeadings() {
  SimPrefix prefix({wexo::uitest::Fs2002()});
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  // With the name "S", the FS2002 sample leaves three rows.
  NameEdit(*dlg)->setText(QStringLiteral("S"));
  XAirportListCtrl* list = ResultList(*dlg);
  QCOMPARE(list->rowCountShown(), 3);
  list->setFocus();
  list->selectAll();
  // Emptying the clipboard first keeps a stale copy from passing.
  QApplication::clipboard()->clear();
  QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
  const QString copied = QApplication::clipboard()->text();
  // Every line, the last included, ends in a newline. The split therefore gives a heading, three
  // rows and a final empty string: five parts.
  const QStringList lines = copied.split(QLatin1Char('\n'));
  // Heading, three rows, and the end of the last line.
  QCOMPARE(lines.size(), 5);
  QCOMPARE(lines[0], QStringLiteral("Airport Name\tID\tCity\tState/Prov.\tCountry/Region\tGlobal\tEntry"));
  const QString rows[] = {"SAN DIEGO\tKSAN\tSan Diego\tCalifornia\tUnited States\tNorth America\t",
                          "Santa Maria\tKSMX\tSanta Maria\tCalifornia\tUnited States\tNorth America\t",
                          "Seattle-Tacoma Intl\tKSEA\tSeattle\tWashington\tUnited States\tNorth America\t"};
  // Entry numbers come from the loaded sample, so each row's last cell is read from the model
  // rather than written into the test.
  for (int k = 0; k < 3; ++k) QCOMPARE(lines[k + 1], rows[k] + QString::number(*list->results()->EntryAt(k)));
  QCOMPARE(lines[4], QString());
  // The query tool's answer to the same search, cell for cell.
  QCOMPARE(copied.toStdString(), Query({"search", "--name", "S", "--no-cache"}));

  // One row selected: that row alone.
  list->clearSelection();
  list->selectRow(1);
  QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text().split(QLatin1Char('\n')).value(1), lines[2]);
}

// Neither CSV cell holds a comma or a quote, so no cell is quoted. Köln is expected as UTF-8.
void RowExportTest::exportWritesTheQueryToolsCells_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("format");
  QTest::addColumn<QString>("expected");  // with {0} and {1} for the two entries
  QTest::newRow("csv") << "rows.csv"
                       << "csv"
                       << "Airport Name,ID,City,State/Prov.,Country/Region,Global,Entry\n"
                          "K\u00f6ln Bonn,EDDK,K\u00f6ln,Nordrhein-Westfalen,Germany,Europe,{0}\n"
                          "Munich,EDDM,Munich,Bavaria,Germany,Europe,{1}\n";
  QTest::newRow("json")
      << "rows.json"
      << "json"
      << "[\n"
         "  {\"name\": \"K\u00f6ln Bonn\", \"id\": \"EDDK\", \"city\": \"K\u00f6ln\", \"state\": "
         "\"Nordrhein-Westfalen\", \"country\": \"Germany\", \"region\": \"Europe\", \"entry\": {0}},\n"
         "  {\"name\": \"Munich\", \"id\": \"EDDM\", \"city\": \"Munich\", \"state\": \"Bavaria\", "
         "\"country\": \"Germany\", \"region\": \"Europe\", \"entry\": {1}}\n"
         "]\n";
}

void RowExportTest::exportWritesTheQueryToolsCells() {
  QFETCH(QString, file);
  QFETCH(QString, format);
  QFETCH(QString, expected);
  SimPrefix prefix({wexo::uitest::Fs2002()});
  wexo::testing::TempDir out;
  const QString path = QString::fromStdString(out.path()) + QLatin1Char('/') + file;
  // The asker skips the dialog and gives the temp path. The format comes from the path's
  // extension, with CSV when it has none, so "rows.json" selects JSON.
  wexo::ui::SetExportFileAsker([&](QWidget*, wexo::RowFormat* chosen) {
    *chosen = wexo::ui::ExportFormatOf(path, wexo::RowFormat::kCsv);
    return path;
  });
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  // Choosing Germany leaves the two German rows in the window.
  ChooseFilter(CountryCombo(*dlg), QStringLiteral("Germany"));
  XAirportListCtrl* list = ResultList(*dlg);
  QCOMPARE(list->rowCountShown(), 2);
  dlg->OnExportRows();
  QFile written(path);
  QVERIFY(written.open(QIODevice::ReadOnly));
  const QByteArray bytes = written.readAll();
  expected.replace(QStringLiteral("{0}"), QString::number(*list->results()->EntryAt(0)));
  expected.replace(QStringLiteral("{1}"), QString::number(*list->results()->EntryAt(1)));
  QCOMPARE(QString::fromUtf8(bytes), expected);
  // The file must match the tool's output in the same format byte for byte, not just as text.
  QCOMPARE(bytes.toStdString(),
           Query({"search", "--country", "Germany", "--format", format.toStdString(), "--no-cache"}));
}

void RowExportTest::exportNeverWritesIntoTheSimulatorsFolder() {
  SimPrefix prefix({wexo::uitest::Fs2002()});
  // The path lies inside the host folder that the fixture maps to the simulator's C:\FS2002.
  const QString path = QString::fromStdString(prefix.HostFolder("C:\\FS2002")) + QStringLiteral("/rows.csv");
  wexo::ui::SetExportFileAsker([&](QWidget*, wexo::RowFormat* chosen) {
    *chosen = wexo::RowFormat::kCsv;
    return path;
  });
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  // Made before OnExportRows, so the box it records comes from that call.
  wexo::uitest::ErrorBoxRecorder boxes;
  dlg->OnExportRows();
  QVERIFY(!QFile::exists(path));
  // Exactly one error box, and no file written.
  QCOMPARE(boxes.boxes().size(), size_t(1));
  QVERIFY2(boxes.boxes()[0].shown.startsWith(QStringLiteral("The rows are not written into the simulator's folder")),
           qPrintable(boxes.boxes()[0].shown));
}

void RowExportTest::theCopiedCommandListsTheWindowsRows() {
  SimPrefix prefix({wexo::uitest::Fs2002()});
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  ChooseFilter(CountryCombo(*dlg), QStringLiteral("United States"));
  NameEdit(*dlg)->setText(QStringLiteral("S"));
  // Ordered by identifier, the other way round.
  ResultList(*dlg)->OnColumnClick(1);
  ResultList(*dlg)->OnColumnClick(1);
  // The chosen country also brings its region into the command line.
  dlg->OnCopyAsCommand();
  const QString line = QApplication::clipboard()->text();
  QCOMPARE(line, QStringLiteral("wexo_airports_query search --sim FS22 --name S --region 'North America' "
                                "--country 'United States' --sort id --descending"));
  QStringList words = ShellWords(line);
  QCOMPARE(words.takeFirst(), QStringLiteral("wexo_airports_query"));
  std::vector<std::string> args;
  for (const QString& w : words) args.push_back(w.toStdString());
  // --no-cache is added only for the comparison; the copied line does not contain it.
  args.push_back("--no-cache");
  // The rows the tool prints are the window's, in the window's order.
  const AirportResultModel& model = *ResultList(*dlg)->results();
  QCOMPARE(model.rowCount(), 3);
  std::vector<int> all{0, 1, 2};
  // The tool's output must equal the window's three rows as TSV, in the window's order.
  QCOMPARE(Query(args), wexo::ui::RowsText(model, all, wexo::RowFormat::kTsv));
  // Descending identifiers put KSMX before KSEA and KSAN, so KSMX must be the first row.
  QCOMPARE(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("KSMX"));
}

void RowExportTest::theRowMenuOffersCopyExportAndCommand() {
  SimPrefix prefix({wexo::uitest::Fs2002()});
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  XAirportListCtrl* list = ResultList(*dlg);
  // The click point is the center of row 0's first cell. The expected texts keep their & mnemonic
  // marks; separators are left out.
  const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
  const QStringList texts = MenuTextsOpenedBy([&] { dlg->OnResultRightClick(row); });
  QCOMPARE(texts,
           (QStringList{"&Facility Information...", "Proper&ties...", "&Copy", "&Export...", "Copy as co&mmand"}));
}

void RowExportTest::shiftF10OpensTheRowMenu() {
  SimPrefix prefix({wexo::uitest::Fs2002()});
  auto dlg = wexo::uitest::StartMainWindow();
  QVERIFY(dlg);
  XAirportListCtrl* list = ResultList(*dlg);
  list->setFocus();
  // The helper reports the context menu as "__CONTEXT__", and an empty string when nothing opened.
  QCOMPARE(wexo::uitest::PopupOpenedBy([&] { QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier); }),
           QStringLiteral("__CONTEXT__"));
  // F10 alone opens nothing.
  QCOMPARE(wexo::uitest::PopupOpenedBy([&] { QTest::keyClick(list, Qt::Key_F10); }), QString());
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(RowExportTest)
#include "row_export_test.moc"
