/* The webview's own floor for the launch benchmark: a bare WebKitGTK window
 * of the shell's size showing a static page from disk, measured exactly as
 * the shell is (first_paint.js after the first finished load, or after the
 * first committed one when TOLVANE_BENCH_FIRST_PAINT is "committed") and
 * with the shell's webview settings.
 * Usage: reference_window PAGE.html */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <webkit2/webkit2.h>

extern const char tolvane_first_paint_js[];

static void on_painted(GObject* view, GAsyncResult* result, gpointer data) {
  (void)data;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  GError* error = NULL;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != NULL) g_object_unref(value);
  if (error != NULL) {
    fprintf(stderr, "first-paint-error=%s\n", error->message);
    g_error_free(error);
    return;
  }
  fprintf(stderr, "first-paint-ns=%lld\n", (long long)now.tv_sec * 1000000000LL + (long long)now.tv_nsec);
  fflush(stderr);
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer at) {
  if (event != (WebKitLoadEvent)GPOINTER_TO_INT(at)) return;
  g_signal_handlers_disconnect_by_func(view, (gpointer)on_load_changed, at);
  webkit_web_view_call_async_javascript_function(view, tolvane_first_paint_js, -1, NULL, NULL, NULL, NULL,
                                                 on_painted, NULL);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s PAGE.html\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  GFile* page = g_file_new_for_commandline_arg(argv[1]);
  gchar* uri = g_file_get_uri(page);
  g_object_unref(page);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* view = webkit_web_view_new();
  /* The shell's own webview setting, so that the floor is the same webview. */
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  const char* when = getenv("TOLVANE_BENCH_FIRST_PAINT");
  WebKitLoadEvent at =
      when != NULL && strcmp(when, "committed") == 0 ? WEBKIT_LOAD_COMMITTED : WEBKIT_LOAD_FINISHED;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), GINT_TO_POINTER(at));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_main();
  return 0;
}
