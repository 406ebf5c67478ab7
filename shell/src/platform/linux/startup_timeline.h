#pragma once
#include <webkit2/webkit2.h>

#include <string_view>

namespace tolvane::linux_host {

// When TOLVANE_BENCH_TIMELINE is set, each step of a start is written to
// standard error as "timeline <ms since the process began> <step> [detail]":
// window shown, the page's load stages, every file the app scheme is asked
// for and answers, first paint. Finds where a slow start spends its time;
// does nothing otherwise.
void timeline_mark(std::string_view step, std::string_view detail = {});

// Marks the view's load stages (started, committed, finished).
void watch_load_stages(WebKitWebView* view);

}  // namespace tolvane::linux_host
