/*
 * Start-up runs in two steps. start_app builds the frontend state and the context and fills the
 * command table; start_after_window later launches the update task.
 */
#include "app/startup.h"

#include "app/auto_update.h"
#include "app/commands.h"
#include "app/hot_root.h"
#include "app/service_address.h"
#include "frontend/bundle_selection.h"

namespace tolvane {

std::unique_ptr<AppContext> start_app(const PlatformDirs& dirs, const BuiltinStore& builtin,
                                      TaskRunner& main) {
  auto hot_root = determine_hot_root(dirs);
  auto builtin_version = read_builtin_version(builtin);
  auto active = select_bundle(hot_root, builtin_version);
  auto frontend = std::make_shared<FrontendState>(std::move(builtin_version), std::move(hot_root), builtin,
                                                  std::move(active));
  auto app = std::make_unique<AppContext>(main, std::move(frontend));
  // Set before registration because register_desktop_info copies service_address into its handler;
  // assigning it afterwards would leave desktop_info reporting an empty address.
  app->service_address = determine_service_address(dirs);
  register_all_commands(*app);
  return app;
}

void start_after_window(AppContext& app) {
  if (auto_update_enabled()) launch_auto_update(app);
}

}  // namespace tolvane
