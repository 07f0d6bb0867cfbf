#pragma once
// Loads a simulator's files for the main window: opens the index pair,
// reads the scenery library, fills the four filter lists under "any" and
// lists every airport. At start it runs on a thread of its own and touches
// no widget: each step's result goes to the window thread through a locked
// queue and is handed to the window's handlers there, in the order the
// steps were made. A change of simulator runs the same steps on the window
// thread, handing each result over at once.
#include <QObject>
#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/PostedWork.h"
#include "index/airport_search.h"
#include "index/facility_index.h"
#include "platform/host_path.h"
#include "sim/scenery_catalogue.h"
#include "sim/sim_table.h"

class IndexOpenAhead;

class SimulatorLoader : public QObject {
  Q_OBJECT
 public:
  // What the load hands the window; each runs on the window thread.
  struct Handlers {
    // The search controls are to be disabled.
    std::function<void()> disableSearch;
    // The pair is open, or failed to open (the index then stays closed):
    // the window holds it from now on. The paths are empty without a folder.
    std::function<void(std::shared_ptr<wexo::FacilityIndex>, const std::string& indexPath,
                       const std::string& strIndexPath)>
        indexOpened;
    // A failure to show in a modal box; the loader waits until it returns.
    std::function<void(const std::string& message)> showErrorBox;
    // A text for the count label (a failure the load goes on after).
    std::function<void(const QString&)> countText;
    // The scenery catalogue, read or not (then empty).
    std::function<void(std::shared_ptr<const wexo::SceneryCatalogue>)> catalogueRead;
    // What is being loaded, for the loading label.
    std::function<void(const QString&)> progressText;
    // One filter list's items (none when the pair is not open).
    std::function<void(wexo::FilterLevel, std::shared_ptr<const wexo::FacilityIndex>,
                       std::optional<wexo::FilterListContents>)>
        filterList;
    // Every airport: the load is over.
    std::function<void(std::shared_ptr<const wexo::FacilityIndex>, wexo::AirportSearchResult)> finished;
    // The load ended early, with the count label's text: memory ran out,
    // or a change of simulator met a file it could not read.
    std::function<void(const std::string& countText)> failed;
  };

  SimulatorLoader(QObject* parent, Handlers handlers);
  ~SimulatorLoader() override;

  // Starts loading row `simIndex` of `sims`, found in `prefix` (the loader
  // reads its own copies), on the loader thread. A file that cannot be read
  // is told in the count label and the load goes on, so the window always
  // ends ready with whatever could be read.
  // With `ahead`, the pair it opened is taken when it is this row's.
  void Start(const wexo::WinePrefix& prefix, const wexo::SimInstall* sims, int simIndex,
             std::shared_ptr<IndexOpenAhead> ahead = nullptr);
  // The same steps for a change of simulator, on the window thread, up to
  // the filter lists: the window lists the rows itself, with what its
  // fields hold. The load stops at the first file that cannot be read
  // (`failed`), leaving the search controls disabled. True when every step
  // was made.
  bool LoadHere(const wexo::WinePrefix& prefix, const wexo::SimInstall* sims, int simIndex);
  // Asks the loader to stop and waits for the step it is in to end; what it
  // posted and the window has not run yet is dropped.
  void Stop();
  bool started() const { return m_thread.joinable(); }

 private:
  using SimArray = std::array<wexo::SimInstall, wexo::kSimCount>;
  // At start the load goes on after a file it cannot read; on a change of
  // simulator it stops there.
  enum class Mode { kStart, kChange };
  void ThreadProc(wexo::WinePrefix prefix, SimArray sims, int simIndex, std::shared_ptr<IndexOpenAhead> ahead);
  bool Run(const wexo::WinePrefix& prefix, const SimArray& sims, int simIndex, Mode mode,
           IndexOpenAhead* ahead = nullptr);
  bool Closing();
  // Keeps the order of `index`, opened from `folder`, for the next open
  // (WriteOrderCache), unless it was a kept one.
  void KeepOrder(const wexo::WinePrefix& prefix, const std::string* folder, const wexo::FacilityIndex& index);
  // Hands `f` to the window thread, which runs it in posting order.
  void Post(std::function<void()> f);
  void RunPosted();
  // Shows `message` in a box on the window thread and waits until the user
  // has closed it, or the window asks the loader to stop.
  void ShowErrorBoxAndWait(const std::string& message);

  Handlers m_handlers;
  std::thread m_thread;
  std::mutex m_boxMutex;
  std::condition_variable m_boxClosed;
  bool m_boxOpen = false;
  bool m_closing = false;
  bool m_stopped = false;  // window thread only
  bool m_here = false;     // LoadHere is running: steps are handed over at once
  PostedWork m_posted;
};

// What opening a simulator's index pair gave: the paths used (empty when
// the row has no folder), and on failure the code and the user's message.
struct IndexOpening {
  bool opened = false;
  uint32_t code = 0;
  std::string indexPath;
  std::string strIndexPath;
  std::string message;
};

// Opens the index pair of row `simIndex` into `index`, in place of the pair
// it held.
IndexOpening OpenIndexFiles(const wexo::WinePrefix& prefix, const wexo::SimInstall* sims, int simIndex,
                            wexo::FacilityIndex& index);
