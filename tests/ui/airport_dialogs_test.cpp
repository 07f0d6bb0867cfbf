// Facility Information and Airport Properties, opened the way the results
// list's context menu opens them, over a simulator written into a Wine
// prefix: index, scenery catalogue and scenery file.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/airport_commands.h"
#include "app/dialogs/CAirportPropertiesDlg.h"
#include "app/dialogs/CFacilityInfoDlg.h"
#include "app/feedback.h"
#include "controls/CHelpDlg.h"
#include "controls/LimitedTextEdit.h"
#include "controls/XFlatEdit.h"
#include "controls/dialog_units.h"
#include "controls/error_box.h"
#include "core/test_support.h"
#include "facility/airport_record.h"
#include "facility/airport_texts.h"
#include "facility/facility_report.h"
#include "format_writer/airport_record_writer.h"
#include "format_writer/byte_buffer.h"
#include "format_writer/index_writer.h"
#include "format_writer/scenery_writer.h"
#include "format_writer/wine_prefix_writer.h"
#include "index/facility_index.h"
#include "platform/last_error.h"
#include "platform/windows1252.h"
#include "sim/scenery_catalogue.h"
#include "sim/sim_table.h"
#include "ui/support/modal_helpers.h"
#include "ui/support/sim_fixture.h"

using wexo::uitest::ErrorBoxRecorder;
using wexo::uitest::WhileModal;

namespace {

using wexo::formats::AirportRecordSpec;

// The GUID the catalogue is given an entry for, so index entries that carry it resolve to
// kSceneryName; its text is what the Properties rows expect in braces.
constexpr uint32_t kKnownGuid[4] = {0x11111111, 0x2222BEEF, 0x0000ABCD, 0x98765432};
// A GUID that is never added to the catalogue, so looking up its file fails; its four words
// reappear in the expected "Cannot get file name" box and the placeholder row.
constexpr uint32_t kUnknownGuid[4] = {0xDEADBEEF, 0x00000001, 0xCAFE0000, 0x7FFFFFFF};
// The simulator's folder as the sim table holds it, in Windows form; on the host it lies under
// prefix/drive_c/FS2002, as the constructor writes it.
constexpr char kSimFolder[] = "C:\\FS2002";
// The catalogue entry's name, relative to the simulator folder and without extension: 30
// characters, a count the path-length rows depend on.
constexpr char kSceneryName[] = "Scenery\\World\\scenery\\APX47080";
// What joining kSimFolder, one backslash, kSceneryName and ".bgl" gives; the expected box texts
// and tips quote it character for character.
constexpr char kSceneryPath[] = "C:\\FS2002\\Scenery\\World\\scenery\\APX47080.bgl";
// "Zürich Kloten" as the simulator stores it.
const std::string kZurich =
    "Z\xFC"
    "rich Kloten";

// The first record written to the scenery file, so its offset is recordOffsets[0]; the Facility
// Information test rebuilds its report and compares the dialog's text with it.
AirportRecordSpec Zurich() {
  AirportRecordSpec a;
  // Latitude and longitude are given as degrees + minutes/60 + seconds/3600, so the report's lines
  // read N47:27:28.00 and E008:32:57.00.
  a.position = AirportRecordSpec::Position{47.0 + 27.0 / 60 + 28.0 / 3600, 8.0 + 32.0 / 60 + 57.0 / 3600, 432};
  a.ident = "LSZH";
  a.frequencies = {{1, 128.525}, {14, 118.1}};
  // Runways with their ILS: the report's widest lines.
  a.runways = {{16, 0, 3700, 1, 160, {{110.3, 160, "IZH"}}},
               {28, 0, 2500, 1, 280, {{109.9, 280, "IKL"}}},
               {34, 0, 3300, 1, 340, {{110.7, 340, "IZW"}}}};
  // Taxiways are written too so the report has more than position and runway lines to show.
  a.taxiways = {"A", "B"};
  return a;
}

// The second record: only a position, no identifier, which is why the long-name row, pointing
// here, gets a heading with nothing after the name.
AirportRecordSpec Smallfield() {
  AirportRecordSpec a;
  // A negative latitude puts this record in the southern hemisphere.
  a.position = AirportRecordSpec::Position{-33.5, 151.25, 10};
  return a;
}

// A simulator in a Wine prefix with one scenery file and its catalogue.
struct SimFixture {
  // Holds the prefix; the members below it rely on it being constructed first.
  wexo::testing::TempDir dir;
  // prefix is built from dir and wine from prefix, so these three must stay declared in this order
  // or they would be initialised from members not yet constructed.
  std::string prefix = dir / "prefix";
  wexo::WinePrefix wine{prefix};
  wexo::SimTable sims;
  // Opened from the written index at the end of the constructor; a test may reset it to stand for
  // an index that is no longer open.
  wexo::FacilityIndex index;
  // The scenery file's path on the host, used to delete, truncate or probe it while the dialogs
  // work on its Windows name.
  std::string sceneryHostPath;
  // Filled by SceneryFileBytes with each record's offset in the order passed: [0] Zurich, [1]
  // Smallfield.
  std::vector<uint32_t> recordOffsets;
  // Airports by what they test.
  uint32_t zurich = 0;      // known GUID, a real record
  uint32_t smallfield = 0;  // known GUID, the second record
  uint32_t lost = 0;        // GUID the catalogue does not know, offset 0x00012A40
  uint32_t beyond = 0;      // known GUID, offset past the end of the file
  uint32_t high = 0;        // known GUID, offset 0x80000010
  uint32_t atZero = 0;      // known GUID, offset 0
  // 259 'L' followed by 36 'T', pointing at the Smallfield record; the index cell keeps only the
  // 259 'L'.
  uint32_t longName = 0;    // a name of 295 characters, longer than a cell shows

