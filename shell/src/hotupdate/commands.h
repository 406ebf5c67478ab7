#pragma once
#include "core/command_registry.h"
#include "core/task_runner.h"
#include "hotupdate/engine.h"

namespace tolvane {

// check_frontend_update and apply_frontend_update (worker pool; the
// installation itself runs on the context's blocking pool) and
// rollback_frontend (main thread). `context` must outlive the registry.
void register_hotupdate_commands(CommandRegistry& registry, HotUpdateContext& context);

// Posts the start-up task to `workers` and returns at once.
void start_auto_update(TaskRunner& workers, HotUpdateContext& context);

}  // namespace tolvane
