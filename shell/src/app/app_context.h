#pragma once
#include <memory>

#include "core/command_registry.h"
#include "core/task_runner.h"
#include "frontend/frontend_state.h"

namespace tolvane {

// Everything the process shares between the window, the resource handler
// and the commands. Created once by the start-up step, lives until exit.
// Member order is destruction order in reverse: the pools finish their
// queued tasks while the registry they answer through still exists, and the
// blocking pool outlives the workers that wait on it.
struct AppContext {
  AppContext(TaskRunner& main, std::shared_ptr<FrontendState> frontend);
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // The window's thread: command answers and scheme responses finish here.
  TaskRunner& main;
  // Shared with the resource threads, which may still be reading when the
  // window goes away.
  const std::shared_ptr<FrontendState> frontend;
  CommandRegistry commands;
  // Unpacks archives.
  ThreadPool blocking;
  // Asynchronous commands and the automatic hot-update task.
  ThreadPool workers;
};

}  // namespace tolvane
