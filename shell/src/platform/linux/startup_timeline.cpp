/*
 * Writes timestamped start-up steps to standard error when TOLVANE_BENCH_TIMELINE is set.
 * timeline_mark measures each step against the process start, which is read once from
 * /proc/self/stat. It reads the current time from CLOCK_BOOTTIME, so both values are on the same
 * since-boot scale. watch_load_stages adds a mark for each load event of a view, tagged with its
 * address.
 */
#include "platform/linux/startup_timeline.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace tolvane::linux_host {

namespace {

bool enabled() {
  // Read once, so setting or unsetting the variable after the first call has no effect.
  static const bool on = std::getenv("TOLVANE_BENCH_TIMELINE") != nullptr;
  return on;
}

// The process's start in ms since boot, from /proc/self/stat (field 22, in
// clock ticks), so that the dynamic loading before main() is counted too.
double process_start_ms() {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The command name may hold spaces; the fields after it start past ')'.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  // Skipping ") " leaves field 3, the process state, at the front of the stream.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Discards fields 3 to 21, so the next read is field 22. If the text ends early, the read fails
  // and ticks stays 0.
  for (int number = 3; number < 22 && fields >> field; ++number) {
  }
  unsigned long long ticks = 0;
  fields >> ticks;
  // Example: at 100 ticks per second, a start of 123456 ticks gives 1234560 ms after boot.
  return static_cast<double>(ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double now_since_boot_ms() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  const std::string_view where = uri != nullptr ? uri : "";
  switch (event) {
    case WEBKIT_LOAD_STARTED: timeline_mark("load-started", where); break;
    case WEBKIT_LOAD_REDIRECTED: timeline_mark("load-redirected", where); break;
    case WEBKIT_LOAD_COMMITTED: timeline_mark("load-committed", where); break;
    case WEBKIT_LOAD_FINISHED: timeline_mark("load-finished", where); break;
  }
}

}  // namespace

void timeline_mark(std::string_view step, std::string_view detail) {
  if (!enabled()) return;
  // Fixed by the first enabled mark, so /proc is read only once and later marks only read the
  // clock.
  static const double start = process_start_ms();
  std::fprintf(stderr, "timeline %8.1f %.*s %.*s\n", now_since_boot_ms() - start,
               static_cast<int>(step.size()), step.data(), static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
}

void watch_load_stages(WebKitWebView* view) {
  if (enabled()) g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace tolvane::linux_host
