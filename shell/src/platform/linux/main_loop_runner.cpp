#include "platform/linux/main_loop_runner.h"

#include <glib.h>

#include <memory>

namespace tolvane::linux_host {

namespace {

using Task = std::function<void()>;

gboolean run_task(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void free_task(gpointer data) {
  std::unique_ptr<Task> owned(static_cast<Task*>(data));
}

}  // namespace

void MainLoopRunner::post(std::function<void()> task) {
  // The main loop owns the task from here and frees it through free_task,
  // also when the loop ends before running it.
  auto owned = std::make_unique<Task>(std::move(task));
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, owned.release(), free_task);
}

}  // namespace tolvane::linux_host
