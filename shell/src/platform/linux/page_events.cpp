#include "platform/linux/page_events.h"

#include "platform/linux/app_scheme.h"

namespace tolvane::linux_host {

namespace {

// A fixed call: name and payload travel as arguments, never spliced into
// the script.
constexpr const char* deliver_script = "window.__tolvane__.__emit(name, payload);";

void on_delivered(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  // The page may be reloading; a lost progress event does no harm.
  if (error != nullptr) g_error_free(error);
}

}  // namespace

void connect_page_events(AppContext& app, WebKitWebView* view) {
  app.set_page_sink([view](const std::string& event, const std::string& payload_json) {
    const char* uri = webkit_web_view_get_uri(view);
    if (uri == nullptr || !g_str_has_prefix(uri, app_origin_prefix)) return;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "name", "s", event.c_str());
    g_variant_dict_insert(&arguments, "payload", "s", payload_json.c_str());
    webkit_web_view_call_async_javascript_function(view, deliver_script, -1, g_variant_dict_end(&arguments),
                                                   nullptr, nullptr, nullptr, on_delivered, nullptr);
  });
}

}  // namespace tolvane::linux_host
