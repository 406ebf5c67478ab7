#pragma once
#include "core/task_runner.h"

namespace tolvane::linux_host {

// Runs tasks on the GTK main loop's thread, in the order posted. Safe to
// post from any thread; a task posted on the main thread runs on a later
// iteration, never inside post().
class MainLoopRunner final : public TaskRunner {
 public:
  void post(std::function<void()> task) override;
};

}  // namespace tolvane::linux_host
