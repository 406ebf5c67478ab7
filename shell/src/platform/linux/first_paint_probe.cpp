#include "platform/linux/first_paint_probe.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/linux/startup_timeline.h"

// Embedded from shell/bench/launch/first_paint.js, shared with the
// benchmark's reference window so that both are measured alike.
extern const char tolvane_first_paint_js[];

namespace tolvane::linux_host {

namespace {

void on_painted(GObject* view, GAsyncResult* result, gpointer) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) {
    std::fprintf(stderr, "first-paint-error=%s\n", error->message);
    g_error_free(error);
    return;
  }
  timeline_mark("first-paint");
  std::fprintf(stderr, "first-paint-ns=%lld\n",
               static_cast<long long>(now.tv_sec) * 1000000000LL + static_cast<long long>(now.tv_nsec));
  std::fflush(stderr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
  webkit_web_view_call_async_javascript_function(view, tolvane_first_paint_js, -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_painted, nullptr);
}

}  // namespace

void watch_first_paint(WebKitWebView* view) {
  if (std::getenv("TOLVANE_BENCH_FIRST_PAINT") == nullptr) return;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace tolvane::linux_host
