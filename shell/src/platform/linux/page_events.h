#pragma once
#include <webkit2/webkit2.h>

#include "app/app_context.h"

namespace tolvane::linux_host {

// Sends the context's page events to `view`, as long as it shows a page of
// the app origin (other pages have no bridge to receive them). `view` must
// outlive the context's use of the sink.
void connect_page_events(AppContext& app, WebKitWebView* view);

}  // namespace tolvane::linux_host
