// The first run without a simulator: the "cannot be located" box offers the
// sample simulator; taken, the sample is written once to the program's data
// folder (and nowhere else) with a progress box, and the window opens on it;
// refused, nothing is written and the program ends.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/CAirportSearchDlg.h"
#include "app/XAirportListCtrl.h"
#include "app/sample_offer.h"
#include "sim/sim_table.h"
#include "support/sim_fixture.h"
#include "ui/support/search_window_controls.h"

using wexo::uitest::ScopedSettings;
using wexo::uitest::SimPrefix;
using wexo::uitest::SimSpec;
using namespace wexo::uitest::search_window;

namespace {

const QString kOpen = QStringLiteral("&Open Sample Simulator");
const QString kQuit = QStringLiteral("&Quit");

// Everything the program may write goes below this folder while it lives.
class ScopedDataHome {
 public:
  ScopedDataHome() : m_old(qgetenv("XDG_DATA_HOME")), m_had(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(path()));
  }
  ~ScopedDataHome() { m_had ? qputenv("XDG_DATA_HOME", m_old) : qunsetenv("XDG_DATA_HOME"); }
  QString path() const { return QString::fromStdString(m_dir.path()); }
  // Every file below the folder, relative to it, sorted.
  QStringList Files() const {
    QStringList files;
    QDirIterator it(path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(path()).relativeFilePath(it.next());
    files.sort();
    return files;
  }

 private:
  wexo::testing::TempDir m_dir;
  QByteArray m_old;
  bool m_had;
};

// What a message box showed and which button the test pressed.
struct Offer {
  QString title, text, informative;
  int icon = 0;
  QStringList buttons;
  QString defaultButton;
};

// Answers every message box with the button of text `press`, records the
// boxes, and records the progress boxes seen meanwhile with whether the
// busy cursor was on.
class Watcher {
 public:
  explicit Watcher(QString press) : m_press(std::move(press)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start(5);
  }
  std::vector<Offer> boxes;
  QStringList progressLabels;
  bool busyDuringProgress = false;

 private:
  void Poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      if (auto* progress = qobject_cast<QProgressDialog*>(w)) {
        if (!progressLabels.contains(progress->labelText())) progressLabels << progress->labelText();
        const QCursor* cursor = QApplication::overrideCursor();
        busyDuringProgress = busyDuringProgress || (cursor && cursor->shape() == Qt::WaitCursor);
      }
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || box->property("answered").toBool()) continue;
      box->setProperty("answered", true);
      Offer offer{box->windowTitle(), box->text(), box->informativeText(), int(box->icon()), {}, {}};
      QAbstractButton* chosen = nullptr;
      for (QAbstractButton* b : box->buttons()) {
        offer.buttons << b->text();
        if (b->text() == m_press) chosen = b;
      }
      if (box->defaultButton()) offer.defaultButton = box->defaultButton()->text();
      boxes.push_back(offer);
      (chosen ? chosen : box->buttons().value(0))->click();
    }
  }
  QString m_press;
  QTimer m_timer;
};

// The sample's rows as the window would find them in `prefix`.
QList<int> FoundRows(const QString& prefix) {
  wexo::SimTable sims;
  wexo::DetectSupportedSims(sims, wexo::WinePrefix(QFile::encodeName(prefix).toStdString()));
  QList<int> rows;
  for (int row = 0; row < wexo::kSimCount; ++row)
    if (sims[row].path) rows << row;
  return rows;
}

}  // namespace

class SampleOfferTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  // Each case starts without a stored choice of the sample.
  void init() { m_settings = std::make_unique<ScopedSettings>(); }
  void cleanup() { m_settings.reset(); }
  void offerWithoutUsableSimulator_data();
  void offerWithoutUsableSimulator();
  void noOfferWithASimulatorOrWithoutData_data();
  void noOfferWithASimulatorOrWithoutData();
  void writtenOnceThenReused();
  void failedWriteSaysWhyAndLeavesNothing_data();
  void failedWriteSaysWhyAndLeavesNothing();
  void installedDataBesideTheProgram();

 private:
  std::unique_ptr<ScopedSettings> m_settings;
};

void SampleOfferTest::initTestCase() {
  // The data folder is named after these, as in the program.
  QCoreApplication::setOrganizationName(QStringLiteral("quorvent"));
  QCoreApplication::setApplicationName(QStringLiteral("wexo_airports"));
}

void SampleOfferTest::offerWithoutUsableSimulator_data() {
  QTest::addColumn<bool>("fs2004Only");
  QTest::addColumn<bool>("take");
  QTest::newRow("nothing installed, taken") << false << true;
  QTest::newRow("only Flight Simulator 2004, taken") << true << true;
  QTest::newRow("nothing installed, refused") << false << false;
  QTest::newRow("only Flight Simulator 2004, refused") << true << false;
}

