#include "platform/linux/command_bridge.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/app_scheme.h"
#include "platform/linux/gobject_ptr.h"

// The page-side scripts, embedded from shell/bridge/ at build time.
extern const char tolvane_bridge_js[];
extern const char tolvane_relay_js[];

namespace tolvane::linux_host {

namespace {

constexpr const char* foreign_page_message = "只有 Tolvane 自己的页面可以调用桌面命令。";
constexpr const char* malformed_message = "桌面命令调用无效：需要命令名和参数。";

struct Bridge {
  WebKitWebView* view;
  const CommandRegistry& commands;
};

struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};

bool from_app_origin(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr && g_str_has_prefix(uri, app_origin_prefix);
}

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_string(value.get()), g_free);
  return std::string(text.get());
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  const auto& bridge = *static_cast<Bridge*>(data);
  // Only the relay can post here (see install_command_bridge); the view's
  // address is checked again in case the main frame has just navigated
  // away from the app while a message was on its way.
  if (!from_app_origin(bridge.view)) {
    webkit_script_message_reply_return_error_message(reply, foreign_page_message);
    return TRUE;
  }
  std::optional<std::string> name;
  std::optional<std::string> args;
  if (jsc_value_is_object(message)) {
    name = string_property(message, "name");
    args = string_property(message, "args");
  }
  if (!name || !args) {
    webkit_script_message_reply_return_error_message(reply, malformed_message);
    return TRUE;
  }
  std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply), ReplyUnref{});
  auto context = share_ref(jsc_value_get_context(message));
  // The answer travels as JSON text and the page parses it, so every reply
  // is valid JSON by construction of to_reply().
  auto answer = [held, context](CommandResult result) {
    if (result) {
      GObjectPtr<JSCValue> value(jsc_value_new_string(context.get(), result->c_str()));
      webkit_script_message_reply_return_value(held.get(), value.get());
    } else {
      webkit_script_message_reply_return_error_message(held.get(), result.error().c_str());
    }
  };
  try {
    bridge.commands.dispatch(*name, std::move(*args), answer);
  } catch (const std::exception& error) {
    // A command that throws must not take the window down with it; the
    // page still gets its answer.
    answer(std::unexpected(std::string("桌面命令执行失败：") + error.what()));
  }
  return TRUE;
}

void free_bridge(gpointer data, GClosure*) {
  std::unique_ptr<Bridge> owned(static_cast<Bridge*>(data));
}

}  // namespace

void install_command_bridge(WebKitUserContentManager* manager, WebKitWebView* view,
                            const CommandRegistry& commands) {
  // WebKit matches the allow list against each frame's own address and
  // injects into the main frame only: iframes of any kind (data:, sandboxed,
  // another origin) and pages the view navigates to get neither script.
  static const char* const allow_list[] = {"app://localhost/*", nullptr};
  const auto add_script = [&](const char* source, const char* world) {
    constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    constexpr auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
    WebKitUserScript* script =
        world == nullptr ? webkit_user_script_new(source, frames, time, allow_list, nullptr)
                         : webkit_user_script_new_for_world(source, frames, time, world, allow_list, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  };
  add_script(tolvane_bridge_js, nullptr);
  add_script(tolvane_relay_js, bridge_world_name);

  // The handler exists in the private world alone, so no page script of any
  // frame sees window.webkit.messageHandlers.tolvane; only the relay, which
  // the allow list keeps to the app's main frame, can post to it.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, bridge_handler_name,
                                                                         bridge_world_name);
  auto bridge = std::make_unique<Bridge>(Bridge{view, commands});
  const std::string signal = std::string("script-message-with-reply-received::") + bridge_handler_name;
  // The signal connection owns the bridge state and frees it with the manager.
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_message), bridge.release(), free_bridge,
                        GConnectFlags{});
}

}  // namespace tolvane::linux_host
