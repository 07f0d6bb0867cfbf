/*
 * The constructor starts an async task that finds the start simulator and opens its pair into a
 * new index. Take consumes that task once. It hands over the index and opening only when the
 * prefix and folder match and the open succeeded. The destructor waits so the task ends before the
 * object's members go.
 */
#include "app/IndexOpenAhead.h"

#include "sim/sim_choice.h"
#include "sim/sim_table.h"

IndexOpenAhead::IndexOpenAhead(const wexo::WinePrefix& prefix) : m_prefix(prefix) {
  m_opened = std::async(std::launch::async, [prefix] {
    Opened result;
    wexo::SimInstall sims[wexo::kSimCount] = {};
    const wexo::StartDecision start = wexo::DetectStartSim(sims, prefix, wexo::ReadDefaultSim());
    const std::string* folder = start.row < 0 ? nullptr : wexo::SimPath(sims, start.row);
    if (!folder) return result;
    result.folder = *folder;
    result.index = std::make_shared<wexo::FacilityIndex>();
    result.opening = OpenIndexFiles(prefix, sims, start.row, *result.index);
    return result;
  });
}

IndexOpenAhead::~IndexOpenAhead() {
  if (m_opened.valid()) m_opened.wait();
}

std::shared_ptr<wexo::FacilityIndex> IndexOpenAhead::Take(const wexo::WinePrefix& prefix, const std::string& folder,
                                                          IndexOpening* opening) {
  if (!m_opened.valid() || prefix != m_prefix) return nullptr;
  // get() leaves the future invalid, so any later call fails the valid() check and returns null.
  Opened opened = m_opened.get();
  // A mismatch or failed open is dropped; the loader then opens the pair itself and reports its
  // own messages.
  if (opened.folder.empty() || opened.folder != folder || !opened.opening.opened) return nullptr;
  *opening = std::move(opened.opening);
  return std::move(opened.index);
}