  // Builds everything a command needs in dependency order: prefix, scenery file, index over it,
  // then the opened pair, the catalogue and the sim table; any failure to open throws, failing the
  // test's init.
  SimFixture() {
    // An empty prefix skeleton, so drive_c exists before files are written under it.
    wexo::formats::WriteWinePrefix(prefix, {});
    const std::string simHost = prefix + "/drive_c/FS2002";
    sceneryHostPath = simHost + "/Scenery/World/scenery/APX47080.bgl";
    // The scenery file holds the two real records; recordOffsets tells where each landed, so no
    // offset is hard-coded.
    wexo::formats::WriteFileBytes(sceneryHostPath,
                                  wexo::formats::SceneryFileBytes({Zurich(), Smallfield()}, &recordOffsets));

    // Entries are added parent first (region, country, state, city) because each Add returns the
    // entry's offset, which the child takes as its parent and the tests take as a row of the
    // results list.
    wexo::formats::IndexWriter w;
    const uint32_t region = w.AddRegion("Europe");
    const uint32_t country = w.AddCountry("Switzerland", region);
    const uint32_t state = w.AddState(
        "Z\xFC"
        "rich",
        country);
    const uint32_t city = w.AddCity("Kloten", state);
    // A file reference pairs a scenery GUID with an airport offset inside that file; the entries
    // below mix good and bad halves of that pair.
    auto ref = [](const uint32_t* guid, uint32_t offset) {
      wexo::formats::FileRefSpec r;
      for (int i = 0; i < 4; ++i) r.guid[i] = guid[i];
      r.airportOffset = offset;
      return r;
    };
    zurich = w.AddAirport(kZurich, "LSZH", city, ref(kKnownGuid, recordOffsets[0]));
    // Smallfield gets an empty identifier, so nothing follows its name in any heading.
    smallfield = w.AddAirport("Smallfield", "", city, ref(kKnownGuid, recordOffsets[1]));
    lost = w.AddAirport("Lost Field", "LOST", city, ref(kUnknownGuid, 0x00012A40));
    // 0x7FFFFFF0 lies far past the end of the small scenery file, so reading the record there
    // fails with the container error.
    beyond = w.AddAirport("Beyond Field", "BYND", city, ref(kKnownGuid, 0x7FFFFFF0));
    // 0x80000010 has the top bit set and is shown as a negative decimal in Properties.
    high = w.AddAirport("High Field", "HIGH", city, ref(kKnownGuid, 0x80000010));
    atZero = w.AddAirport("Zero Field", "ZERO", city, ref(kKnownGuid, 0));
    longName =
        w.AddAirport(std::string(259, 'L') + std::string(36, 'T'), "LONG", city, ref(kKnownGuid, recordOffsets[1]));
    // The index is written into the simulator folder, where OpenPairMessage then looks for it.
    w.WriteTo(simHost);

    // An empty message means the pair opened; any text is raised so the test stops in init rather
    // than failing later on an empty index.
    if (const std::string message = wexo::testing::OpenPairMessage(wine, kSimFolder, index); !message.empty())
      throw std::runtime_error(message);

    // The catalogue is set up for one kind, given slots, then parsed from bytes of that same kind
    // holding the single kKnownGuid entry.
    wexo::SetCatalogueKind(catalogue, wexo::kCatalogueKind22);
    wexo::AllocateCatalogueSlots(catalogue);
    wexo::formats::CatalogueEntry entry;
    for (int i = 0; i < 4; ++i) entry.guid[i] = kKnownGuid[i];
    entry.name = kSceneryName;
    const std::vector<uint8_t> bytes = wexo::formats::CatalogueFileBytes(wexo::kCatalogueKind22, {entry});
    wexo::ParseCatalogue(catalogue, bytes.data(), bytes.size());

    // The sim table starts from its defaults; only FS2002's folder is set, and the path tests
    // overwrite it.
    wexo::InitSimTable(sims);
    sims[wexo::kSimFs2002].path = kSimFolder;
  }
  // Declared after the constructor but, like every member, constructed before the constructor body
  // fills it.
  wexo::SceneryCatalogue catalogue;

  // The results list's two commands on `entry` of this simulator, as its
  // context menu runs them: true when a dialog opened, `inspect` having seen
  // it before Ok closed it.
  bool ShowFacilityInformation(
      QWidget* owner, std::optional<uint32_t> entry, const std::function<void(QDialog*)>& inspect = [](QDialog*) {}) {
    // std::nullopt stands for a list with no selection mark; false means no dialog opened, whether
    // refused silently, with a beep or with an error box.
    return WhileModal(
        [&] { wexo::ui::ShowFacilityInformation(owner, index, catalogue, wine, sims, wexo::kSimFs2002, entry); },
        inspect);
  }
  // Unlike Facility Information, this command is given no Wine prefix: it works from the index,
  // catalogue and sim table.
  bool ShowAirportProperties(
      QWidget* owner, std::optional<uint32_t> entry, const std::function<void(QDialog*)>& inspect = [](QDialog*) {}) {
    return WhileModal([&] { wexo::ui::ShowAirportProperties(owner, index, catalogue, sims, wexo::kSimFs2002, entry); },
                      inspect);
  }
};

// WEXO_SCREENSHOT_DIR comes from the build; the folder is created on each call, so the first shot
// of a run needs no set-up.
void SaveShot(QWidget* w, const QString& name) {
  QDir().mkpath(QStringLiteral(WEXO_SCREENSHOT_DIR));
  w->grab().save(QStringLiteral(WEXO_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
}

// Turns the simulator's Windows-1252 bytes into a QString through UTF-8, so byte 0xFC in kZurich
// becomes "ü".
QString FromWindows1252(const std::string& s) { return QString::fromStdString(wexo::Windows1252ToUtf8(s)); }

// The lines of /proc/self/maps that name a file.
// True when the process holds the file in any way: mapped, or open through a
// descriptor.
bool FileIsHeld(const std::string& hostPath) {
  // canonical throws when the file is missing, so this is only called while the scenery file
  // exists; it also resolves symlinks so the text matches what the kernel lists.
  const std::string canonical = std::filesystem::canonical(hostPath).string();
  QFile maps(QStringLiteral("/proc/self/maps"));
  // A mapping of the file shows its full path in some line of maps, so a plain substring search is
  // enough.
  if (maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QByteArray::fromStdString(canonical))) return true;
  std::error_code ec;
  // With an error_code, an unreadable fd folder yields no entries instead of throwing, and the
  // answer falls to false.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    // A descriptor that closes between listing and reading yields an empty path, which never
    // equals the canonical name.
    if (std::filesystem::read_symlink(fd.path(), linkError).string() == canonical) return true;
  }
  return false;
}

// A copy of what the Properties dialog showed, taken while it is modal, so the checks can run
// after WhileModal has closed and destroyed it.
struct PropertiesView {
  QString caption, fileName, guid, offset, fileNameTip, guidTip, offsetTip;
  bool fieldsDisabled = false;
};

// Anything other than a Properties dialog gives the empty view with fieldsDisabled false, so every
// check below then fails rather than crashes.
PropertiesView ReadProperties(QDialog* dialog) {
  auto* d = qobject_cast<CAirportPropertiesDlg*>(dialog);
  PropertiesView v;
  if (!d) return v;
  v.caption = d->windowTitle();
  v.fileName = d->m_fileNameEdit->text();
  v.guid = d->m_guidEdit->text();
  v.offset = d->m_offsetEdit->text();
  v.fileNameTip = d->ToolTipOf(d->m_fileNameEdit);
  v.guidTip = d->ToolTipOf(d->m_guidEdit);
  v.offsetTip = d->ToolTipOf(d->m_offsetEdit);
  // True only when all three fields are disabled; one enabled field makes it false.
  v.fieldsDisabled = !d->m_fileNameEdit->isEnabled() && !d->m_guidEdit->isEnabled() && !d->m_offsetEdit->isEnabled();
  return v;
}

}  // namespace

