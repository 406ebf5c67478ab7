#pragma once
#include <webkit2/webkit2.h>

namespace tolvane::linux_host {

// When TOLVANE_BENCH_FIRST_PAINT is set, writes "first-paint-ns=<CLOCK_REALTIME
// in ns>" to standard error once the page's first content is on screen, for
// the launch benchmark. Does nothing otherwise.
void watch_first_paint(WebKitWebView* view);

}  // namespace tolvane::linux_host