void SampleOfferTest::offerWithoutUsableSimulator() {
  QFETCH(bool, fs2004Only);
  QFETCH(bool, take);
  ScopedDataHome home;
  std::vector<SimSpec> sims;
  if (fs2004Only) sims.push_back(SimSpec{6, "C:\\FS2004"});
  SimPrefix prefix(sims);

  Watcher watcher(take ? kOpen : kQuit);
  wexo::WinePrefix chosen = wexo::WinePrefixFromEnvironment();
  const bool started = wexo::ui::OfferSampleWithoutSimulator(nullptr, QStringLiteral(WEXO_SAMPLE_DATA_DIR), &chosen);
  QCOMPARE(started, take);

  QCOMPARE(watcher.boxes.size(), size_t(1));
  const Offer& offer = watcher.boxes[0];
  QCOMPARE(offer.title, QString("Wexo Airports"));
  // A question, not an error: no error code, no system text.
  QCOMPARE(offer.icon, int(QMessageBox::Question));
  QCOMPARE(offer.text,
           "No Flight Simulator was found in the Wine prefix " + QString::fromStdString(prefix.path()) + ".");
  QVERIFY(!offer.text.contains("ERROR") && !offer.informative.contains("ERROR"));
  QVERIFY2(offer.informative.startsWith("Open the sample simulator instead?"), qPrintable(offer.informative));
  QCOMPARE(offer.buttons.size(), 2);
  QVERIFY(offer.buttons.contains(kOpen) && offer.buttons.contains(kQuit));
  QCOMPARE(offer.defaultButton, kOpen);

  const QString sample = home.path() + "/quorvent/wexo_airports/sample";
  QCOMPARE(wexo::ui::UserSamplePrefix(), sample);
  QCOMPARE(QSettings("quorvent", "wexo_airports").value("StartOnSample").toBool(), take);
  if (!take) {
    QCOMPARE(home.Files(), QStringList());
    QCOMPARE(chosen.Root(), prefix.path());
    QCOMPARE(qgetenv("WINEPREFIX"), QFile::encodeName(QString::fromStdString(prefix.path())));
    QVERIFY(watcher.progressLabels.isEmpty());
    return;
  }
  // Written while a progress box and the busy cursor showed, then used.
  QCOMPARE(watcher.progressLabels, QStringList("Writing the sample simulator to\n" + sample));
  QVERIFY(watcher.busyDuringProgress);
  QVERIFY(!QApplication::overrideCursor());
  // The sample is handed to the window; the environment is left as it was.
  QCOMPARE(QString::fromStdString(chosen.Root()), sample);
  QCOMPARE(qgetenv("WINEPREFIX"), QFile::encodeName(QString::fromStdString(prefix.path())));
  QCOMPARE(FoundRows(sample), (QList<int>{wexo::kSimCfs2, wexo::kSimFs2002, wexo::kSimFs2004}));
  // Nothing but the sample in the data folder: no half-written copy is left.
  for (const QString& file : home.Files())
    QVERIFY2(file.startsWith("quorvent/wexo_airports/sample/"), qPrintable(file));
  QVERIFY(QFile::exists(sample + "/system.reg"));

  // The window opens on the sample and lists its airports.
  CAirportSearchDlg dlg(nullptr, chosen);
  QVERIFY(dlg.OnInitDialog());
  QVERIFY(QTest::qWaitFor([&] { return !dlg.isLoading(); }, 60000));
  QVERIFY2(FoundLabel(dlg)->text().endsWith("airports found)"), qPrintable(FoundLabel(dlg)->text()));
  QVERIFY(ResultList(dlg)->rowCountShown() > 1000);
}

void SampleOfferTest::noOfferWithASimulatorOrWithoutData_data() {
  QTest::addColumn<int>("row");  // the one simulator installed, or -1
  QTest::addColumn<bool>("withData");
  QTest::newRow("Flight Simulator 2002, data installed") << wexo::kSimFs2002 << true;
  QTest::newRow("Combat Flight Simulator 2, data installed") << wexo::kSimCfs2 << true;
  QTest::newRow("nothing installed, run from the build folder") << -1 << false;
}

void SampleOfferTest::noOfferWithASimulatorOrWithoutData() {
  QFETCH(int, row);
  QFETCH(bool, withData);
  ScopedDataHome home;
  std::vector<SimSpec> sims;
  if (row >= 0) sims.push_back(SimSpec{row, "C:\\Sim"});
  SimPrefix prefix(sims);
  Watcher watcher(kOpen);
  // The window runs as ever: on the simulator, or with its own box.
  wexo::WinePrefix chosen = wexo::WinePrefixFromEnvironment();
  QVERIFY(wexo::ui::OfferSampleWithoutSimulator(nullptr, withData ? QStringLiteral(WEXO_SAMPLE_DATA_DIR) : QString(),
                                                &chosen));
  QTest::qWait(30);
  QCOMPARE(watcher.boxes.size(), size_t(0));
  QCOMPARE(home.Files(), QStringList());
  QCOMPARE(chosen.Root(), prefix.path());
  QCOMPARE(qgetenv("WINEPREFIX"), QFile::encodeName(QString::fromStdString(prefix.path())));
}

