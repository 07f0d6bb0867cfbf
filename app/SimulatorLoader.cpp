#include "app/SimulatorLoader.h"

#include <algorithm>

#include "app/IndexOpenAhead.h"
#include "controls/windows1252_text.h"
#include "index/search_cache.h"
#include "platform/last_error.h"
#include "platform/windows1252.h"
#include "sim/scenery_library.h"
#include "sim/sim_choice.h"

using wexo::FilterLevel;
using wexo::ui::FromWindows1252;

IndexOpening OpenIndexFiles(const wexo::WinePrefix& prefix, const wexo::SimInstall* sims, int simIndex,
                            wexo::FacilityIndex& index) {
  IndexOpening result;
  std::optional<wexo::Failure> failure;
  if (const std::string* folder = wexo::SimPath(sims, simIndex)) {
    result.indexPath = wexo::IndexFilePath(*folder);
    result.strIndexPath = wexo::StrIndexPath(*folder);
    if ((failure = wexo::SimFolderProblem(*folder))) {
      result.message = wexo::SimFolderMessage(*failure, wexo::MessageForm::kErrorBox);
    } else if (const wexo::Result<void> opened = wexo::OpenIndexPair(
                   prefix, *folder, index,
                   wexo::KeptOrderAt(wexo::OrderCachePath(wexo::SearchCachePath(prefix, *folder)), prefix, *folder));
               !opened) {
      // The message names the file as the host names it too, and why it
      // failed: the Windows path alone does not say where to look.
      failure = opened.failure();
      result.message = wexo::IndexOpenMessage(*failure, wexo::MessageForm::kErrorBox);
    }
  } else {
    failure = wexo::Failure{ERROR_INVALID_PARAMETER, "INDEX_FILE", 0, {}, {}};
    result.message = wexo::IndexOpenMessage(*failure, wexo::MessageForm::kErrorBox);
  }
  result.opened = !failure;
  result.code = failure ? failure->code : 0;
  return result;
}

SimulatorLoader::SimulatorLoader(QObject* parent, Handlers handlers)
    : QObject(parent), m_handlers(std::move(handlers)) {}

SimulatorLoader::~SimulatorLoader() { Stop(); }

void SimulatorLoader::Start(const wexo::WinePrefix& prefix, const wexo::SimInstall* sims, int simIndex,
                            std::shared_ptr<IndexOpenAhead> ahead) {
  SimArray copy;
  std::copy(sims, sims + wexo::kSimCount, copy.begin());
  m_thread = std::thread(&SimulatorLoader::ThreadProc, this, prefix, std::move(copy), simIndex, std::move(ahead));
}

bool SimulatorLoader::LoadHere(const wexo::WinePrefix& prefix, const wexo::SimInstall* sims, int simIndex) {
  SimArray copy;
  std::copy(sims, sims + wexo::kSimCount, copy.begin());
  m_here = true;
  const bool loaded = Run(prefix, copy, simIndex, Mode::kChange);
  m_here = false;
  return loaded;
}

void SimulatorLoader::Stop() {
  if (!m_thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_boxMutex);
    m_closing = true;
  }
  m_boxClosed.notify_all();
  // The loader looks for the request between its steps.
  m_thread.join();
  m_stopped = true;
}

bool SimulatorLoader::Closing() {
  std::lock_guard<std::mutex> lock(m_boxMutex);
  return m_closing;
}

void SimulatorLoader::Post(std::function<void()> f) {
  if (m_here) {
    f();
    return;
  }
  m_posted.Add(std::move(f));
  QMetaObject::invokeMethod(this, &SimulatorLoader::RunPosted, Qt::QueuedConnection);
}

void SimulatorLoader::RunPosted() {
  for (std::function<void()>& step : m_posted.TakeAll()) {
    // What a stopped loader posted before it stopped is dropped: the window
    // is closing.
    if (m_stopped) return;
    step();
  }
}

void SimulatorLoader::ShowErrorBoxAndWait(const std::string& message) {
  if (m_here) {
    m_handlers.showErrorBox(message);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_boxMutex);
    m_boxOpen = true;
  }
  Post([this, message] {
    m_handlers.showErrorBox(message);
    {
      std::lock_guard<std::mutex> lock(m_boxMutex);
      m_boxOpen = false;
    }
    m_boxClosed.notify_all();
  });
  // The loader waits until the user has closed the box, as it would for a
  // box of its own.
  std::unique_lock<std::mutex> lock(m_boxMutex);
  m_boxClosed.wait(lock, [this] { return !m_boxOpen || m_closing; });
}

