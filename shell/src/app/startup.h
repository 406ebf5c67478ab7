#pragma once
#include <memory>

#include "app/app_context.h"
#include "app/platform_dirs.h"
#include "core/task_runner.h"
#include "frontend/builtin_store.h"

namespace tolvane {

// The start-up step up to the window: determine the hot root, read the
// built-in version, select the bundle (logging the choice), create the one
// FrontendState and fill the command table.
std::unique_ptr<AppContext> start_app(const PlatformDirs& dirs, const BuiltinStore& builtin,
                                      TaskRunner& main);

// The start-up step after the main window exists: the automatic hot-update
// task, unless TOLVANE_DESKTOP_AUTO_UPDATE is "0".
void start_after_window(AppContext& app);

}  // namespace tolvane
