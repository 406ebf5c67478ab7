/*
 * Turns an app-scheme URI path into a response. parse_request_path refuses bad paths with 400;
 * then the active hot bundle's folder is tried and the built-in store after it, and each falls
 * back to index.html when the asked file has no extension. A hit yields the bytes, a MIME type and
 * the name actually served, and that name picks Cache-Control. A miss in both sources gives 404,
 * and a MIME unfit for a header gives 500.
 */
#include "frontend/request_handler.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/log.h"
#include "core/utf8.h"
#include "frontend/hot_file.h"
#include "frontend/mime.h"
#include "frontend/path_text.h"
#include "frontend/request_path.h"

namespace tolvane {
namespace {

constexpr std::string_view octet_stream = "application/octet-stream";
constexpr std::string_view text_plain = "text/plain; charset=utf-8";

// What one lookup found; asked_name is "index.html" when the fallback served it, so a routed page
// still gets no-store.
struct FoundFile {
  std::variant<std::string, std::string_view> bytes;
  std::string_view mime;
  // The name the shell asked for: decides Cache-Control.
  std::string_view asked_name;
};

bool log_requests_enabled() {
  // Read at every request so the log can be switched on without a restart
  // of the webview's process; any value counts, even "" or "0".
  const char* value = std::getenv("TOLVANE_DESKTOP_LOG_REQUESTS");
  return value != nullptr && is_valid_utf8(value);
}

// html and json get no-store, everything else is cached for 31536000 seconds (365 days): "app.js"
// is immutable while "index.html" or a routed page served as it is never stored.
std::string_view cache_control_for(std::string_view asked_name) {
  const auto ext = file_extension(asked_name);
  if (ext && (*ext == "html" || *ext == "json")) return "no-store";
  return "public, max-age=31536000, immutable";
}

// A header value may not carry control characters (CR/LF would split it).
bool is_header_value(std::string_view value) {
  return std::ranges::none_of(value, [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7f;
  });
}

Response plain_text(int status, std::string body) {
  Response response;
  response.status = status;
  response.headers.emplace_back("Content-Type", text_plain);
  response.body = std::move(body);
  return response;
}

// Joins the components onto the bundle folder. A missing extensionless path such as
// "settings/profile" gets the folder's root index.html; a missing "logo.png" gets nothing, so the
// caller tries the built-in store next.
std::optional<FoundFile> from_hot(const std::filesystem::path& dir, const RelativePath& path, bool has_ext) {
  auto file = dir;
  for (const auto component : path.components) file /= path_from_utf8(component);
  if (auto bytes = read_regular_file(file)) {
    return FoundFile{std::move(*bytes), mime_type_for(path.file_name()), path.file_name()};
  }
  if (has_ext) return std::nullopt;
  if (auto bytes = read_regular_file(dir / "index.html")) {
    return FoundFile{std::move(*bytes), mime_type_for("index.html"), "index.html"};
  }
  return std::nullopt;
}

std::optional<FoundFile> from_builtin(const BuiltinStore& store, const RelativePath& path, bool has_ext) {
  // A stored file with an empty mime is served as octet-stream.
  const auto as_found = [](const StoredFile& file, std::string_view asked) {
    return FoundFile{file.bytes, file.mime.empty() ? octet_stream : file.mime, asked};
  };
  if (const auto file = store.lookup(path.key())) return as_found(*file, path.file_name());
  if (has_ext) return std::nullopt;
  if (const auto file = store.lookup("index.html")) return as_found(*file, "index.html");
  return std::nullopt;
}

}  // namespace

Response handle_request(const FrontendState& state, std::string_view uri_path) {
  const auto path = parse_request_path(uri_path);
  if (!path) return plain_text(400, "非法路径");

  const auto active = state.active();
  if (path->is_index()) {
    log_line(active ? "提供 index.html（来源：热更）" : "提供 index.html（来源：内置）");
  } else if (log_requests_enabled()) {
    log_line("请求 " + path->display());
  }

  const bool has_ext = file_extension(path->file_name()).has_value();
  std::optional<FoundFile> found;
  // Hot first, built-in second: a file the hot bundle lacks is served from the built-in store, but
  // an extensionless miss is already answered by the hot index.html and never reaches it.
  if (active) found = from_hot(active->dir, *path, has_ext);
  if (!found) found = from_builtin(state.builtin(), *path, has_ext);
  if (!found) {
    return plain_text(404, std::string(active ? "热更资源" : "内置资源") + "中找不到 " + path->display());
  }
  // The MIME is the only header value that varies; a CR or LF in it would split the response, so
  // the request fails with 500 instead.
  if (!is_header_value(found->mime)) {
    return plain_text(500, "无法为 " + path->display() + " 生成响应：类型无效");
  }

  Response response;
  response.headers.reserve(3);
  response.headers.emplace_back("Content-Type", found->mime);
  response.headers.emplace_back("Cache-Control", cache_control_for(found->asked_name));
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  response.body = std::move(found->bytes);
  return response;
}

}  // namespace tolvane
