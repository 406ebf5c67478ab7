#pragma once
#include "app/app_context.h"
#include "core/command_registry.h"
#include "frontend/frontend_state.h"

namespace tolvane {

// The versions and addresses the update dialog shows and the page's store
// service. Members in this order: app_version, builtin_version,
// active_version (text or null), current_version, update_base (read now),
// hot_root, platform, service_address.
OrderedJson desktop_info(const FrontendState& state, std::string_view service_address);

// `desktop_info`: synchronous, takes no arguments and never fails.
void register_desktop_info(AppContext& app);

}  // namespace tolvane
