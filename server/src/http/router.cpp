/*
 * Gives RequestContext its accessors over httplib::Request and turns registered routes into
 * answers. get and post go through add, which throws at start-up on an unknown permission key or a
 * duplicate method and path. dispatch finds the exact route, run authenticates, checks the
 * permission, parses the JSON body and calls the handler, and every outcome, a thrown exception
 * included, becomes an envelope string. dispatch_file matches file routes by exact path or longest
 * prefix, uses the same sign-in step, and answers bytes or an error envelope carrying the code as
 * HTTP status. set_authenticator must be called before signed-in routes are served.
 */
#include "http/router.h"

#include <httplib.h>

#include <cctype>

#include <fmt/format.h>

#include "core/log.h"
#include "http/envelope.h"
#include "http/permission_keys.h"

namespace tolvane::http {

std::string RequestContext::query(const std::string& name) const {
  // Empty both when the parameter is absent and when it is present with no value.
  return request_.has_param(name) ? request_.get_param_value(name) : std::string();
}

std::optional<UploadedFile> RequestContext::file(const std::string& field) const {
  if (!request_.has_file(field)) return std::nullopt;
  httplib::MultipartFormData part = request_.get_file_value(field);
  // Moves the parts out of the local copy into the returned value.
  return UploadedFile{std::move(part.filename), std::move(part.content_type), std::move(part.content)};
}

const std::string& RequestContext::path() const {
  return request_.path;
}

const std::string& RequestContext::remote_address() const {
  return request_.remote_addr;
}

std::string RequestContext::own_origin() const {
  std::string host = request_.get_header_value("Host");
  if (host.empty()) host = fmt::format("{}:{}", request_.local_addr, request_.local_port);
  return "http://" + host;
}

std::vector<RouteInfo> Router::routes() const {
  std::vector<RouteInfo> all;
  all.reserve(routes_.size() + file_routes_.size() + raw_routes_.size());
  for (const auto& [key, route] : routes_)
    all.push_back({key.first, key.second, route.access, route.permission});
  for (const auto& [path, route] : file_routes_) all.push_back({"GET", path, route.access, {}});
  for (const auto& [path, handler] : raw_routes_) all.push_back({"GET", path, Access::kPublic, {}});
  return all;
}

void Router::get(std::string path, Access access, Handler handler) {
  add("GET", std::move(path), access, std::move(handler));
}

void Router::post(std::string path, Access access, Handler handler) {
  add("POST", std::move(path), access, std::move(handler));
}

void Router::get(std::string path, Permission permission, Handler handler) {
  // The permission overloads always make the route signed-in.
  add("GET", std::move(path), Access::kSignedIn, std::move(handler), std::move(permission.key));
}

void Router::post(std::string path, Permission permission, Handler handler) {
  add("POST", std::move(path), Access::kSignedIn, std::move(handler), std::move(permission.key));
}

void Router::add(std::string method, std::string path, Access access, Handler handler,
                 std::string permission) {
  if (!permission.empty() && !is_permission_key(permission))
    throw std::logic_error("route " + path + " needs unknown permission key " + permission);
  // Keyed by method and path, so GET and POST on one path are two routes.
  auto [it, inserted] = routes_.emplace(std::pair{std::move(method), std::move(path)},
                                        Route{access, std::move(handler), std::move(permission)});
  // Two modules claiming one path is a programming fault caught at start.
  if (!inserted) throw std::logic_error("duplicate route " + it->first.first + " " + it->first.second);
}

namespace {

std::string bearer_token(const httplib::Request& request) {
  std::string header = request.get_header_value("Authorization");
  constexpr std::string_view kPrefix = "Bearer ";
  // Only the exact prefix "Bearer " followed by at least one character yields a token; anything
  // else ends in a 401.
  if (header.size() <= kPrefix.size() || header.compare(0, kPrefix.size(), kPrefix) != 0) return {};
  return header.substr(kPrefix.size());
}

std::expected<nlohmann::json, ApiError> parse_body(const httplib::Request& request) {
  // GET bodies are ignored, and an empty POST body becomes {}.
  if (request.method != "POST" || request.body.empty()) return nlohmann::json::object();
  // Forms and uploads get their own readers; every JSON route wants an object.
  auto parsed = nlohmann::json::parse(request.body, nullptr, false);
  if (parsed.is_discarded()) return fail(kBadRequest, "请求内容不是有效的 JSON");
  if (!parsed.is_object()) return fail(kBadRequest, "请求内容必须是 JSON 对象");
  return parsed;
}

}  // namespace

std::expected<std::optional<Caller>, ApiError> Router::authenticate(Access access,
                                                                    const httplib::Request& request) const {
  // Public routes get no caller, even when a token is sent.
  if (access != Access::kSignedIn) return std::optional<Caller>{};
  std::string token = bearer_token(request);
  if (token.empty()) return fail(kUnauthorized, "请先登录");
  auto found = authenticator_(token);
  // The authenticator's own error is passed on unchanged.
  if (!found) return std::unexpected(found.error());
  return std::optional<Caller>{std::move(*found)};
}

ApiResult Router::run(const Route& route, const httplib::Request& request) const {
  auto caller = authenticate(route.access, request);
  if (!caller) return std::unexpected(caller.error());
  // Permission routes are registered as signed-in, so the caller is present whenever this check
  // runs.
  if (!route.permission.empty() && !(*caller)->has_permission(route.permission))
    return fail(kForbidden, "没有操作权限");
  auto body = parse_body(request);
  if (!body) return std::unexpected(body.error());
  // The context keeps a reference to `request`, so it must not outlive this call.
  RequestContext context(request, std::move(*body), std::move(*caller));
  return route.handler(context);
}

bool Router::dispatch_file(const httplib::Request& request, httplib::Response& response) const {
  // Few file routes exist, so a scan for the exact path or the longest
  // prefix route above it is cheap.
  auto it = file_routes_.end();
  for (auto candidate = file_routes_.begin(); candidate != file_routes_.end(); ++candidate) {
    const std::string& path = candidate->first;
    // An exact match, or a route ending in '/' that prefixes the path; the longest wins, so
    // "/files/logos/" beats "/files/" for "/files/logos/a.png".
    bool match = path == request.path || (path.ends_with('/') && request.path.starts_with(path));
    if (match && (it == file_routes_.end() || path.size() > it->first.size())) it = candidate;
  }
  if (it == file_routes_.end()) return false;
  // The lambda gathers every failure path into one reply value handled below.
  std::expected<FileReply, ApiError> reply = [&]() -> std::expected<FileReply, ApiError> {
    auto caller = authenticate(it->second.access, request);
    if (!caller) return std::unexpected(caller.error());
    RequestContext context(request, nlohmann::json::object(), std::move(*caller));
    // Only handler exceptions are caught here, not those from authenticate.
    try {
      return it->second.handler(context);
    } catch (const std::exception& e) {
      core::log_line("error", fmt::format("GET {}: {}", request.path, e.what()));
      return fail(kInternal, "服务器内部错误，请稍后重试");
    }
  }();
  response.set_header("X-Content-Type-Options", "nosniff");
  if (!reply) {
    // The error code becomes the HTTP status, so a failed download is not saved as the file.
    response.status = reply.error().code;
    response.set_header("Cache-Control", "no-store");
    response.set_content(envelope(reply.error().code, reply.error().msg), "application/json; charset=utf-8");
    return true;
  }
  response.set_header("Cache-Control", reply->cache_control);
  if (!reply->download_name.empty()) {
    // RFC 5987 form, so a Chinese name survives every browser.
    std::string encoded;
    // Each byte of the UTF-8 name except letters, digits, '.', '-' and '_' is percent-encoded: "a
    // b.pdf" becomes "a%20b.pdf".
    for (unsigned char c : reply->download_name) {
      if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
        encoded += static_cast<char>(c);
      else
        encoded += fmt::format("%{:02X}", c);
    }
    response.set_header("Content-Disposition", "attachment; filename*=UTF-8''" + encoded);
  }
  response.set_content(reply->body, reply->content_type.c_str());
  return true;
}

std::string Router::dispatch(const std::string& method, const httplib::Request& request) const {
  auto it = routes_.find(std::pair{method, request.path});
  if (it == routes_.end()) {
    // Only GET and POST routes exist, so the other method on the same path decides between 405 and
    // 404.
    bool other_method =
        routes_.contains(std::pair{std::string(method == "GET" ? "POST" : "GET"), request.path});
    return other_method ? envelope(kMethodNotAllowed, fmt::format("接口不支持 {} 请求", method))
                        : envelope(kNotFound, "接口不存在");
  }
  try {
    ApiResult result = run(it->second, request);
    // Errors become envelopes too; dispatch sets no HTTP status and answers only the envelope
    // text.
    if (!result) return envelope(result.error().code, result.error().msg);
    return envelope(0, "ok", *result);
  } catch (const std::exception& e) {
    // A handler bug must cost one request, not the service.
    core::log_line("error", fmt::format("{} {}: {}", method, request.path, e.what()));
    return envelope(kInternal, "服务器内部错误，请稍后重试");
  }
}

}  // namespace tolvane::http
