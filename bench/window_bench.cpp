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
//   start_process/window_vs_bare
//                      the start as a user sees it: a whole new process,
//                      from its spawn to its first painted rows, wall time,
//                      the window and the bare dialog started in turn (this
//                      program started again as either); the medians of
//                      both and their ratio are its counters; the order
//                      an earlier start kept is there, as at every start
//                      after the first on the same files
//   start_process/first_window_vs_bare
//                      the same for the first start on the files, which
//                      works the order out (removed before each start)
// The start benchmarks also count the loader's progress texts ("(%d of %d)")
// that reached the count label.
//
// Run: window_bench [--airports=43710,1000000] [benchmark flags]
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSize>
#include <algorithm>
#include <cstdio>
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
#include "index/search_cache.h"
#include "sim/sim_choice.h"
#include "sim/sim_table.h"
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
    // The order a start keeps goes to a cache folder of the benchmark's
    // own, which the start children inherit.
    if (!getenv("WEXO_BENCH_CHILD")) setenv("XDG_CACHE_HOME", wexo::bench::TempFolder("window-bench-cache").c_str(), 1);
  }
  std::unique_ptr<QApplication> m_app;
};

// Makes the window read the prefix of `airports` airports.
void UsePrefix(size_t airports, wexo::bench::Identifiers idents = wexo::bench::Identifiers::kUnique) {
  Environment::Get();
  setenv("WINEPREFIX", wexo::bench::PrefixWithAirports(airports, idents).c_str(), 1);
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

// The window's control named `name` by its template.
template <class T>
T* Control(const CAirportSearchDlg& dlg, const char* name) {
  T* control = dlg.findChild<T*>(QLatin1String(name));
  if (!control) throw std::runtime_error(std::string("the window has no ") + name);
  return control;
}
XAirportListCtrl* ResultList(const CAirportSearchDlg& dlg) { return Control<XAirportListCtrl>(dlg, "m_resultList"); }
XAirportFactsRow* FactsRow(const CAirportSearchDlg& dlg) { return Control<XAirportFactsRow>(dlg, "m_factsRow"); }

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
  ResultList(*dlg)->viewport()->installEventFilter(&rowsPainted);
  QObject::connect(dlg.get(), &CAirportSearchDlg::loaderFinished, [&rowsPainted] { rowsPainted.armed = true; });
  if (!dlg->OnInitDialog()) throw std::runtime_error("no simulator in the prefix");
  dlg->show();
  while (!rowsPainted.painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  ResultList(*dlg)->viewport()->removeEventFilter(&rowsPainted);
  return dlg;
}

// A ready window whose airport facts have been read as well, so that their
// reading does not run beside the keystrokes measured.
std::unique_ptr<CAirportSearchDlg> SettledWindow() {
  auto dlg = ReadyWindow();
  QElapsedTimer waited;
  waited.start();
  while (!FactsRow(*dlg)->factsReady() && waited.elapsed() < 60000)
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
  wexo::bench::Identifiers idents = wexo::bench::Identifiers::kUnique;
};
const Keystroke kKeystrokes[] = {
    {"name_s", 0, "", Qt::Key_S, "s"},
    {"name_san", 0, "sa", Qt::Key_N, "n"},
    // The dearest keystroke: back to an empty field, every airport listed.
    {"backspace_to_all", 0, "s", Qt::Key_Backspace, ""},
    {"id_K", 1, "", Qt::Key_K, "K"},
    // Back to an empty ID field, every airport listed by identifier (a
    // search from the ID field orders by it), ten airports having none.
    {"id_backspace_to_all_missing", 1, "K", Qt::Key_Backspace, "", wexo::bench::Identifiers::kMissing},
    // Names found by folding: "zur" finds Zürich among the Zurich names; an
    // "e" reaches every name with an accented E as well.
    {"name_zur", 0, "zu", Qt::Key_R, "r"},
    {"name_e", 0, "", Qt::Key_E, "e"},
    // A second identifier of a list.
    {"id_list", 1, "KSEA ", Qt::Key_K, "K"},
    // The facts row: a centre found, every airport listed nearest first.
    {"near_KSEA", 2, "KSE", Qt::Key_A, "A"},
};

// `windowSize` empty: the window at its template's size; else made that large
// first, as a user with a big screen has it (more rows shown and painted).
// `map`: with the map pane shown beside the list, which follows each search.
void BM_Keystroke(benchmark::State& state, size_t airports, Keystroke k, QSize windowSize, bool map) {
  UsePrefix(airports, k.idents);
  Environment::Get().EnsureApp();
  auto dlg = SettledWindow();
  if (!windowSize.isEmpty()) {
    dlg->resize(windowSize);
    QApplication::processEvents();
  }
  if (map) {
    auto* button = dlg->findChild<QPushButton*>(QStringLiteral("m_mapButton"));
    if (!button) throw std::runtime_error("the window has no map button");
    button->setChecked(true);
    QApplication::processEvents();
  }
  XFlatEdit* field = k.field == 2   ? FactsRow(*dlg)->nearEdit()
                     : k.field == 1 ? Control<XFlatEdit>(*dlg, "m_idEdit")
                                    : Control<XFlatEdit>(*dlg, "m_nameEdit");
  for (auto _ : state) {
    state.PauseTiming();
    field->setText(QString::fromLatin1(k.before));
    QApplication::processEvents();
    state.ResumeTiming();
    Type(field, k.key, QString::fromLatin1(k.keyText));
  }
  state.counters["rows"] = ResultList(*dlg)->rowCountShown();
}

// The column fitting alone, on the rows a name field's text lists.
void BM_Fit(benchmark::State& state, size_t airports, const char* name) {
  UsePrefix(airports);
  Environment::Get().EnsureApp();
  auto dlg = SettledWindow();
  Control<XFlatEdit>(*dlg, "m_nameEdit")->setText(QString::fromLatin1(name));
  QApplication::processEvents();
  XAirportListCtrl* list = ResultList(*dlg);
  for (auto _ : state) list->AutoSizeColumns(false);
  state.counters["rows"] = list->rowCountShown();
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

int64_t MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A start in a process of its own (this program with --start-child=window
// or =bare): shows the window or the bare dialog, prints the monotonic
// clock at its first painted rows and ends.
int RunStartChild(const char* what) {
  setenv("WEXO_BENCH_CHILD", "1", 1);
  auto app = Environment::NewApplication();
  Environment::Get();
  if (!std::strcmp(what, "window")) {
    auto dlg = ReadyWindow();
    std::printf("%lld\n", static_cast<long long>(MonotonicNanoseconds()));
  } else {
    QDialog dlg;
    Ui::CAirportSearchDlg ui;
    ui.setupUi(&dlg);
    wexo::ui::ApplyDialogUnits(&dlg);
    PaintWatch painted;
    painted.armed = true;
    dlg.installEventFilter(&painted);
    dlg.show();
    while (!painted.painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    std::printf("%lld\n", static_cast<long long>(MonotonicNanoseconds()));
  }
  std::fflush(stdout);
  std::_Exit(0);  // the end of the process is no part of its start
}

// Spawns this program as a start child; milliseconds from the spawn to the
// child's first painted rows, or a negative number when it failed.
double TimeStartChild(const char* what) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string flag = std::string("--start-child=") + what;
  char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(flag.c_str()), nullptr};
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int64_t start = MonotonicNanoseconds();
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[64];
  for (ssize_t got; spawned == 0 && (got = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(got));
  close(out[0]);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  if (spawned != 0 || text.empty()) return -1;
  return double(std::stoll(text) - start) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The window's start and the bare dialog's, in turn, each in a new process;
// the iteration's time is the window's.
// Where the window's start keeps the order of the start simulator of the
// prefix in use; empty when it finds none.
std::string StartOrderPath(wexo::WinePrefix* prefix, std::string* folder) {
  *prefix = wexo::WinePrefix(getenv("WINEPREFIX"));
  wexo::SimInstall sims[wexo::kSimCount] = {};
  const wexo::StartDecision start = wexo::DetectStartSim(sims, *prefix, wexo::ReadDefaultSim());
  const std::string* found = start.row < 0 ? nullptr : wexo::SimPath(sims, start.row);
  if (!found) return {};
  *folder = *found;
  return wexo::OrderCachePath(wexo::SearchCachePath(*prefix, *folder));
}

// What an earlier start on the same files leaves: the order it worked out,
// kept for the next. False when it cannot be kept.
bool KeepOrderAsAStartWould(const std::string& path, const wexo::WinePrefix& prefix, const std::string& folder) {
  for (int tries = 0; tries < 3; ++tries) {
    wexo::FacilityIndex index;
    if (!wexo::OpenIndexPair(prefix, folder, index)) return false;
    if (wexo::WriteOrderCache(path, prefix, folder, index)) return true;
    sleep(2);  // a pair written within 2 seconds gets no order kept yet
  }
  return false;
}

// `first`: the first start on these files, which works the order out;
// else every later one, which takes the order the first kept.
void BM_StartProcess(benchmark::State& state, size_t airports, bool first) {
  UsePrefix(airports);
  wexo::WinePrefix prefix;
  std::string folder;
  const std::string orderPath = StartOrderPath(&prefix, &folder);
  if (orderPath.empty() || (!first && !KeepOrderAsAStartWould(orderPath, prefix, folder))) {
    state.SkipWithError("no order kept for the start simulator");
    return;
  }
  std::vector<double> window, bare;
  for (auto _ : state) {
    if (first) std::filesystem::remove(orderPath);
    const double w = TimeStartChild("window");
    const double b = TimeStartChild("bare");
    if (w < 0 || b < 0) {
      state.SkipWithError("a start child failed");
      return;
    }
    window.push_back(w);
    bare.push_back(b);
    state.SetIterationTime(w / 1000);
  }
  state.counters["window_ms"] = Median(window);
  state.counters["bare_ms"] = Median(bare);
  state.counters["ratio"] = Median(window) / Median(bare);
}

}  // namespace

// Milliseconds of the clock on the wall; the CPU column counts every thread
// of the process (the loader's too), which stays readable on a busy machine.
benchmark::internal::Benchmark* Timed(benchmark::internal::Benchmark* b) {
  return b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

int main(int argc, char** argv) {
  if (argc == 2 && !std::strncmp(argv[1], "--start-child=", 14)) return RunStartChild(argv[1] + 14);
  const std::vector<size_t> sizes = wexo::bench::TakeAirportCounts(&argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (size_t n : sizes) {
    const std::string size = "/" + std::to_string(n);
    for (const Keystroke& k : kKeystrokes) {
      Timed(benchmark::RegisterBenchmark((std::string("keystroke/") + k.label + size).c_str(), BM_Keystroke, n, k,
                                         QSize(), false));
      Timed(benchmark::RegisterBenchmark((std::string("keystroke_1600x1000/") + k.label + size).c_str(), BM_Keystroke,
                                         n, k, QSize(1600, 1000), false));
      Timed(benchmark::RegisterBenchmark((std::string("keystroke_map/") + k.label + size).c_str(), BM_Keystroke, n, k,
                                         QSize(), true));
    }
    Timed(benchmark::RegisterBenchmark(("fit/all" + size).c_str(), BM_Fit, n, ""));
    Timed(benchmark::RegisterBenchmark(("fit/name_s" + size).c_str(), BM_Fit, n, "s"));
    Timed(benchmark::RegisterBenchmark(("start/window" + size).c_str(), BM_StartWindow, n));
    for (const bool first : {false, true})
      benchmark::RegisterBenchmark(
          ((first ? "start_process/first_window_vs_bare" : "start_process/window_vs_bare") + size).c_str(),
          BM_StartProcess, n, first)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(10);
  }
  Timed(benchmark::RegisterBenchmark("start/bare_dialog", BM_StartBareDialog));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Environment::Get().EndApp();
  return 0;
}
