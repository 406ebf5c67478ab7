#pragma once
#include "core/command_registry.h"
#include "core/task_runner.h"
#include "frontend/frontend_state.h"
#include "selfupdate/commands.h"

namespace tolvane {

// Every update command of the shell with the build's settings: the UI bundle
// commands (check_frontend_update, apply_frontend_update, rollback_frontend;
// bundles must carry the build key's signature) and the executable's
// (updater_check, updater_download_and_install, restart_app). `state` and
// `blocking` must outlive the registry. `progress` receives the download
// events of updater_download_and_install on a worker thread (may be empty).
void register_update_commands(CommandRegistry& registry, FrontendState& state, TaskRunner& blocking,
                              SelfUpdateProgressSink progress);

// The start-up hot-update task on `workers`, with the build's settings.
void start_auto_update(TaskRunner& workers, FrontendState& state, TaskRunner& blocking);

}  // namespace tolvane
