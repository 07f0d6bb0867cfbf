#pragma once
// The start simulator's index pair, opened on a thread of its own while the
// window is still being built: the open is most of the wait for the first
// rows, and building the window's controls takes about as long. The loader
// takes the open pair when it is the one it would open, and opens it itself
// otherwise, so every message and every step of the load stays its own.
#include <future>
#include <memory>
#include <string>

#include "app/SimulatorLoader.h"
#include "index/facility_index.h"
#include "platform/host_path.h"

class IndexOpenAhead {
 public:
  // Starts finding the simulator the window starts on in `prefix` (as the
  // window finds it) and opening its pair.
  explicit IndexOpenAhead(const wexo::WinePrefix& prefix);
  // Waits for the open to end: it only reads.
  ~IndexOpenAhead();
  IndexOpenAhead(const IndexOpenAhead&) = delete;
  IndexOpenAhead& operator=(const IndexOpenAhead&) = delete;

  // The pair of the simulator in `folder` of `prefix`, waiting for its open
  // to end, when that is the pair opened ahead and it opened; null for
  // another simulator or prefix, a failure, or a second call.
  std::shared_ptr<wexo::FacilityIndex> Take(const wexo::WinePrefix& prefix, const std::string& folder,
                                            IndexOpening* opening);

 private:
  struct Opened {
    std::string folder;  // empty when no simulator was found
    std::shared_ptr<wexo::FacilityIndex> index;
    IndexOpening opening;
  };
  wexo::WinePrefix m_prefix;
  std::future<Opened> m_opened;
};
