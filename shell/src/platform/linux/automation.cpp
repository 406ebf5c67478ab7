/*
 * Lets WebKitWebDriver control the shell's own web view. Automation is allowed on the context, and
 * each session that starts is given the product's name and version. It is also handed that same
 * view whenever it asks for a browsing context.
 */
#include "platform/linux/automation.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/product.h"

namespace tolvane::linux_host {

namespace {

// "1.0.6" -> {1, 0, 6}; missing parts are 0.
std::array<guint64, 3> version_parts(std::string_view version) {
  std::array<guint64, 3> parts{};
  const std::string text(version);
  const char* next = text.c_str();
  const char* const end = next + text.size();
  for (auto& part : parts) {
    const auto [after, error] = std::from_chars(next, end, part);
    // Parsing stops at the first part that is not a number followed by a dot. So "2" gives {2, 0,
    // 0} and "1.x" gives {1, 0, 0}, since from_chars leaves a part untouched when it fails.
    if (error != std::errc{} || after == end || *after != '.') break;
    next = after + 1;
  }
  return parts;
}

// No new view is made: the driver always gets the one passed to enable_automation.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) {
  return static_cast<WebKitWebView*>(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(product::name).c_str());
  const auto [major, minor, micro] = version_parts(product::version);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

}  // namespace

bool automation_requested() {
  return std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
}

void enable_automation(WebKitWebContext* context, WebKitWebView* view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
}

}  // namespace tolvane::linux_host
