/*
 * Keeps pending tasks in a multimap ordered by due time. schedule adds a task, starts the thread
 * on first use and wakes it. run sleeps until the earliest task is due.
 */
#include "core/deadline_timer.h"

namespace tolvane {

DeadlineTimer::~DeadlineTimer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DeadlineTimer::schedule(Clock::duration delay, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    due_.emplace(Clock::now() + delay, std::move(task));
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_all();
}

void DeadlineTimer::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (due_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const auto first = due_.begin();
    if (Clock::now() < first->first) {
      wake_.wait_until(lock, first->first);
      continue;
    }
    auto task = std::move(first->second);
    due_.erase(first);
    // The lock is released while the task runs, so schedule, even when called from inside the
    // task, does not block on the mutex.
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace tolvane
