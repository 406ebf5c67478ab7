#pragma once
#include "core/command_registry.h"
#include "core/task_runner.h"
#include "hotupdate/engine.h"

namespace tolvane {

// check_frontend_update and apply_frontend_update (worker pool; the
// installation itself runs on the context's blocking pool) and
// rollback_frontend (main thread). The commands keep a copy of `context`;
// the state and the pool it refers to must outlive the registry.
void register_hotupdate_commands(CommandRegistry& registry, const HotUpdateContext& context);

// Posts the start-up task to `workers` and returns at once. The state and
// the pool `context` refers to must outlive `workers`.
void start_auto_update(TaskRunner& workers, const HotUpdateContext& context);

}  // namespace tolvane
