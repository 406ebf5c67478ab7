#include "platform/linux/app_scheme.h"

#include <libsoup/soup.h>

#include <string>
#include <system_error>
#include <thread>

#include "frontend/request_handler.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/startup_timeline.h"

namespace tolvane::linux_host {

namespace {

struct SchemeHandler {
  std::shared_ptr<const FrontendState> frontend;
  TaskRunner& main;
};

void free_string(gpointer data) {
  std::unique_ptr<std::string> owned(static_cast<std::string*>(data));
}

// Hot files were read into an owned string, which the stream now keeps;
// built-in files are static data and are handed over without a copy.
GBytes* body_bytes(Response& response) {
  if (auto* owned = std::get_if<std::string>(&response.body)) {
    auto moved = std::make_unique<std::string>(std::move(*owned));
    const auto* data = moved->data();
    const auto size = moved->size();
    return g_bytes_new_with_free_func(data, size, free_string, moved.release());
  }
  const auto view = std::get<std::string_view>(response.body);
  return g_bytes_new_static(view.data(), view.size());
}

void finish(WebKitURISchemeRequest* request, Response response) {
  timeline_mark("served", webkit_uri_scheme_request_get_path(request));
  const auto length = static_cast<gint64>(response.body_view().size());
  GBytes* bytes = body_bytes(response);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> answer(webkit_uri_scheme_response_new(stream.get(), length));
  // A null reason makes WebKit use the standard phrase of the status.
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& handler = *static_cast<SchemeHandler*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string path = raw_path != nullptr ? raw_path : "";
  timeline_mark("asked", path);
  // The thread hands its reference on to the main loop, so that the request
  // object is only ever released on the main thread.
  auto held = share_ref(request);
  auto work = [frontend = handler.frontend, &main = handler.main, path = std::move(path),
               held = std::move(held)]() mutable {
    auto response = std::make_shared<Response>(handle_request(*frontend, path));
    main.post([held = std::move(held), response] { finish(held.get(), std::move(*response)); });
  };
  try {
    std::thread(std::move(work)).detach();
  } catch (const std::system_error&) {
    // No thread to be had: answer on this thread rather than not at all.
    finish(request, handle_request(*handler.frontend, raw_path != nullptr ? raw_path : ""));
  }
}

void free_handler(gpointer data) {
  std::unique_ptr<SchemeHandler> owned(static_cast<SchemeHandler*>(data));
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, std::shared_ptr<const FrontendState> frontend,
                         TaskRunner& main) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
  auto handler = std::make_unique<SchemeHandler>(SchemeHandler{std::move(frontend), main});
  // WebKit owns the handler from here and frees it with the context.
  webkit_web_context_register_uri_scheme(context, app_scheme, on_request, handler.release(), free_handler);
}

}  // namespace tolvane::linux_host
