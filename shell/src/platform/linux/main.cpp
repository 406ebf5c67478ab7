// The Linux host of the desktop shell: GTK 3 and WebKitGTK.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/startup.h"
#include "frontend/builtin_store.h"
#include "platform/linux/app_scheme.h"
#include "platform/linux/automation.h"
#include "platform/linux/command_bridge.h"
#include "platform/linux/first_paint_probe.h"
#include "platform/linux/main_loop_runner.h"
#include "platform/linux/main_window.h"
#include "platform/linux/page_events.h"
#include "platform/linux/popup_windows.h"
#include "platform/linux/startup_timeline.h"
#include "platform/linux/xdg_dirs.h"

namespace {

// Closing the window ends the process at once: worker threads may be in the
// middle of a download that has no time limit, and nothing is saved at exit.
[[noreturn]] void end_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

// A session that logs out, or an administrator, ends the window with
// SIGTERM or SIGINT: it closes as if its close button had been pressed.
gboolean on_stop_signal(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

[[noreturn]] void run(int argc, char** argv) {
  using namespace tolvane;
  using namespace tolvane::linux_host;

  // The shell has no command-line options; GTK's own are still honoured,
  // and whatever a driver adds (WebKitWebDriver passes --automation) is
  // ignored.
  timeline_mark("main");
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "Tolvane: 无法打开显示器，窗口无法创建。\n");
    end_process(1);
  }
  g_unix_signal_add(SIGTERM, on_stop_signal, nullptr);
  g_unix_signal_add(SIGINT, on_stop_signal, nullptr);
  MainLoopRunner main_runner;
  XdgDirs dirs;
  auto app = start_app(dirs, embedded_bundle(), main_runner);

  WebKitWebContext* context = webkit_web_context_get_default();
  register_app_scheme(context, app->frontend, main_runner);

  const bool automated = automation_requested();
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitWebView* view = create_web_view(context, manager, automated);
  g_object_unref(manager);  // the view holds it now
  install_command_bridge(manager, view, app->commands);
  connect_page_events(*app, view);
  allow_popup_windows(view);
  if (automated) enable_automation(context, view);
  watch_first_paint(view);
  watch_load_stages(view);

  create_main_window(view);
  timeline_mark("window-shown");
  webkit_web_view_load_uri(view, app_origin_prefix);

  start_after_window(*app);
  gtk_main();
  end_process(0);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Tolvane: 启动失败：%s\n", error.what());
    end_process(1);
  }
}
