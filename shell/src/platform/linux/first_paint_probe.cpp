#include "platform/linux/first_paint_probe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer at) {
  if (event != static_cast<WebKitLoadEvent>(GPOINTER_TO_INT(at))) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), at);
  webkit_web_view_call_async_javascript_function(view, tolvane_first_paint_js, -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_painted, nullptr);
}

}  // namespace

void watch_first_paint(WebKitWebView* view) {
  const char* when = std::getenv("TOLVANE_BENCH_FIRST_PAINT");
  if (when == nullptr) return;
  // "committed" starts looking as soon as the page's document exists, which
  // catches a page drawn while its scripts still load; otherwise the probe
  // starts once the load has finished. The reference window reads it alike.
  const WebKitLoadEvent at =
      std::strcmp(when, "committed") == 0 ? WEBKIT_LOAD_COMMITTED : WEBKIT_LOAD_FINISHED;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), GINT_TO_POINTER(at));
}

}  // namespace tolvane::linux_host
