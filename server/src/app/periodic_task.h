#pragma once
// Work the service repeats on its own: run first after `first_in` (at once
// by default), then again every `every`, on a thread of its own, until the
// task is destroyed (which wakes and joins the thread, so a stop never waits
// out an interval).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tolvane::app {

class PeriodicTask {
 public:
  PeriodicTask(std::chrono::milliseconds every, std::function<void()> work,
               std::chrono::milliseconds first_in = std::chrono::milliseconds(0));
  ~PeriodicTask();
  PeriodicTask(const PeriodicTask&) = delete;
  PeriodicTask& operator=(const PeriodicTask&) = delete;

 private:
  void loop();

  std::chrono::milliseconds every_;
  std::chrono::milliseconds first_in_;
  std::function<void()> work_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tolvane::app
