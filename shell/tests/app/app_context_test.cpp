/*
 * Checks that AppContext passes page events to the sink only through the main runner, and that
 * events emitted before a sink is set are dropped.
 */
#include "app/app_context.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tolvane {
namespace {

// Stands in for the window's loop: tasks wait until the test runs them.
class CollectingRunner final : public TaskRunner {
 public:
  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // Swaps the queue out under the lock and runs the tasks unlocked, so a task may post more work
  // without deadlocking. That work waits for the next call.
  void run_all() {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> tasks_;
};

TEST(AppContext, PageEventsReachTheSinkOnTheMainThreadOnly) {
  static const BuiltinStore empty{std::span<const StoredEntry>{}};
  CollectingRunner main;
  AppContext app(main, std::make_shared<FrontendState>("0", "/h", empty, std::nullopt));

  app.emit_to_page("before-window", OrderedJson::object());
  // The event is not kept for a later sink: the final expectation holds only the one event sent
  // after set_page_sink.
  main.run_all();  // no sink yet: dropped

  std::vector<std::pair<std::string, std::string>> delivered;
  std::thread::id sink_thread;
  app.set_page_sink([&](const std::string& event, const std::string& payload) {
    delivered.emplace_back(event, payload);
    sink_thread = std::this_thread::get_id();
  });
  std::thread([&app] {
    // Emitted from another thread, the payload must arrive as compact JSON with its member order
    // kept.
    app.emit_to_page("updater-progress", OrderedJson{{"event", "Progress"}, {"data", {{"chunkLength", 3}}}});
  }).join();
  EXPECT_TRUE(delivered.empty()) << "delivered outside the main runner";

  main.run_all();
  const std::vector<std::pair<std::string, std::string>> expected{
      {"updater-progress", R"({"event":"Progress","data":{"chunkLength":3}})"}};
  EXPECT_EQ(delivered, expected);
  EXPECT_EQ(sink_thread, std::this_thread::get_id());
}

}  // namespace
}  // namespace tolvane