// Qt Test runs every private slot as a test; init and cleanup wrap each one, and each data-driven
// row, so every run starts from a freshly written prefix, index and catalogue.
class AirportDialogsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SimFixture> sim;
  // The dialogs keep their sizes in the settings: a private store per test.
  std::unique_ptr<wexo::uitest::ScopedSettings> settings;

 private slots:
  void init() {
    // The settings store is set up before the fixture and removed after it, so no size a dialog
    // saves leaks into another test.
    settings = std::make_unique<wexo::uitest::ScopedSettings>();
    sim = std::make_unique<SimFixture>();
  }
  void cleanup() {
    // Torn down in the reverse order of init.
    sim.reset();
    settings.reset();
  }

  // --- Facility Information ---------------------------------------------------

  void facilityInformationShowsTheAirportsReport() {
    // Captures error boxes in place of showing them, so a test can count them and read their text
    // and owner.
    ErrorBoxRecorder boxes;
    QWidget owner;
    QString shown;
    int blocks = 0;
    // Starting held true and focusOnOk false means a dialog that never reaches inspect fails those
    // checks too.
    bool held = true, focusOnOk = false;
    QString caption;
    const bool opened = sim->ShowFacilityInformation(&owner, sim->zurich, [&](QDialog* dialog) {
      auto* d = qobject_cast<CFacilityInfoDlg*>(dialog);
      if (!d) return;
      caption = d->windowTitle();
      // windowsText keeps the "\r\n" line ends, which is why the lines are split on "\r\n" below
      // and compared with the report as built.
      shown = d->m_reportEdit->windowsText();
      blocks = d->m_reportEdit->document()->blockCount();
      held = FileIsHeld(sim->sceneryHostPath);
      // The Ok button is expected to hold focus when the dialog opens.
      focusOnOk = d->focusWidget() && d->focusWidget()->objectName() == QStringLiteral("m_okButton");
      SaveShot(d, QStringLiteral("facility_information"));
    });
    QVERIFY(opened);
    QVERIFY(boxes.boxes().empty());
    QCOMPARE(caption, QStringLiteral("Facility Information"));
    // The record was read and the file closed before the dialog showed:
    // nothing another program does to it can reach the report.
    QVERIFY(!held);
    QVERIFY(focusOnOk);
    // Checked again after the dialog closed, so no mapping or descriptor is left behind either.
    QVERIFY(!FileIsHeld(sim->sceneryHostPath));

    // The text is the report of the record, converted for display, and shown
    // line by line.
    wexo::MappedFilePtr file(wexo::OpenMappedFile(sim->wine, kSceneryPath));
    QVERIFY(file);
    const std::string report =
        wexo::BuildFacilityReport(wexo::AirportRecordAt(file.get(), sim->recordOffsets[0]), kZurich);
    // Guards against both sides being empty or trivially short, where equality would prove
    // nothing.
    QVERIFY(report.size() > 200);
    QCOMPARE(shown, FromWindows1252(report));
    // Each "\r\n" becomes one block break, so a report with n breaks shows n + 1 blocks; 3 breaks
    // would give 4.
    QCOMPARE(blocks, int(QString::fromStdString(report).count(QStringLiteral("\r\n"))) + 1);
    const QStringList lines = shown.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.value(0), QStringLiteral("Zürich Kloten (LSZH)"));
    // The second line is blank, separating the heading from the position lines.
    QCOMPARE(lines.value(1), QString());
    QCOMPARE(lines.value(2), QStringLiteral("Latitude:  N47:27:28.00"));
    QCOMPARE(lines.value(3), QStringLiteral("Longitude: E008:32:57.00"));
  }

  // Ok accepts and Escape rejects; the file must be free after either way of closing.
  void theSceneryFileIsNotHeldWhileTheDialogShows_data() {
    QTest::addColumn<bool>("withOk");
    QTest::newRow("Ok") << true;
    QTest::newRow("Escape") << false;
  }

  void theSceneryFileIsNotHeldWhileTheDialogShows() {
    QFETCH(bool, withOk);
    ErrorBoxRecorder boxes;
    // Built directly from a name, the prefix, the Windows path and an offset, without the
    // command's lookups.
    CFacilityInfoDlg dialog(nullptr, kZurich, sim->wine, kSceneryPath, sim->recordOffsets[0]);
    dialog.show();
    QVERIFY(!FileIsHeld(sim->sceneryHostPath));
    QVERIFY(!dialog.m_reportEdit->toPlainText().isEmpty());
    // Cut to nothing while the dialog shows: the report stays as it was read.
    const QString before = dialog.m_reportEdit->toPlainText();
    // Truncating the file to zero bytes while the dialog shows: the report is a copy, so its text
    // does not change.
    std::filesystem::resize_file(sim->sceneryHostPath, 0);
    QCOMPARE(dialog.m_reportEdit->toPlainText(), before);
    if (withOk)
      QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("m_okButton")), Qt::LeftButton);
    else
      QTest::keyClick(&dialog, Qt::Key_Escape);
    // Ok ends with Accepted and Escape with Rejected.
    QCOMPARE(dialog.result(), withOk ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QVERIFY(!FileIsHeld(sim->sceneryHostPath));
  }

  void enterInTheReportBoxPressesOkAndCtrlEnterBreaksTheLine() {
    ErrorBoxRecorder boxes;
    CFacilityInfoDlg dialog(nullptr, kZurich, sim->wine, kSceneryPath, sim->recordOffsets[0]);
    dialog.show();
    LimitedTextEdit* edit = dialog.m_reportEdit;
    edit->setFocus();
    const int blocks = edit->document()->blockCount();
    // Ctrl+Return inserts a line break (one more block) and leaves the dialog open; a plain Return
    // then closes it as Ok would.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(edit->document()->blockCount(), blocks + 1);
    QVERIFY(dialog.isVisible());
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }

  void typingStopsAtTheLimitButTheReportIsShownInFull() {
    ErrorBoxRecorder boxes;
    CFacilityInfoDlg dialog(nullptr, kZurich, sim->wine, kSceneryPath, sim->recordOffsets[0]);
    dialog.show();
    LimitedTextEdit* edit = dialog.m_reportEdit;
    // The edit's typing limit is the dialog's constant; the numbers below take it to be 4096.
    QCOMPARE(edit->userTextLimit(), CFacilityInfoDlg::kReportEditLimit);
    // Room for exactly three more characters.
    edit->setWindowsText(QString(4093, QLatin1Char('x')));
    edit->moveCursor(QTextCursor::End);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("abcdef"));
    QCOMPARE(edit->windowsText().size(), 4096);
    QVERIFY(edit->windowsText().endsWith(QStringLiteral("abc")));
    // Text the program sets is not cut, and deleting still works.
    edit->setWindowsText(QString(5000, QLatin1Char('y')));
    QCOMPARE(edit->windowsText().size(), 5000);
    edit->moveCursor(QTextCursor::End);
    // Above the limit, deleting still works (5000 to 4999) but typing adds nothing.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->windowsText().size(), 4999);
    QTest::keyClick(edit, Qt::Key_Z);
    QCOMPARE(edit->windowsText().size(), 4999);
  }

  void aDeletedSceneryFileIsNamedInFullAndTheDialogStillOpens() {
    ErrorBoxRecorder boxes;
    // Only the scenery file goes; its folder stays, which gives error 2 rather than 3.
    std::filesystem::remove(sim->sceneryHostPath);
    QWidget owner;
    QString shown = QStringLiteral("unset");
    const bool opened = sim->ShowFacilityInformation(&owner, sim->zurich, [&](QDialog* dialog) {
      auto* d = qobject_cast<CFacilityInfoDlg*>(dialog);
      if (!d) return;
      shown = d->m_reportEdit->toPlainText();
      SaveShot(d, QStringLiteral("facility_information_empty"));
    });
    QVERIFY(opened);
    // The command still opens the dialog, with an empty report.
    QCOMPARE(shown, QString());
    QCOMPARE(boxes.boxes().size(), size_t(1));
    // Box texts follow "ERROR:<code in hex> <what failed>.\r\n\r\n<system message>"; 2 is the
    // file-not-found code.
    QCOMPARE(QString::fromStdString(boxes.boxes()[0].text),
             QStringLiteral("ERROR:2 Cannot open file(C:\\FS2002\\Scenery\\World\\scenery\\APX47080.bgl).\r\n\r\n"
                            "The system cannot find the file specified.\r\n"));
    // Owned by the Facility Information dialog, not by the main window.
    QCOMPARE(boxes.boxes()[0].ownerClass, QStringLiteral("CFacilityInfoDlg"));
  }

  void aMissingSceneryFolderGivesThePathError() {
    ErrorBoxRecorder boxes;
    // Removing the whole scenery folder turns the failure into path-not-found, code 3.
    std::filesystem::remove_all(std::filesystem::path(sim->sceneryHostPath).parent_path());
    CFacilityInfoDlg dialog(nullptr, kZurich, sim->wine, kSceneryPath, sim->recordOffsets[0]);
    // FillReport returns 0 on failure, and errorText keeps the system message without the heading.
    QCOMPARE(dialog.FillReport(), 0);
    QCOMPARE(boxes.boxes().size(), size_t(1));
    QCOMPARE(QString::fromStdString(boxes.boxes()[0].text),
             QStringLiteral("ERROR:3 Cannot open file(C:\\FS2002\\Scenery\\World\\scenery\\APX47080.bgl).\r\n\r\n"
                            "The system cannot find the path specified.\r\n"));
    QCOMPARE(QString::fromStdString(dialog.errorText()),
             QStringLiteral("The system cannot find the path specified.\r\n"));
  }

  void anOffsetPastTheFileGivesTheContainerErrorAndHoldsNothing() {
    ErrorBoxRecorder boxes;
    // An offset past the end of the file fails with code D (13), the invalid-data message.
    CFacilityInfoDlg dialog(nullptr, "Beyond Field", sim->wine, kSceneryPath, 0x7FFFFFF0);
    dialog.show();
    QCOMPARE(boxes.boxes().size(), size_t(1));
    QCOMPARE(QString::fromStdString(boxes.boxes()[0].text),
             QStringLiteral("ERROR:D Cannot get container.\r\n\r\nThe data is invalid.\r\n"));
    QVERIFY(dialog.m_reportEdit->toPlainText().isEmpty());
    // Even after the failed read the file is neither mapped nor open.
    QVERIFY(!FileIsHeld(sim->sceneryHostPath));
    // Closes the shown dialog so it does not outlive the test as a visible window.
    dialog.accept();
  }

  void anOffsetPastTheFileThroughTheCommand() {
    ErrorBoxRecorder boxes;
    QWidget owner;
    // Through the command the dialog still opens; the one box is the container error.
    const bool opened = sim->ShowFacilityInformation(&owner, sim->beyond);
    QVERIFY(opened);
    QCOMPARE(boxes.boxes().size(), size_t(1));
    QCOMPARE(QString::fromStdString(boxes.boxes()[0].text),
             QStringLiteral("ERROR:D Cannot get container.\r\n\r\nThe data is invalid.\r\n"));
  }

  // Either a missing path or offset 0 is refused before any file is touched.
  void noPathOrOffsetZeroShowsNothing_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<uint>("offset");
    QTest::newRow("no path") << QString() << 16u;
    QTest::newRow("offset 0") << QString::fromLatin1(kSceneryPath) << 0u;
  }

  void noPathOrOffsetZeroShowsNothing() {
    QFETCH(QString, path);
    QFETCH(uint, offset);
    ErrorBoxRecorder boxes;
    CFacilityInfoDlg dialog(nullptr, "Zero Field", sim->wine, path.toStdString(), offset);
    // Cleared first, so ERROR_INVALID_PARAMETER below can only have been set by FillReport and not
    // left over from earlier work.
    wexo::SetLastError(0);
    QCOMPARE(dialog.FillReport(), 0);
    QCOMPARE(wexo::LastError(), ERROR_INVALID_PARAMETER);
    // The refusal is silent: the last error is set, but no box appears.
    QVERIFY(boxes.boxes().empty());
    QVERIFY(dialog.m_reportEdit->toPlainText().isEmpty());
  }

  // The index entry itself carries offset 0, so the command path behaves like the direct one: a
  // dialog with no text and no box.
  void anAirportAtOffsetZeroOpensAnEmptyDialog() {
    ErrorBoxRecorder boxes;
    QWidget owner;
    QString shown = QStringLiteral("unset");
    const bool opened = sim->ShowFacilityInformation(&owner, sim->atZero, [&](QDialog* dialog) {
      if (auto* d = qobject_cast<CFacilityInfoDlg*>(dialog)) shown = d->m_reportEdit->toPlainText();
    });
    QVERIFY(opened);
    QVERIFY(boxes.boxes().empty());
    QCOMPARE(shown, QString());
  }

  void anUnknownGuidShowsTheGuidMessageAndNoDialog() {
    ErrorBoxRecorder boxes;
    QWidget owner;
    // The catalogue does not know kUnknownGuid, so no path can be made and no dialog opens.
    const bool opened = sim->ShowFacilityInformation(&owner, sim->lost);
    QVERIFY(!opened);
    QCOMPARE(boxes.boxes().size(), size_t(1));
    // The box belongs to the widget the command was given, since no dialog exists yet to own it.
    QCOMPARE(boxes.boxes()[0].owner.data(), &owner);
    QCOMPARE(QString::fromStdString(boxes.boxes()[0].text),
             QStringLiteral("ERROR:2 Cannot get file name for GUID<DEADBEEF, 00000001, CAFE0000, 7FFFFFFF>.\r\n\r\n"
                            "The system cannot find the file specified.\r\n"));
  }

  // --- Airport Properties -----------------------------------------------------

  // What the dialog shows for an airport of each kind, opened through the
  // command; a screenshot of each.
  void propertiesOfAnAirport_data() {
    // A key into the map in propertiesOfAnAirport, not a name shown anywhere.
    QTest::addColumn<QString>("airport");  // the fixture's airport
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("fileNameTip");
    QTest::addColumn<QString>("guid");
    // An empty value is replaced by the text of recordOffsets[0], which is only known once the
    // file is written.
    QTest::addColumn<QString>("offset");  // empty: the record's offset as written
    // Each GUID word as eight upper-case hex digits, in braces, separated by ", ".
    const QString known = QStringLiteral("{11111111, 2222BEEF, 0000ABCD, 98765432}");
    QTest::newRow("airport_properties") << QStringLiteral("zurich") << QStringLiteral("Properties for Zürich Kloten")
                                        << QStringLiteral("APX47080.bgl") << QString::fromLatin1(kSceneryPath) << known
                                        << QString();
    // A GUID the catalogue does not know shows the placeholder file.
    QTest::newRow("airport_properties_error_bgl")
        << QStringLiteral("lost") << QStringLiteral("Properties for Lost Field") << QStringLiteral("ERROR.bgl")
        << QStringLiteral("C:\\FS2002\\ERROR.bgl") << QStringLiteral("{DEADBEEF, 00000001, CAFE0000, 7FFFFFFF}")
        << QStringLiteral("00012A40, 76352 decimal");
    // An offset with the top bit set reads negative.
    QTest::newRow("airport_properties_top_bit")
        << QStringLiteral("high") << QStringLiteral("Properties for High Field") << QStringLiteral("APX47080.bgl")
        << QString::fromLatin1(kSceneryPath) << known << QStringLiteral("80000010, -2147483632 decimal");
  }

  void propertiesOfAnAirport() {
    QFETCH(QString, airport);
    QFETCH(QString, caption);
    QFETCH(QString, fileName);
    QFETCH(QString, fileNameTip);
    QFETCH(QString, guid);
    QFETCH(QString, offset);
    // at() below throws on an unknown key, so a row with a mistyped airport fails loudly.
    const std::map<QString, uint32_t> entries = {{QStringLiteral("zurich"), sim->zurich},
                                                 {QStringLiteral("lost"), sim->lost},
                                                 {QStringLiteral("high"), sim->high}};
    if (offset.isEmpty()) {
      const uint32_t written = sim->recordOffsets[0];
      // Eight upper-case hex digits, then the decimal value; a record at 0x1C would read
      // "0000001C, 28 decimal".
      offset = QString::number(written, 16).toUpper().rightJustified(8, QLatin1Char('0')) +
               QStringLiteral(", %1 decimal").arg(written);
    }
    ErrorBoxRecorder boxes;
    QWidget owner;
    PropertiesView v;
    const bool opened = sim->ShowAirportProperties(&owner, entries.at(airport), [&](QDialog* dialog) {
      v = ReadProperties(dialog);
      // Each row's screenshot is named after its data tag.
      SaveShot(dialog, QString::fromLatin1(QTest::currentDataTag()));
    });
    QVERIFY(opened);
    QVERIFY(boxes.boxes().empty());
    QCOMPARE(v.caption, caption);
    QCOMPARE(v.fileName, fileName);
    QCOMPARE(v.guid, guid);
    QCOMPARE(v.offset, offset);
    QCOMPARE(v.fileNameTip, fileNameTip);
    QCOMPARE(v.guidTip, QStringLiteral("The guid of the file holding the airport data."));
    QCOMPARE(v.offsetTip, QStringLiteral("The offset of the airport data in the file."));
    // All three fields are shown disabled, as ReadProperties checks.
    QVERIFY(v.fieldsDisabled);
  }

  void offsetAndGuidTexts_data() {
    QTest::addColumn<uint>("offset");
    QTest::addColumn<QString>("text");
    QTest::newRow("example") << 0x00012A40u << QStringLiteral("00012A40, 76352 decimal");
    QTest::newRow("zero") << 0u << QStringLiteral("00000000, 0 decimal");
    // Up to 0x7FFFFFFF the decimal is the plain value; from the top bit on it is read as signed,
    // so 0xFFFFFFFF gives -1.
    QTest::newRow("largest positive") << 0x7FFFFFFFu << QStringLiteral("7FFFFFFF, 2147483647 decimal");
    QTest::newRow("top bit") << 0x80000000u << QStringLiteral("80000000, -2147483648 decimal");
    QTest::newRow("all bits") << 0xFFFFFFFFu << QStringLiteral("FFFFFFFF, -1 decimal");
  }

  void offsetAndGuidTexts() {
    QFETCH(uint, offset);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(wexo::AirportOffsetText(offset)), text);
    // Leading zeros are kept in every word: 0xA prints as 0000000A.
    const uint32_t guid[4] = {0, 0xA, 0xFFFFFFFF, 0x00C0FFEE};
    QCOMPARE(QString::fromStdString(wexo::FileGuidText(guid)),
             QStringLiteral("{00000000, 0000000A, FFFFFFFF, 00C0FFEE}"));
  }

  void theFileNameIsThePartAfterTheLastBackslash_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("full path") << QStringLiteral("C:\\FS\\Scenery\\a.bgl") << QStringLiteral("a.bgl");
    QTest::newRow("no backslash") << QStringLiteral("APX47080.bgl") << QStringLiteral("APX47080.bgl");
    // Only backslashes split: a trailing one leaves an empty name, and forward slashes are kept as
    // part of the name.
    QTest::newRow("ends in a backslash") << QStringLiteral("C:\\FS\\") << QString();
    QTest::newRow("forward slashes are not separators")
        << QStringLiteral("C:/FS/a.bgl") << QStringLiteral("C:/FS/a.bgl");
  }

  void theFileNameIsThePartAfterTheLastBackslash() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(wexo::SceneryFileNameOf(path.toStdString())), name);
    // No name, a null GUID and offset 1; the dialog is expected to show the path's file name just
    // as SceneryFileNameOf gives it.
    CAirportPropertiesDlg dialog(nullptr, "", path.toStdString(), nullptr, 1);
    dialog.show();
    QCOMPARE(dialog.m_fileNameEdit->text(), name);
    // Without a name the caption stays the template's; without a GUID, zeros.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Airport Properties"));
    QCOMPARE(dialog.m_guidEdit->text(), QStringLiteral("{00000000, 00000000, 00000000, 00000000}"));
  }

  void aLongNameIsCutInTheCellAndInTheCaption() {
    // The index hands back the name cut to the cell's 259 characters, not the 295 written.
    const std::optional<wexo::ui::MarkedAirport> marked = wexo::ui::MarkedAirportOf(sim->index, sim->longName);
    QVERIFY(marked);
    QCOMPARE(marked->name, std::string(259, 'L'));
    CAirportPropertiesDlg dialog(nullptr, marked->name, kSceneryPath, kKnownGuid, 16);
    dialog.show();
    // The caption is cut to 259 characters in all: "Properties for " takes 15, leaving 244 'L'.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Properties for ") + QString(259 - 15, QLatin1Char('L')));

    // The report's heading line is the cell's text (the record it reads has
    // no identifier to follow it).
    QString report;
    // No owner widget is given, which the command accepts.
    QVERIFY(sim->ShowFacilityInformation(nullptr, sim->longName, [&](QDialog* d) {
      if (auto* info = qobject_cast<CFacilityInfoDlg*>(d)) report = info->m_reportEdit->toPlainText();
    }));
    // toPlainText joins lines with "\n", so the first section is the heading.
    const QString heading = report.section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(heading, QString(259, QLatin1Char('L')));
  }

  void tipsShowOverTheDisabledFields() {
    CAirportPropertiesDlg dialog(nullptr, kZurich, kSceneryPath, kKnownGuid, 0x00012A40);
    dialog.show();
    // The window must be exposed before mapToGlobal and the tooltip positions mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    SaveShot(&dialog, QStringLiteral("airport_properties_direct"));
    struct Field {
      XFlatEdit* edit;
      QString tip;
    };
    // The file name's tip is the full scenery path; the other two are the dialog's fixed texts.
    const Field fields[] = {{dialog.m_fileNameEdit, QString::fromLatin1(kSceneryPath)},
                            {dialog.m_guidEdit, QString::fromLatin1(CAirportPropertiesDlg::kGuidTip)},
                            {dialog.m_offsetEdit, QString::fromLatin1(CAirportPropertiesDlg::kOffsetTip)}};
    for (const Field& f : fields) {
      QVERIFY(!f.edit->isEnabled());
      // The middle of the field, so both events land inside it.
      const QPoint local(f.edit->width() / 2, f.edit->height() / 2);
      const QPoint global = f.edit->mapToGlobal(local);
      // Asked of the disabled field itself...
      QToolTip::hideText();
      QHelpEvent onField(QEvent::ToolTip, local, global);
      QApplication::sendEvent(f.edit, &onField);
      QVERIFY(QToolTip::isVisible());
      QCOMPARE(QToolTip::text(), f.tip);
      // ...or of the dialog, at the same place.
      QToolTip::hideText();
      // The same spot in dialog coordinates: the dialog must find the disabled field under it and
      // show its tip.
      QHelpEvent onDialog(QEvent::ToolTip, dialog.mapFromGlobal(global), global);
      QApplication::sendEvent(&dialog, &onDialog);
      QVERIFY(QToolTip::isVisible());
      QCOMPARE(QToolTip::text(), f.tip);
    }
    QToolTip::hideText();
  }

  // --- Which row the commands act on ------------------------------------------

  void withoutASelectionMarkNothingHappens() {
    ErrorBoxRecorder boxes;
    // Counts beeps, to tell a silent refusal from a beeping one.
    QSignalSpy beeps(wexo::ui::Beeper::instance(), &wexo::ui::Beeper::beeped);
    QWidget owner;
    // Without a mark neither command opens a dialog, shows a box or beeps.
    QVERIFY(!sim->ShowFacilityInformation(&owner, std::nullopt));
    QVERIFY(!sim->ShowAirportProperties(&owner, std::nullopt));
    QVERIFY(boxes.boxes().empty());
    QCOMPARE(beeps.count(), 0);
  }

  void rowsOfAnIndexNoLongerOpenAreNeverRead() {
    ErrorBoxRecorder boxes;
    QSignalSpy beeps(wexo::ui::Beeper::instance(), &wexo::ui::Beeper::beeped);
    QWidget owner;
    const uint32_t row = sim->zurich;
    // Resetting the index stands for a results list whose index is closed; the row offset is still
    // held.
    sim->index.reset();
    QVERIFY(!wexo::ui::MarkedAirportOf(sim->index, row));
    QVERIFY(!sim->ShowFacilityInformation(&owner, row));
    QVERIFY(!sim->ShowAirportProperties(&owner, row));
    QVERIFY(boxes.boxes().empty());
    // Each refusal beeps.
    QCOMPARE(beeps.count(), 2);
  }

  void anEntryThatIsNoAirportOfTheIndexIsRefused_data() {
    QTest::addColumn<uint>("entry");
    // Past the end of the index written here.
    QTest::newRow("past the end of INDEX_FILE") << 0x7FFFFFF0u;
    // Offset 1 lies inside the first entry, the region, so it is no entry start.
    QTest::newRow("inside an entry") << 1u;
    // 0 in the data stands for the region's real offset, looked up below.
    QTest::newRow("a region") << 0u;
  }

  void anEntryThatIsNoAirportOfTheIndexIsRefused() {
    QFETCH(uint, entry);
    // The first entry written is the region; 1 lies inside it.
    const uint32_t offset = entry == 0 ? wexo::TableElement(wexo::RegionTable(sim->index.strIndex.get()), 0) : entry;
    QVERIFY(!wexo::ui::MarkedAirportOf(sim->index, offset));
    ErrorBoxRecorder boxes;
    QWidget owner;
    // Refused without an error box; beeps are not checked here.
    QVERIFY(!sim->ShowAirportProperties(&owner, offset));
    QVERIFY(boxes.boxes().empty());
  }

  void theMarkedAirportCarriesItsFileReference() {
    const std::optional<wexo::ui::MarkedAirport> marked = wexo::ui::MarkedAirportOf(sim->index, sim->lost);
    QVERIFY(marked);
    // The marked airport keeps the entry's own offset, its name and the file reference exactly as
    // the ref lambda wrote them.
    QCOMPARE(marked->entryOffset, sim->lost);
    QCOMPARE(marked->name, std::string("Lost Field"));
    for (int i = 0; i < 4; ++i) QCOMPARE(marked->fileRef.fileGuid[i], kUnknownGuid[i]);
    QCOMPARE(marked->fileRef.airportOffset, 0x00012A40u);
  }

  // --- Paths ------------------------------------------------------------------

  void sceneryPathsAreJoinedWithOneBackslash_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::newRow("folder without backslash") << QStringLiteral("C:\\FS2002") << QStringLiteral("C:\\FS2002\\a\\b.bgl");
    // A folder that already ends in a backslash does not get a second one.
    QTest::newRow("folder with backslash") << QStringLiteral("C:\\FS2002\\") << QStringLiteral("C:\\FS2002\\a\\b.bgl");
  }

  void sceneryPathsAreJoinedWithOneBackslash() {
    QFETCH(QString, folder);
    QFETCH(QString, path);
    // The name is given without extension; ".bgl" is appended.
    const std::optional<std::string> joined = wexo::SceneryFilePath(folder.toStdString(), "a\\b");
    QVERIFY(joined);
    QCOMPARE(QString::fromStdString(*joined), path);
  }

  void pathsThatWouldNotFitAreRefusedNotCut_data() {
    QTest::addColumn<int>("folderLength");
    QTest::addColumn<bool>("fits");
    // "<folder>\" + "Scenery\World\scenery\APX47080" (30) + ".bgl" (4).
    QTest::newRow("259 characters fit") << 259 - 35 << true;
    QTest::newRow("260 characters do not") << 260 - 35 << false;
  }

  void pathsThatWouldNotFitAreRefusedNotCut() {
    QFETCH(int, folderLength);
    QFETCH(bool, fits);
    // "C:\" is three characters, so the 'F' run is three shorter and the folder is exactly
    // folderLength long.
    const std::string folder = "C:\\" + std::string(size_t(folderLength - 3), 'F');
    wexo::SetLastError(0);
    const std::optional<std::string> path = wexo::SceneryFilePath(folder, kSceneryName);
    QCOMPARE(bool(path), fits);
    // On refusal the last error is the filename-too-long code, CE in the box text below.
    if (!fits) QCOMPARE(wexo::LastError(), ERROR_FILENAME_EXCED_RANGE);

    ErrorBoxRecorder boxes;
    QWidget owner;
    // The commands now build their paths from this folder.
    sim->sims[wexo::kSimFs2002].path = folder;
    // Properties refuses too: a path that does not fit is never shortened.
    const bool opened = sim->ShowAirportProperties(&owner, sim->zurich);
    QCOMPARE(opened, fits);
    if (fits) {
      QVERIFY(boxes.boxes().empty());
    } else {
      QCOMPARE(boxes.boxes().size(), size_t(1));
      QCOMPARE(QString::fromStdString(boxes.boxes()[0].text),
               QStringLiteral("ERROR:CE Cannot open file(%1\\Scenery\\World\\scenery\\APX47080.bgl).\r\n\r\n"
                              "The filename or extension is too long.\r\n")
                   .arg(QString::fromStdString(folder)));
      // Cleared so the count below holds only the report command's own box.
      boxes.clear();
      QVERIFY(!sim->ShowFacilityInformation(&owner, sim->zurich));
      QCOMPARE(boxes.boxes().size(), size_t(1));
    }
  }

  void theReportOpensWideEnoughForItsWidestLineAndKeepsItsSize() {
    ErrorBoxRecorder boxes;
    QWidget owner;
    int wrapped = -1, tooWide = -1;
    QSize first;
    const QSize grown(40, 60);
    QVERIFY(sim->ShowFacilityInformation(&owner, sim->zurich, [&](QDialog* dialog) {
      auto* d = qobject_cast<CFacilityInfoDlg*>(dialog);
      if (!d) return;
      // Left at -1 unless this runs, so a dialog that never reached inspect fails the checks
      // below.
      wrapped = tooWide = 0;
      QPlainTextEdit* edit = d->m_reportEdit;
      const QFontMetrics fm(edit->font());
      // The width a line may take: the viewport less the document margin on both sides.
      const int room = edit->viewport()->width() - 2 * int(edit->document()->documentMargin());
      for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
        // A block laid out on more than one line has wrapped.
        if (b.layout() && b.layout()->lineCount() > 1) ++wrapped;
        if (fm.horizontalAdvance(b.text()) > room) ++tooWide;
      }
      first = d->size();
      SaveShot(d, QStringLiteral("facility_information_first_size"));
      // Resized while open, so the size saved at closing is first + grown.
      d->resize(first + grown);
    }));
    QVERIFY(boxes.boxes().empty());
    QCOMPARE(wrapped, 0);
    QCOMPARE(tooWide, 0);
    // Wider than its template, whose box wraps the runway lines.
    QVERIFY(first.width() >
            wexo::ui::DialogUnitsToPixels(QRect(0, 0, 215, 213), wexo::ui::BaseUnitsOf(QApplication::font())).width());
    // The next one opens at the size this one was closed at.
    QSize second;
    QVERIFY(sim->ShowFacilityInformation(&owner, sim->zurich, [&](QDialog* dialog) { second = dialog->size(); }));
    // The second dialog reopens at the saved size, 40 wider and 60 taller than the first.
    QCOMPARE(second, first + grown);
  }

  void theReportIsShownInTheFixedPitchFont() {
    ErrorBoxRecorder boxes;
    QWidget owner;
    QFont font;
    QString shown;
    QVERIFY(sim->ShowFacilityInformation(&owner, sim->zurich, [&](QDialog* dialog) {
      auto* d = qobject_cast<CFacilityInfoDlg*>(dialog);
      if (!d) return;
      font = d->m_reportEdit->font();
      shown = d->m_reportEdit->toPlainText();
      // Doubled only for the screenshot of a larger window.
      d->resize(d->size() * 2);
      SaveShot(d, QStringLiteral("facility_information_larger"));
    }));
    QVERIFY(boxes.boxes().empty());
    QCOMPARE(font.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // Every character as wide as any other: the columns of spaces line up.
    const QFontMetrics fm(font);
    // Each of these glyphs must advance as far as "W", so columns padded with spaces line up.
    for (const QString& glyph : {QStringLiteral("i"), QStringLiteral(" "), QStringLiteral("0"), QStringLiteral(".")})
      QCOMPARE(fm.horizontalAdvance(glyph), fm.horizontalAdvance(QStringLiteral("W")));
    QVERIFY(shown.size() > 200);
  }

  void aBoxOfADialogFailingWhileItOpensSitsOverItsOwner() {
    // The real box, not the recorder: where it appears is the point.
    QWidget owner;
    // A known place on screen, so the box's centre can be compared with the owner's.
    owner.setGeometry(300, 200, 400, 300);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QRect box;
    QString caption, text;
    int icon = -1;
    // Runs when a QMessageBox is shown: records where and what it is, then closes it so the
    // command can go on.
    const auto closeBox = WHEN_SHOWN(QMessageBox, [&](QMessageBox* m) {
      box = m->frameGeometry();
      caption = m->windowTitle();
      text = m->text();
      icon = int(m->icon());
      m->accept();
    });
    // Closes the dialog once shown, so the command returns without WhileModal.
    const auto closeDialog = WHEN_SHOWN(CFacilityInfoDlg, [](CFacilityInfoDlg* d) { d->accept(); });
    // An offset past the end of the file fails inside the dialog as it opens.
    wexo::ui::ShowFacilityInformation(&owner, sim->index, sim->catalogue, sim->wine, sim->sims, wexo::kSimFs2002,
                                      sim->beyond);
    QVERIFY(closeBox.fired());
    QVERIFY(closeDialog.fired());
    QCOMPARE(caption, QStringLiteral("Wexo Airports"));
    QCOMPARE(icon, int(QMessageBox::Critical));
    // The real box has "\n" breaks and no final break, unlike the recorder's "\r\n" texts.
    QCOMPARE(text, QStringLiteral("ERROR:D Cannot get container.\n\nThe data is invalid."));
    const QPoint offset = box.center() - owner.frameGeometry().center();
    // Centred over the owner within 40 pixels in x plus y, rather than over the main window or the
    // screen.
    QVERIFY2(offset.manhattanLength() < 40, qPrintable(QStringLiteral("box at %1,%2").arg(box.x()).arg(box.y())));
  }

  void theReportAndHelpWindowsGrowWithTheirText_data() {
    QTest::addColumn<bool>("help");
    QTest::newRow("Facility Information") << false;
    QTest::newRow("help") << true;
  }

  void theReportAndHelpWindowsGrowWithTheirText() {
    QFETCH(bool, help);
    std::unique_ptr<QDialog> dialog;
    if (help)
      dialog = std::make_unique<CHelpDlg>();
    else
      dialog = std::make_unique<CFacilityInfoDlg>(nullptr, std::string(), wexo::WinePrefix(), std::string(), 0);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Both windows open at their template size, and that size is also their minimum.
    const QSize base = wexo::ui::TemplateSize(dialog.get());
    QCOMPARE(dialog->size(), base);
    QCOMPARE(dialog->minimumSize(), base);
    QWidget* text = dialog->findChild<LimitedTextEdit*>();
    QWidget* ok = dialog->findChild<QWidget*>(QStringLiteral("m_okButton"));
    const QRect textBefore = text->geometry(), okBefore = ok->geometry();
    dialog->resize(base + QSize(200, 150));
    // The text box grows by the whole increase while Ok keeps its distance from the bottom-right
    // corner.
    QCOMPARE(text->geometry(), textBefore.adjusted(0, 0, 200, 150));
    QCOMPARE(ok->geometry(), okBefore.translated(200, 150));
    // Halving is clamped to the minimum, which is the template size.
    dialog->resize(base / 2);
    QCOMPARE(dialog->size(), base);
  }
};

// Creates the QApplication and runs every private slot; the moc include gives this file's Q_OBJECT
// class its meta-object.
QTEST_MAIN(AirportDialogsTest)
#include "airport_dialogs_test.moc"
