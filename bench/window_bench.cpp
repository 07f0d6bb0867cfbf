// The main window on the sample's Flight Simulator 2002 index (about 43,000
// airports): the time from a keystroke in a search field to the finished
// list (search, ordering, model reset, column fitting and the repaint that
// follows), and the time from the start of the window to the moment the
// loader has handed everything over and the window is ready.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSettings>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/CAirportSearchDlg.h"
#include "app/XAirportListCtrl.h"
#include "controls/XFlatEdit.h"
#include "sample_sim/sample_sim.h"

namespace {

// The sample prefix (generated into a temporary folder when the build did
// not make it), an offscreen application and a private settings store.
class Environment {
 public:
  static Environment& Get() {
    static Environment env;
    return env;
  }
  // Ends the application and removes the folders while Qt still stands;
  // a QApplication left to static destruction would outlive Qt's own
  // statics and crash the process at exit.
  void Shutdown() {
    app_.reset();
    if (!temp_.empty()) std::filesystem::remove_all(temp_);
    if (!settings_.empty()) std::filesystem::remove_all(settings_);
    temp_.clear();
    settings_.clear();
  }

 private:
  Environment() {
    std::string prefix = WEXO_SAMPLE_PREFIX;
    if (!std::filesystem::exists(prefix + "/system.reg")) {
      char tmpl[] = "/tmp/wexo-window-bench-XXXXXX";
      if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
      temp_ = prefix = tmpl;
      wexo::sample::WriteSampleSim(wexo::sample::LoadDataset(WEXO_SAMPLE_DATA_DIR), prefix);
    }
    setenv("WINEPREFIX", prefix.c_str(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char settings[] = "/tmp/wexo-window-bench-settings-XXXXXX";
    if (!mkdtemp(settings)) throw std::runtime_error("mkdtemp failed");
    settings_ = settings;
    static int argc = 1;
    static char name[] = "window_bench";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settings_));
  }
  std::string temp_;
  std::string settings_;
  std::unique_ptr<QApplication> app_;
};

// A shown window whose loader has finished.
std::unique_ptr<CAirportSearchDlg> ReadyWindow() {
  Environment::Get();
  auto dlg = std::make_unique<CAirportSearchDlg>();
  if (!dlg->OnInitDialog()) throw std::runtime_error("no simulator in the sample");
  dlg->show();
  while (dlg->isLoading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QApplication::processEvents();
  return dlg;
}

// One keystroke as the window receives it, and the repaint it leads to.
void Type(QWidget* field, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(field, &press);
  QApplication::sendEvent(field, &release);
  QApplication::processEvents();
}

// From `before` in the field, the keystroke `key` (timed), then back.
void KeystrokeBench(benchmark::State& state, bool idField, const char* before, int key, const char* keyText) {
  auto dlg = ReadyWindow();
  XFlatEdit* field = idField ? dlg->m_idEdit : dlg->m_nameEdit;
  for (auto _ : state) {
    state.PauseTiming();
    field->setText(QString::fromLatin1(before));
    QApplication::processEvents();
    state.ResumeTiming();
    Type(field, key, QString::fromLatin1(keyText));
  }
  state.counters["rows"] = dlg->m_resultList->rowCountShown();
}

void BM_Keystroke_NameS(benchmark::State& state) { KeystrokeBench(state, false, "", Qt::Key_S, "s"); }
void BM_Keystroke_NameSa(benchmark::State& state) { KeystrokeBench(state, false, "s", Qt::Key_A, "a"); }
void BM_Keystroke_NameSan(benchmark::State& state) { KeystrokeBench(state, false, "sa", Qt::Key_N, "n"); }
// The dearest keystroke: back to an empty field, every airport listed.
void BM_Keystroke_BackspaceToEverything(benchmark::State& state) {
  KeystrokeBench(state, false, "s", Qt::Key_Backspace, "");
}
void BM_Keystroke_IdK(benchmark::State& state) { KeystrokeBench(state, true, "", Qt::Key_K, "K"); }

void BM_StartToReadyWindow(benchmark::State& state) {
  Environment::Get();
  for (auto _ : state) {
    auto dlg = ReadyWindow();
    state.PauseTiming();
    dlg.reset();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_Keystroke_NameS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Keystroke_NameSa)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Keystroke_NameSan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Keystroke_BackspaceToEverything)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Keystroke_IdK)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartToReadyWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Environment::Get().Shutdown();
  return 0;
}
