// The main window over the files it reads: "DefaultSim" read from a
// hand-edited settings file as the query tool reads it, a simulator in a
// folder with an accented name, and the airport files changed on disk while
// the window holds them.
#include <sys/stat.h>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <filesystem>

#include "app/CAirportSearchDlg.h"
#include "app/IndexFileWatcher.h"
#include "app/IndexOpenAhead.h"
#include "app/XAirportListCtrl.h"
#include "controls/XFlatEdit.h"
#include "controls/windows1252_text.h"
#include "core/settings_cases.h"
#include "format_writer/byte_buffer.h"
#include "platform/windows1252.h"
#include "sim/sim_choice.h"
#include "ui/support/modal_helpers.h"
#include "ui/support/search_window_controls.h"
#include "ui/support/sim_fixture.h"

using wexo::uitest::ScopedSettings;
using wexo::uitest::SimPrefix;
using wexo::uitest::SimSpec;
using wexo::uitest::StartMainWindow;
using namespace wexo::uitest::search_window;

namespace {

SimSpec Sim(int row, std::string folder) {
  SimSpec spec;
  spec.row = row;
  spec.folder = std::move(folder);
  return spec;
}

const QString kChangedNotice =
    QStringLiteral("(The simulator's airport files changed on disk: choose the simulator again to reload)");

}  // namespace

class WindowFilesTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { m_settings = std::make_unique<ScopedSettings>(); }
  void cleanup() { m_settings.reset(); }

  void windows1252TextConvertsEveryByteBothWays() {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(char(b));
    const QString text = wexo::ui::FromWindows1252(all);
    QCOMPARE(text.size(), qsizetype(256));
    for (int b = 0; b < 256; ++b) QCOMPARE(uint32_t(text.at(b).unicode()), wexo::Windows1252CodePoint(uint8_t(b)));
    QCOMPARE(wexo::ui::ToWindows1252(text), all);
    // Typed text the code page cannot hold: one '?' per character, also for
    // one outside the basic plane.
    QCOMPARE(wexo::ui::ToWindows1252(QStringLiteral("\u0141\u00f3d\u017a \U0001F6E9")), std::string("?\xF3"
                                                                                                    "d? ?"));
  }

  void handEditedSettingsReadAsTheQueryToolReadsThem_data() {
    QTest::addColumn<int>("index");
    const auto& cases = wexo::testing::HandEditedSettings();
    for (size_t i = 0; i < cases.size(); ++i) QTest::newRow(cases[i].name) << int(i);
  }

  void handEditedSettingsReadAsTheQueryToolReadsThem() {
    QFETCH(int, index);
    const wexo::testing::SettingsCase& c = wexo::testing::HandEditedSettings()[size_t(index)];
    SimPrefix prefix({Sim(4, "C:\\CFS2"), Sim(5, "C:\\FS2002"), Sim(6, "C:\\FS2004")});
    const std::string file = wexo::UserSettingsPath();
    std::filesystem::remove(file);
    if (c.text) wexo::formats::WriteFileText(file, *c.text);

    CAirportSearchDlg dlg;
    QCOMPARE(dlg.FindSimulators(), 1);
    // The row the core reader gives, where that row was found; else the fallback.
    const int expected = c.row >= 4 && c.row <= 6 ? c.row : wexo::kSimFs2002;
    QCOMPARE(dlg.simIndex(), expected);
    QCOMPARE(wexo::ReadDefaultSim(file), c.row);

    // Written back by the window, the file reads the same to both readers.
    dlg.OnOK();
    QCOMPARE(wexo::ReadDefaultSim(file), expected);
    QCOMPARE(m_settings->DefaultSim(), expected);
  }

  void aSettingsFileThatIsANamedPipeNeitherBlocksNorIsWritten() {
    SimPrefix prefix({Sim(4, "C:\\CFS2"), Sim(5, "C:\\FS2002")});
    const std::string file = wexo::UserSettingsPath();
    std::filesystem::remove(file);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    QCOMPARE(::mkfifo(file.c_str(), 0644), 0);
    CAirportSearchDlg dlg;
    QCOMPARE(dlg.FindSimulators(), 1);
    QCOMPARE(dlg.simIndex(), wexo::kSimFs2002);
    dlg.OnOK();
    QVERIFY(std::filesystem::is_fifo(file));
    std::filesystem::remove(file);
  }

  void aSimulatorInAnAccentedFolderLoads() {
    // The registry holds the folder as Unicode; the program reads it in
    // Windows-1252 and finds the UTF-8 name on disk.
    SimPrefix prefix({Sim(5, "C:\\Program Files\\FS2002 \u00dcber")});
    auto dlg = StartMainWindow();
    QVERIFY(dlg);
    QCOMPARE(dlg->simIndex(), 5);
    QCOMPARE(FoundLabel(*dlg)->text(), QStringLiteral("(12 airports found)"));
  }

  void aFolderWindows1252CannotHoldIsNamed() {
    // U+0141 (Ł) has no Windows-1252 byte: the registry read gives '?'.
    SimPrefix prefix({Sim(5, "C:\\\u0141\u00f3d\u017a Sim")});
    wexo::uitest::ErrorBoxRecorder boxes;
    auto dlg = StartMainWindow();
    QVERIFY(dlg);
    QVERIFY(!boxes.boxes().empty());
    // The box shows the message's lines.
    const std::string folder = wexo::Windows1252ToUtf8(
        "C:\\?\xF3"
        "d? Sim");
    QCOMPARE(boxes.boxes().front().shown,
             QString::fromStdString("ERROR:7B Cannot open the simulator folder(" + folder +
                                    ").\n\n"
                                    "The filename, directory name, or volume label syntax is incorrect.\n"
                                    "The folder's name holds characters that Windows-1252 cannot hold."));
  }

  void thePairOpenedAheadIsTakenOnlyForItsOwnSimulator() {
    SimPrefix prefix({Sim(5, "C:\\FS2002")});
    const wexo::WinePrefix wine(prefix.path());
    IndexOpening opening;
    {
      IndexOpenAhead ahead(wine);
      const std::shared_ptr<wexo::FacilityIndex> index = ahead.Take(wine, "C:\\FS2002", &opening);
      QVERIFY(index && index->isOpen());
      QVERIFY(opening.opened);
      QCOMPARE(opening.indexPath, std::string("C:\\FS2002\\INDEX_FILE"));
      QCOMPARE(wexo::AirportCount(index->strIndex.get()), 12);
      // Once only: the loader owns it from then on.
      QVERIFY(!ahead.Take(wine, "C:\\FS2002", &opening));
    }
    // Another simulator's folder or another prefix: the loader opens its own.
    IndexOpenAhead other(wine);
    QVERIFY(!other.Take(wine, "C:\\FS9", &opening));
    IndexOpenAhead elsewhere(wine);
    QVERIFY(!elsewhere.Take(wexo::WinePrefix(prefix.path() + "/other"), "C:\\FS2002", &opening));
  }

  void theOrderWorkedOutAtStartIsKeptForTheNextStart() {
    SimPrefix prefix({Sim(5, "C:\\FS2002")});
    const wexo::WinePrefix wine(prefix.path());
    // A pair changed within 2 seconds gets no order kept.
    wexo::testing::WaitUntilPairSettled(prefix.HostFolder("C:\\FS2002"));
    const std::string kept = wexo::OrderCachePath(wexo::SearchCachePath(wine, "C:\\FS2002"));
    QVERIFY(!std::filesystem::exists(kept));
    {
      auto dlg = StartMainWindow();
      QVERIFY(dlg);
      QCOMPARE(FoundLabel(*dlg)->text(), QStringLiteral("(12 airports found)"));
      QTRY_VERIFY(std::filesystem::exists(kept));
    }
    IndexOpening opening;
    IndexOpenAhead ahead(wine);
    const std::shared_ptr<wexo::FacilityIndex> index = ahead.Take(wine, "C:\\FS2002", &opening);
    QVERIFY(index && index->orderWasKept());
    QCOMPARE(index->order().size(), size_t(12));
    // The next start lists the same rows from it.
    auto dlg = StartMainWindow();
    QVERIFY(dlg);
    QCOMPARE(FoundLabel(*dlg)->text(), QStringLiteral("(12 airports found)"));
  }

  void aPairThatFailedAheadIsNotTaken() {
    SimSpec spec = Sim(5, "C:\\FS2002");
    spec.writeStrIndex = false;
    SimPrefix prefix({spec});
    const wexo::WinePrefix wine(prefix.path());
    IndexOpening opening;
    IndexOpenAhead ahead(wine);
    QVERIFY(!ahead.Take(wine, "C:\\FS2002", &opening));
  }

  void aChangeBetweenTheOpenAndTheWatchIsTold() {
    SimPrefix prefix({Sim(5, "C:\\FS2002")});
    const wexo::WinePrefix wine(prefix.path());
    auto index = std::make_shared<wexo::FacilityIndex>();
    QVERIFY(bool(wexo::OpenIndexPair(wine, "C:\\FS2002", *index)));
    IndexFileWatcher watcher(nullptr);
    QSignalSpy told(&watcher, &IndexFileWatcher::changedOnDisk);
    watcher.Watch(wine, index, "C:\\FS2002\\INDEX_FILE", "C:\\FS2002\\STR_INDEX");
    watcher.CheckNow();
    QCOMPARE(told.count(), 0);
    std::filesystem::resize_file(prefix.HostFolder("C:\\FS2002") + "/INDEX_FILE", 0);
    watcher.Watch(wine, index, "C:\\FS2002\\INDEX_FILE", "C:\\FS2002\\STR_INDEX");
    watcher.CheckNow();
    QCOMPARE(told.count(), 1);
  }

  void filesChangedOnDiskAreToldNotFollowed_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("truncate");
    QTest::newRow("INDEX_FILE truncated") << QStringLiteral("INDEX_FILE") << true;
    QTest::newRow("STR_INDEX rewritten") << QStringLiteral("STR_INDEX") << false;
  }

  void filesChangedOnDiskAreToldNotFollowed() {
    QFETCH(QString, file);
    QFETCH(bool, truncate);
    SimPrefix prefix({Sim(5, "C:\\FS2002")});
    auto dlg = StartMainWindow();
    QVERIFY(dlg);
    QSignalSpy told(dlg.get(), &CAirportSearchDlg::foundTextChanged);
    const std::string path = prefix.HostFolder("C:\\FS2002") + "/" + file.toStdString();
    if (truncate) {
      std::filesystem::resize_file(path, 0);
    } else {
      const auto size = std::filesystem::file_size(path);
      wexo::formats::WriteFileBytes(path + ".new", std::vector<uint8_t>(size, 0));
      std::filesystem::rename(path + ".new", path);
    }
    QVERIFY(QTest::qWaitFor([&] { return FoundLabel(*dlg)->text() == kChangedNotice; }, 5000));
    // The search goes on over the airports read at the open.
    QTest::keyClicks(NameEdit(*dlg), QStringLiteral("S"));
    QVERIFY(QTest::qWaitFor([&] { return FoundLabel(*dlg)->text().contains(QStringLiteral("found")); }, 5000));
    QVERIFY(ResultList(*dlg)->model()->rowCount() > 0);
  }

 private:
  std::unique_ptr<ScopedSettings> m_settings;
};

QTEST_MAIN(WindowFilesTest)
#include "window_files_test.moc"
