#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane {

// Somewhere to run a piece of work later: the window's main loop, the worker
// pool of the asynchronous commands, or the blocking pool for file work.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  virtual void post(std::function<void()> task) = 0;
};

// Runs each task at once on the caller's thread. For tests.
class InlineRunner final : public TaskRunner {
 public:
  void post(std::function<void()> task) override { task(); }
};

// Threads draining one queue. It starts with `threads` and, while every
// thread is busy, adds one per new task up to `max_threads`: a task stuck in
// a backend that does not answer then does not hold up the tasks behind it.
// The destructor finishes the tasks already queued, then joins.
class ThreadPool final : public TaskRunner {
 public:
  explicit ThreadPool(std::size_t threads, std::size_t max_threads = 0);
  ~ThreadPool() override;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  void post(std::function<void()> task) override;

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::size_t idle_ = 0;
  std::size_t max_threads_;
  std::vector<std::thread> threads_;
};

}  // namespace tolvane
