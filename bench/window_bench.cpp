// The main window, on the sample's Flight Simulator 2002 index (43,710
// airports) and on the same index grown to 1,000,000 airports (see
// bench_data_set.h):
//   keystroke/...      from a keystroke in a search field to the finished
//                      list (search, ordering, model reset, column fitting
//                      and the repaint that follows); Backspace back to an
//                      empty field lists every airport again
//   fit/<rows>         the column fitting alone, over every airport or the
//                      rows of the name text "s"
//   start/window       from the start of the application to the window
//                      ready: the loader has handed everything over and the
//                      list has painted its rows (the airport facts, read
//                      after that, are not part of it)
//   start/bare_dialog  the application and a plain QDialog built from the
//                      window's own template (the same widgets, laid out in
//                      dialog units at the same size), shown and painted,
//                      none of the program's logic: what any start of such
//                      a window costs
// The start benchmarks also count the loader's progress texts ("(%d of %d)")
// that reached the count label.
//
// Run: window_bench [--airports=43710,1000000] [benchmark flags]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSettings>
#include <QSize>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/CAirportSearchDlg.h"
#include "app/XAirportFactsRow.h"
#include "app/XAirportListCtrl.h"
#include "bench/bench_data_set.h"
#include "controls/XFlatEdit.h"
#include "controls/dialog_units.h"
#include "ui_CAirportSearchDlg.h"

namespace {

// The offscreen platform, a private settings store and the application the
// keystroke benchmarks share. The start benchmarks end it and make their own
// for each start, as a start of the program does.
class Environment {
 public:
  static Environment& Get() {
    static Environment env;
    return env;
  }
  void EnsureApp() {
    if (!m_app) m_app = NewApplication();
  }
  // Ends the application while Qt still stands; a QApplication left to
  // static destruction would outlive Qt's own statics and crash the process
  // at exit.
  void EndApp() { m_app.reset(); }

  static std::unique_ptr<QApplication> NewApplication() {
    static int argc = 1;
    static char name[] = "window_bench";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
  }

