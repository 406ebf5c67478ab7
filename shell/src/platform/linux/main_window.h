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

// The web view of the main window, on `context` with `manager` (which then
// belongs to the view). Automation-driven views must say so when created.
WebKitWebView* create_web_view(WebKitWebContext* context, WebKitUserContentManager* manager, bool automated);

// The window `main`: title "Tolvane", 1440 × 900 inside, never smaller than
// 1180 × 720, centred, hosting `view`. Closing it, or the page closing
// itself, ends the GTK main loop.
MainWindow create_main_window(WebKitWebView* view);

}  // namespace tolvane::linux_host
