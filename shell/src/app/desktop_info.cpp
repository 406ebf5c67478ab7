#include "app/desktop_info.h"

#include "core/product.h"

namespace tolvane {

OrderedJson desktop_info(const FrontendState& state, std::string_view service_address) {
  // One copy of the active bundle, so that active and current version agree
  // even when an update switches bundles at this moment.
  const auto active = state.active();
  OrderedJson info = OrderedJson::object();
  info["app_version"] = product::version;
  info["builtin_version"] = state.builtin_version();
  info["active_version"] = active ? OrderedJson(active->version) : OrderedJson(nullptr);
  info["current_version"] = active ? active->version : state.builtin_version();
  info["update_base"] = product::update_base();
  info["hot_root"] = state.hot_root().string();
  info["platform"] = product::platform();
  info["service_address"] = service_address;
  return info;
}

void register_desktop_info(AppContext& app) {
  app.commands.register_command(
      "desktop_info", CommandMode::Sync,
      [frontend = app.frontend, address = app.service_address](std::string_view) -> CommandResult {
        return to_reply(desktop_info(*frontend, address));
      });
}

}  // namespace tolvane
