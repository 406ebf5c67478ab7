/*
 * Reads the automatic-update switch from the environment and starts the update task with the
 * download pool, the frontend state and the blocking pool.
 */
#include "app/auto_update.h"

#include <cstdlib>
#include <string_view>

#include "selfupdate/update_commands.h"

namespace tolvane {

bool auto_update_enabled() {
  const char* value = std::getenv("TOLVANE_DESKTOP_AUTO_UPDATE");
  return value == nullptr || std::string_view(value) != "0";
}

void launch_auto_update(AppContext& app) {
  start_auto_update(app.downloads, *app.frontend, app.blocking);
}

}  // namespace tolvane
