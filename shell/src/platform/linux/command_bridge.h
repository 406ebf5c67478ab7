#pragma once
#include <webkit2/webkit2.h>

#include "core/command_registry.h"

namespace tolvane::linux_host {

// The name under which the page posts to the shell:
// window.webkit.messageHandlers.tolvane.
inline constexpr const char* bridge_handler_name = "tolvane";

// Adds the page-side bridge (window.__tolvane__.invoke) to pages of the app
// origin and answers its messages through `commands`. `view` is the web
// view the manager belongs to: a message is refused unless the view is
// showing a page of the app origin. Both must outlive the manager.
void install_command_bridge(WebKitUserContentManager* manager, WebKitWebView* view,
                            const CommandRegistry& commands);

}  // namespace tolvane::linux_host