 private:
  Environment() {
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string settings = wexo::bench::TempFolder("window-bench-settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settings));
  }
  std::unique_ptr<QApplication> m_app;
};

// Makes the window read the prefix of `airports` airports.
void UsePrefix(size_t airports) {
  Environment::Get();
  setenv("WINEPREFIX", wexo::bench::PrefixWithAirports(airports).c_str(), 1);
}

// Notes the first paint of a widget after it is armed.
class PaintWatch : public QObject {
 public:
  bool armed = false;
  bool painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (armed && event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// A shown window whose loader has finished and whose list of rows has been
// painted: the window as its user first sees it ready. *progressTexts (if
// given) counts the loader's progress texts the count label showed.
std::unique_ptr<CAirportSearchDlg> ReadyWindow(int* progressTexts = nullptr) {
  auto dlg = std::make_unique<CAirportSearchDlg>();
  if (progressTexts) {
    static const QRegularExpression progress(QStringLiteral("^\\(\\d+ of \\d+\\)$"));
    QObject::connect(dlg.get(), &CAirportSearchDlg::foundTextChanged, [progressTexts](const QString& text) {
      if (progress.match(text).hasMatch()) ++*progressTexts;
    });
  }
  PaintWatch rowsPainted;
  dlg->m_resultList->viewport()->installEventFilter(&rowsPainted);
  QObject::connect(dlg.get(), &CAirportSearchDlg::loaderFinished, [&rowsPainted] { rowsPainted.armed = true; });
  if (!dlg->OnInitDialog()) throw std::runtime_error("no simulator in the prefix");
  dlg->show();
  while (!rowsPainted.painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  dlg->m_resultList->viewport()->removeEventFilter(&rowsPainted);
  return dlg;
}

// A ready window whose airport facts have been read as well, so that their
// reading does not run beside the keystrokes measured.
std::unique_ptr<CAirportSearchDlg> SettledWindow() {
  auto dlg = ReadyWindow();
  QElapsedTimer waited;
  waited.start();
  while (!dlg->m_factsRow->factsReady() && waited.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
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

struct Keystroke {
  const char* label;
  int field;           // 0 the name field, 1 the ID field, 2 Near in the facts row
  const char* before;  // the field's text before the keystroke
  int key;
  const char* keyText;
};
const Keystroke kKeystrokes[] = {
    {"name_s", 0, "", Qt::Key_S, "s"},
    {"name_san", 0, "sa", Qt::Key_N, "n"},
    // The dearest keystroke: back to an empty field, every airport listed.
    {"backspace_to_all", 0, "s", Qt::Key_Backspace, ""},
    {"id_K", 1, "", Qt::Key_K, "K"},
    // The facts row: a centre found, every airport listed nearest first.
    {"near_KSEA", 2, "KSE", Qt::Key_A, "A"},
};

// `windowSize` empty: the window at its template's size; else made that large
// first, as a user with a big screen has it (more rows shown and painted).
void BM_Keystroke(benchmark::State& state, size_t airports, Keystroke k, QSize windowSize) {
  UsePrefix(airports);
  Environment::Get().EnsureApp();
  auto dlg = SettledWindow();
  if (!windowSize.isEmpty()) {
    dlg->resize(windowSize);
    QApplication::processEvents();
  }
  XFlatEdit* field = k.field == 2 ? dlg->m_factsRow->nearEdit() : k.field == 1 ? dlg->m_idEdit : dlg->m_nameEdit;
  for (auto _ : state) {
    state.PauseTiming();
    field->setText(QString::fromLatin1(k.before));
    QApplication::processEvents();
    state.ResumeTiming();
    Type(field, k.key, QString::fromLatin1(k.keyText));
  }
  state.counters["rows"] = dlg->m_resultList->rowCountShown();
}

// The column fitting alone, on the rows a name field's text lists.
void BM_Fit(benchmark::State& state, size_t airports, const char* name) {
  UsePrefix(airports);
  Environment::Get().EnsureApp();
  auto dlg = SettledWindow();
  dlg->m_nameEdit->setText(QString::fromLatin1(name));
  QApplication::processEvents();
  for (auto _ : state) dlg->m_resultList->AutoSizeColumns(false);
  state.counters["rows"] = dlg->m_resultList->rowCountShown();
}

// Each start makes its application, then its window, and ends when the
// window is ready; the application's end is not timed.
void BM_StartWindow(benchmark::State& state, size_t airports) {
  UsePrefix(airports);
  Environment::Get().EndApp();
  int progressTexts = 0;
  for (auto _ : state) {
    progressTexts = 0;
    auto app = Environment::NewApplication();
    auto dlg = ReadyWindow(&progressTexts);
    state.PauseTiming();
    dlg.reset();
    app.reset();
    state.ResumeTiming();
  }
  state.counters["progress_texts"] = progressTexts;
}

void BM_StartBareDialog(benchmark::State& state) {
  Environment::Get().EndApp();
  for (auto _ : state) {
    auto app = Environment::NewApplication();
    auto dlg = std::make_unique<QDialog>();
    Ui::CAirportSearchDlg ui;
    ui.setupUi(dlg.get());
    // Laid out in the desktop's font at the template's size, as the window
    // is: the same widgets at the same places and sizes.
    wexo::ui::ApplyDialogUnits(dlg.get());
    dlg->show();
    QApplication::processEvents();
    state.PauseTiming();
    dlg.reset();
    app.reset();
    state.ResumeTiming();
  }
}

}  // namespace

// Milliseconds of the clock on the wall; the CPU column counts every thread
// of the process (the loader's too), which stays readable on a busy machine.
benchmark::internal::Benchmark* Timed(benchmark::internal::Benchmark* b) {
  return b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

int main(int argc, char** argv) {
  const std::vector<size_t> sizes = wexo::bench::TakeAirportCounts(&argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (size_t n : sizes) {
    const std::string size = "/" + std::to_string(n);
    for (const Keystroke& k : kKeystrokes) {
      Timed(benchmark::RegisterBenchmark((std::string("keystroke/") + k.label + size).c_str(), BM_Keystroke, n, k,
                                         QSize()));
      Timed(benchmark::RegisterBenchmark((std::string("keystroke_1600x1000/") + k.label + size).c_str(), BM_Keystroke,
                                         n, k, QSize(1600, 1000)));
    }
    Timed(benchmark::RegisterBenchmark(("fit/all" + size).c_str(), BM_Fit, n, ""));
    Timed(benchmark::RegisterBenchmark(("fit/name_s" + size).c_str(), BM_Fit, n, "s"));
    Timed(benchmark::RegisterBenchmark(("start/window" + size).c_str(), BM_StartWindow, n));
  }
  Timed(benchmark::RegisterBenchmark("start/bare_dialog", BM_StartBareDialog));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Environment::Get().EndApp();
  return 0;
}
