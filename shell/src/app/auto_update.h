#pragma once
#include "app/app_context.h"

namespace tolvane {

// TOLVANE_DESKTOP_AUTO_UPDATE, read once at start-up: only exactly "0"
// switches the automatic hot-update check off.
bool auto_update_enabled();

// Starts the automatic hot-update task on `app.downloads` without waiting for
// it. The one call site is start_after_window().
void launch_auto_update(AppContext& app);

}  // namespace tolvane