void SimulatorLoader::ThreadProc(wexo::WinePrefix prefix, SimArray sims, int simIndex,
                                 std::shared_ptr<IndexOpenAhead> ahead) {
  // Nothing thrown may end the program from this thread: memory running out
  // on a huge file ends the load with a message, and the window stays usable.
  try {
    Run(prefix, sims, simIndex, Mode::kStart, ahead.get());
  } catch (const std::exception&) {
    const std::string text = wexo::ErrorLine(ERROR_NOT_ENOUGH_MEMORY, "Cannot load the simulator's files.");
    Post([this, text] { m_handlers.failed(text); });
  }
}

bool SimulatorLoader::Run(const wexo::WinePrefix& prefix, const SimArray& sims, int simIndex, Mode mode,
                          IndexOpenAhead* ahead) {
  // A file that cannot be read: told in the count label, where the start
  // goes on and a change of simulator stops.
  auto unreadable = [this, mode](const std::string& text) {
    if (mode == Mode::kChange) {
      Post([this, text] { m_handlers.failed(text); });
      return false;
    }
    const QString shown = FromWindows1252(text);
    Post([this, shown] { m_handlers.countText(shown); });
    return true;
  };
  Post([this] { m_handlers.disableSearch(); });

  IndexOpening opening;
  const std::string* folder = wexo::SimPath(sims.data(), simIndex);
  std::shared_ptr<wexo::FacilityIndex> index = ahead && folder ? ahead->Take(prefix, *folder, &opening) : nullptr;
  if (!index) {
    index = std::make_shared<wexo::FacilityIndex>();
    opening = OpenIndexFiles(prefix, sims.data(), simIndex, *index);
  }
  Post([this, index, opening] { m_handlers.indexOpened(index, opening.indexPath, opening.strIndexPath); });
  if (!opening.opened) {
    wexo::SetLastError(opening.code);
    ShowErrorBoxAndWait(opening.message);
    if (Closing()) return false;
    if (!unreadable(wexo::ErrorLine(opening.code, "Cannot open index files."))) return false;
  }

  auto catalogue = std::make_shared<wexo::SceneryCatalogue>();
  const int loaded = wexo::LoadSceneryLibrary(prefix, sims.data(), simIndex, *catalogue);
  Post([this, catalogue] { m_handlers.catalogueRead(catalogue); });
  if (!loaded && !unreadable(wexo::ErrorLine(wexo::LastError(), "Cannot find afd files."))) return false;
  Post([this] { m_handlers.disableSearch(); });

  // At start every list is on its summary item, and after a change every
  // list was emptied with the index it showed: each is filled under "any".
  const wexo::FilterSelection any;
  for (int level = 0; level < 4; ++level) {
    if (Closing()) return false;
    const QString progress = QString::fromLatin1(wexo::FilterProgressText(FilterLevel(level)));
    Post([this, progress] { m_handlers.progressText(progress); });
    std::optional<wexo::FilterListContents> contents = wexo::FillFilterList(*index, FilterLevel(level), any);
    Post([this, index, level, contents] { m_handlers.filterList(FilterLevel(level), index, contents); });
  }
  if (Closing()) return false;
  // A change runs on the window thread, which lists the rows next: the
  // order is kept by the loads of the start alone, on the loader's thread.
  if (mode == Mode::kChange) return true;
  Post([this] { m_handlers.progressText(QStringLiteral("Loading airports")); });
  // Every airport is listed: the ordered search answers that without a walk
  // over the table, in less time than one progress interval, so the count
  // label shows only the first text a walk would show, "(0 of N)", then the
  // count.
  if (const int32_t count = index->isOpen() ? wexo::AirportCount(index->strIndex.get()) : -1; count > 0) {
    const QString first = QString::fromStdString(wexo::SearchProgressText(0, count));
    Post([this, first] { m_handlers.countText(first); });
  }
  wexo::AirportSearchResult result = wexo::SearchAirports(*index, wexo::AirportQuery{});
  Post([this, index, result] { m_handlers.finished(index, result); });
  KeepOrder(prefix, folder, *index);
  return true;
}

void SimulatorLoader::KeepOrder(const wexo::WinePrefix& prefix, const std::string* folder,
                                const wexo::FacilityIndex& index) {
  // Once the rows are out: the next start on these very files takes the
  // order instead of sorting every airport again.
  if (folder && index.isOpen() && !index.orderWasKept() && !Closing())
    wexo::WriteOrderCache(wexo::OrderCachePath(wexo::SearchCachePath(prefix, *folder)), prefix, *folder, index);
}
