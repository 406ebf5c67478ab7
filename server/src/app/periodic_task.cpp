/*
 * The constructor starts a thread running loop, which waits on the condition variable. The
 * destructor sets stopping_ under the mutex and notifies, so any wait ends at once. Work runs with
 * the mutex released.
 */
#include "app/periodic_task.h"

namespace tolvane::app {

// thread_ is declared last, so the thread starts only after every member it reads is initialised.
PeriodicTask::PeriodicTask(std::chrono::milliseconds every, std::function<void()> work,
                           std::chrono::milliseconds first_in)
    : every_(every), first_in_(first_in), work_(std::move(work)), thread_([this] { loop(); }) {}

PeriodicTask::~PeriodicTask() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void PeriodicTask::loop() {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, first_in_, [this] { return stopping_; });
  while (!stopping_) {
    // The lock is released during work, so the destructor can set stopping_ meanwhile. A stop
    // during work takes effect once it returns.
    lock.unlock();
    work_();
    lock.lock();
    wake_.wait_for(lock, every_, [this] { return stopping_; });
  }
}

}  // namespace tolvane::app