void SampleOfferTest::writtenOnceThenReused() {
  ScopedDataHome home;
  SimPrefix prefix({});
  const QString sample = home.path() + "/quorvent/wexo_airports/sample";
  // A run that ended half-way left a copy without its mark, and a partial one.
  QVERIFY(QDir().mkpath(sample + "/drive_c"));
  QVERIFY(QDir().mkpath(sample + ".partial/drive_c"));
  {
    Watcher watcher(kOpen);
    wexo::WinePrefix chosen = wexo::WinePrefixFromEnvironment();
    QVERIFY(wexo::ui::OfferSampleWithoutSimulator(nullptr, QStringLiteral(WEXO_SAMPLE_DATA_DIR), &chosen));
    QCOMPARE(watcher.progressLabels.size(), 1);
  }
  QVERIFY(!QFileInfo::exists(sample + ".partial"));
  QCOMPARE(FoundRows(sample).size(), 3);
  // A later run without a simulator opens the same copy without asking
  // again and without writing it: a file added meanwhile is still there.
  QFile probe(sample + "/probe");
  QVERIFY(probe.open(QIODevice::WriteOnly));
  probe.close();
  {
    Watcher watcher(kOpen);
    wexo::WinePrefix chosen = wexo::WinePrefixFromEnvironment();
    QVERIFY(wexo::ui::OfferSampleWithoutSimulator(nullptr, QStringLiteral(WEXO_SAMPLE_DATA_DIR), &chosen));
    QCOMPARE(watcher.boxes.size(), size_t(0));
    QVERIFY(watcher.progressLabels.isEmpty());
    QCOMPARE(QString::fromStdString(chosen.Root()), sample);
  }
  QVERIFY(QFile::exists(sample + "/probe"));
  QCOMPARE(qgetenv("WINEPREFIX"), QFile::encodeName(QString::fromStdString(prefix.path())));
}

void SampleOfferTest::failedWriteSaysWhyAndLeavesNothing_data() {
  QTest::addColumn<bool>("dataFolderIsAFile");
  QTest::addColumn<bool>("datasetMissing");
  QTest::newRow("the data folder cannot be made") << true << false;
  QTest::newRow("the installed dataset is missing") << false << true;
}

void SampleOfferTest::failedWriteSaysWhyAndLeavesNothing() {
  QFETCH(bool, dataFolderIsAFile);
  QFETCH(bool, datasetMissing);
  ScopedDataHome home;
  SimPrefix prefix({});
  if (dataFolderIsAFile) {
    // A file where the program's folder would go: even root cannot make it.
    QFile blocker(home.path() + "/quorvent");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
  }
  wexo::testing::TempDir emptyData;
  const QString data = datasetMissing ? QString::fromStdString(emptyData.path()) : QStringLiteral(WEXO_SAMPLE_DATA_DIR);
  Watcher watcher(kOpen);
  wexo::WinePrefix chosen = wexo::WinePrefixFromEnvironment();
  QVERIFY(!wexo::ui::OfferSampleWithoutSimulator(nullptr, data, &chosen));
  QCOMPARE(watcher.boxes.size(), size_t(2));
  QCOMPARE(watcher.boxes[1].icon, int(QMessageBox::Critical));
  QVERIFY2(watcher.boxes[1].text.startsWith("The sample simulator cannot be written to " +
                                            wexo::ui::UserSamplePrefix() + ":\n"),
           qPrintable(watcher.boxes[1].text));
  QVERIFY(!QApplication::overrideCursor());
  QCOMPARE(home.Files(), dataFolderIsAFile ? QStringList("quorvent") : QStringList());
  QCOMPARE(chosen.Root(), prefix.path());
  QCOMPARE(qgetenv("WINEPREFIX"), QFile::encodeName(QString::fromStdString(prefix.path())));
}

void SampleOfferTest::installedDataBesideTheProgram() {
  // From its build folder the program finds no dataset and makes no offer;
  // installed, the dataset is in share/wexo-airports beside its bin folder.
  QCOMPARE(wexo::ui::InstalledSampleData(), QString());
  const QString share = QCoreApplication::applicationDirPath() + "/../share";
  QVERIFY(!QFileInfo::exists(share));
  QVERIFY(QDir().mkpath(share + "/wexo-airports"));
  QFile(share + "/wexo-airports/airports.txt.gz").open(QIODevice::WriteOnly);
  const QString found = wexo::ui::InstalledSampleData();
  QDir(share).removeRecursively();
  QCOMPARE(found, QDir::cleanPath(share + "/wexo-airports"));
}

QTEST_MAIN(SampleOfferTest)
#include "sample_offer_test.moc"
