#pragma once
#include <webkit2/webkit2.h>

namespace tolvane::linux_host {

// Web addresses the app opens in a new window (payment pages) get a window
// of their own with a view unrelated to the app's: no shared user content,
// hence no way to the command bridge. window.open() answers null.
void allow_popup_windows(WebKitWebView* main_view);

}  // namespace tolvane::linux_host
