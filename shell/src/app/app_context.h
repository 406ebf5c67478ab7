#pragma once
#include <functional>
#include <memory>
#include <string>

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

  // Delivers `payload` to the page's listeners of `event`
  // (window.__tolvane__.listen). Callable from any thread; the page gets it
  // on the main thread, and events before the window exists are dropped.
  void emit_to_page(std::string event, const OrderedJson& payload);

  // Where page events go: the host's window. `sink` gets the event name and
  // the payload's JSON text; set and called on the main thread only.
  using PageSink = std::function<void(const std::string& event, const std::string& payload_json)>;
  void set_page_sink(PageSink sink) { page_sink_ = std::move(sink); }

  // The window's thread: command answers and scheme responses finish here.
  TaskRunner& main;
  // Shared with the resource threads, which may still be reading when the
  // window goes away.
  const std::shared_ptr<FrontendState> frontend;
  CommandRegistry commands;
  // The store service the page talks to, fixed at start.
  std::string service_address;
  // Unpacks archives.
  ThreadPool blocking;
  // Downloads: the automatic hot-update task and the download commands.
  ThreadPool downloads;
  // The other asynchronous commands.
  ThreadPool workers;
  // The printer's commands, one at a time.
  ThreadPool printer;

 private:
  PageSink page_sink_;
};

}  // namespace tolvane
