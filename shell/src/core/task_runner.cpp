/*
 * The constructor starts the workers and post may add more. Each worker counts itself idle while
 * it waits on the shared queue. The destructor sets stopping_, and workers return only once the
 * queue is empty.
 */
#include "core/task_runner.h"

namespace tolvane {

ThreadPool::ThreadPool(std::size_t threads, std::size_t max_threads) {
  if (threads == 0) threads = 1;
  max_threads_ = max_threads < threads ? threads : max_threads;
  std::lock_guard lock(mutex_);
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void ThreadPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // The pool grows only when queued tasks outnumber idle workers, up to max_threads_. For
    // example, 2 idle workers and 3 queued tasks add one thread.
    if (idle_ < queue_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { work(); });
  }
  wake_.notify_one();
}

void ThreadPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace tolvane
