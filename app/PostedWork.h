#pragma once
// Work a reading thread hands to the window thread, run there in the order
// it was handed over. The work itself goes through this queue, whose
// standard mutex orders the handoff where every thread checker sees it
// (Qt's own queue orders it with locks a checker cannot see); the window
// thread is only woken through Qt.
#include <deque>
#include <functional>
#include <mutex>

class PostedWork {
 public:
  void Add(std::function<void()> step) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_steps.push_back(std::move(step));
  }
  // Everything handed over so far, in order, leaving the queue empty.
  std::deque<std::function<void()>> TakeAll() {
    std::deque<std::function<void()>> steps;
    std::lock_guard<std::mutex> lock(m_mutex);
    steps.swap(m_steps);
    return steps;
  }

 private:
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_steps;
};
