#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tolvane::linux_host {

inline constexpr int window_width = 1440;
inline constexpr int window_height = 900;
inline constexpr int window_min_width = 1180;
inline constexpr int window_min_height = 720;

struct MainWindow {
  GtkWidget* window;
  WebKitWebView* view;
};

// Sets, before any web process starts, how the web processes run scripts:
// the pages are forms and lists whose scripts run for moments, so compiling
// them to machine code costs more memory than it saves time (about 10 MB on
// the sign-in page, 20 MB on Quick order). A value already in the
// environment wins, so JSC_useJIT=true brings the compilers back.
void prepare_web_process_environment();

// The web view of the main window, on `context` with `manager` (which then
// belongs to the view). Automation-driven views must say so when created.
WebKitWebView* create_web_view(WebKitWebContext* context, WebKitUserContentManager* manager, bool automated);

// The window `main`: title "Tolvane", 1440 × 900 inside, never smaller than
// 1180 × 720, centred, hosting `view`. Closing it, or the page closing
// itself, ends the GTK main loop.
MainWindow create_main_window(WebKitWebView* view);

}  // namespace tolvane::linux_host
