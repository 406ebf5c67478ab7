/*
 * Opens web pages that the main view asks to show in a new window, each in a separate top-level
 * GTK window. allow_popup_windows connects on_create to the main view's "create" signal. on_create
 * keeps only http and https addresses and passes them to open_window. open_window builds a fresh
 * view on the same web context, with its own user content manager, and loads the address there.
 * Each popup window follows its page's title and is destroyed when the page closes itself.
 */
#include "platform/linux/popup_windows.h"

#include <gtk/gtk.h>

#include "platform/linux/gobject_ptr.h"

namespace tolvane::linux_host {

namespace {

constexpr int popup_width = 1024;
constexpr int popup_height = 768;

void on_popup_close(WebKitWebView*, gpointer window) {
  gtk_widget_destroy(GTK_WIDGET(window));
}

void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title != nullptr ? title : "");
}

void open_window(WebKitWebContext* context, const char* uri) {
  // This reference is released on return; by then the view holds its own, taken through the
  // "user-content-manager" property.
  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", manager.get(), nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), popup_width, popup_height);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "close", G_CALLBACK(on_popup_close), window);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title_changed), window);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, uri);
}

// A view related to the app's would share its user content manager and so
// its message handler, which checks only the app view's address; the page
// is opened in an unrelated view instead.
GtkWidget* on_create(WebKitWebView* parent, WebKitNavigationAction* action, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri != nullptr && (g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://"))) {
    open_window(webkit_web_view_get_context(parent), uri);
  }
  // Returning null tells WebKit that no related view was made, so the page's window.open() gets
  // null. Addresses with any other scheme are dropped without a window.
  return nullptr;
}

}  // namespace

void allow_popup_windows(WebKitWebView* main_view) {
  g_signal_connect(main_view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace tolvane::linux_host
