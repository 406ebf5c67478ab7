#include "platform/linux/main_window.h"

#include <string>

#include "core/product.h"
#include "platform/linux/window_icon.h"

namespace tolvane::linux_host {

namespace {

void on_view_close(WebKitWebView*, gpointer window) {
  gtk_widget_destroy(GTK_WIDGET(window));
}

void on_window_destroy(GtkWidget*, gpointer) {
  gtk_main_quit();
}

}  // namespace

WebKitWebView* create_web_view(WebKitWebContext* context, WebKitUserContentManager* manager, bool automated) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", manager, "is-controlled-by-automation",
                                            automated ? TRUE : FALSE, nullptr));
  // Forms, tables and a few transitions need no compositor. Accelerated
  // compositing costs the web process about 100 MB where there is no GPU
  // (software GL on virtual displays and remote sessions), and it is paid
  // at every start.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return view;
}

MainWindow create_main_window(WebKitWebView* view) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, "main");
  gtk_window_set_title(GTK_WINDOW(window), std::string(product::name).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), window_width, window_height);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  set_window_icon(GTK_WINDOW(window));
  // The minimum applies to the inside of the window, so it sits on the view.
  gtk_widget_set_size_request(GTK_WIDGET(view), window_min_width, window_min_height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), window);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), nullptr);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return MainWindow{window, view};
}

}  // namespace tolvane::linux_host
