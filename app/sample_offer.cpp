#include "app/sample_offer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <thread>

#include "app/feedback.h"
#include "controls/error_box.h"
#include "platform/host_path.h"
#include "platform/last_error.h"
#include "platform/windows1252.h"
#include "sample_sim/sample_sim.h"
#include "sim/sim_choice.h"
#include "sim/sim_table.h"
#include "wexo_version.h"

#ifndef WEXO_INSTALLED_DATA_FROM_BIN
#error "packaging/CMakeLists.txt gives the installed data folder, relative to the bin folder"
#endif

namespace wexo::ui {
namespace {

// Written last into a complete sample: a folder without it (a run that ended
// half-way) or from another version is written again.
constexpr char kWrittenMark[] = "written-by-wexo-airports";

// The message the window shows when it finds no simulator it can use, or an
// empty string when it would find one.
std::string NoSimulatorMessage(const WinePrefix& prefix) {
  SimTable sims;
  const StartDecision start = DetectStartSim(sims, prefix, kDefaultSimRow);
  return start.row < 0 ? ErrorMessage(start.code, "Flight Simulator cannot be located.") : std::string();
}

bool SampleIsWritten(const QString& prefix) {
  QFile mark(prefix + QLatin1Char('/') + QLatin1String(kWrittenMark));
  return mark.open(QIODevice::ReadOnly) && mark.readAll() == QByteArrayLiteral("Wexo Airports " WEXO_VERSION "\n");
}

// The choice of the sample is kept beside "DefaultSim": the next start
// without a simulator opens it without asking.
constexpr char kStartOnSampleKey[] = "StartOnSample";

bool SampleWasChosen() {
  const std::string file = UserSettingsPath();
  if (!SettingsFileUsable(file)) return false;
  return QSettings(QString::fromStdString(file), QSettings::IniFormat).value(QLatin1String(kStartOnSampleKey)).toBool();
}

void RememberSampleChosen() {
  const std::string file = UserSettingsPath();
  if (!SettingsFileUsable(file)) return;
  QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
  settings.setValue(QLatin1String(kStartOnSampleKey), true);
}

// An offer, not a failure: nothing is wrong with a machine that has no
// simulator yet, so the question carries no error code.
bool AskForSample(QWidget* owner, const WinePrefix& prefix) {
  QMessageBox box(
      QMessageBox::Question, QString::fromLatin1(kMessageCaption),
      QStringLiteral("No Flight Simulator was found in the Wine prefix %1.").arg(QString::fromStdString(prefix.Root())),
      QMessageBox::NoButton, owner);
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(QStringLiteral(
      "Open the sample simulator instead? It holds Combat Flight Simulator 2, Flight Simulator 2002 and 2004 "
      "with real-world airports, and is written once to your data folder."));
  QPushButton* open = box.addButton(QStringLiteral("&Open Sample Simulator"), QMessageBox::AcceptRole);
  QPushButton* quit = box.addButton(QStringLiteral("&Quit"), QMessageBox::RejectRole);
  box.setDefaultButton(open);
  box.setEscapeButton(quit);
  box.exec();
  return box.clickedButton() == open;
}

// Writes the sample beside `prefix` and puts it there once complete;
// the failure's text, or empty.
std::string WriteSample(QWidget* owner, const QString& sampleData, const QString& prefix) {
  BusyCursor busy;
  QProgressDialog progress(QStringLiteral("Writing the sample simulator to\n%1").arg(QDir::toNativeSeparators(prefix)),
                           QString(), 0, 0, owner);
  progress.setWindowTitle(QString::fromLatin1(kMessageCaption));
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumDuration(0);
  progress.show();

  Result<void> written;
  QEventLoop loop;
  // The window stays painted and the busy indicator moves while the writer
  // works; the loop ends when it is done, even had it been quicker than exec.
  std::thread writer([&] {
    written =
        sample::PutSampleInPlace(QFile::encodeName(sampleData).toStdString(), QFile::encodeName(prefix).toStdString(),
                                 kWrittenMark, "Wexo Airports " WEXO_VERSION "\n");
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  writer.join();
  return written ? std::string() : written.failure().text;
}

}  // namespace

QString InstalledSampleData() {
  const QString folder =
      QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" WEXO_INSTALLED_DATA_FROM_BIN));
  return QFile::exists(folder + QStringLiteral("/airports.txt.gz")) ? folder : QString();
}

QString UserSamplePrefix() { return QFile::decodeName(SampleSimulatorFolder().c_str()); }

bool OfferSampleWithoutSimulator(QWidget* owner, const QString& sampleData, WinePrefix* prefix) {
  if (sampleData.isEmpty()) return true;
  const std::string message = NoSimulatorMessage(*prefix);
  if (message.empty()) return true;
  if (!SampleWasChosen() && !AskForSample(owner, *prefix)) return false;

  const QString sample = UserSamplePrefix();
  if (sample.isEmpty()) {
    ShowErrorBox(owner, "The sample simulator cannot be written: there is no data folder for it.\r\n");
    return false;
  }
  if (!SampleIsWritten(sample)) {
    const std::string failure = WriteSample(owner, sampleData, sample);
    if (!failure.empty()) {
      ShowErrorBox(owner,
                   Utf8ToWindows1252("The sample simulator cannot be written to " +
                                     QDir::toNativeSeparators(sample).toStdString() + ":\r\n" + failure + "\r\n"));
      return false;
    }
  }
  *prefix = WinePrefix(QFile::encodeName(sample).toStdString());
  RememberSampleChosen();
  return true;
}

}  // namespace wexo::ui
