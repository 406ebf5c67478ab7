#pragma once
#include <webkit2/webkit2.h>

namespace tolvane::linux_host {

// True when WebKitWebDriver launched the shell: it sets
// WEBKIT_INSPECTOR_SERVER so that it can reach the automation session.
bool automation_requested();

// Allows automation on `context` and hands the driver `view` whenever its
// session asks for a browsing context. `view` must have been created with
// "is-controlled-by-automation" and must outlive the context.
void enable_automation(WebKitWebContext* context, WebKitWebView* view);

}  // namespace tolvane::linux_host
