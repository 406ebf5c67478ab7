#pragma once
#include <webkit2/webkit2.h>

#include "core/command_registry.h"

namespace tolvane::linux_host {

// The name under which the relay posts to the shell
// (window.webkit.messageHandlers.tolvane), and the private script world
// where that handler and the relay live.
inline constexpr const char* bridge_handler_name = "tolvane";
inline constexpr const char* bridge_world_name = "tolvane-bridge";

// Adds the page-side bridge (window.__tolvane__.invoke) to the main frame of
// pages of the app origin, and its relay to the private world of that same
// frame, and answers the relay's messages through `commands`. `view` is the
// web view the manager belongs to: a message is refused unless the view is
// showing a page of the app origin. Both must outlive the manager.
void install_command_bridge(WebKitUserContentManager* manager, WebKitWebView* view,
                            const CommandRegistry& commands);

}  // namespace tolvane::linux_host
