#include "http/http_server.h"

#include <httplib.h>

#include <algorithm>

#include <fmt/format.h>

#include "http/envelope.h"
#include "http/static_files.h"

namespace tolvane::http {

namespace {
constexpr const char* kJson = "application/json; charset=utf-8";

bool is_api(const std::string& path) {
  return path == "/api" || path.starts_with("/api/");
}
}  // namespace

HttpServer::HttpServer(HttpOptions options, const Router& router)
    : options_(std::move(options)), router_(router), server_(std::make_unique<httplib::Server>()) {
  install();
}

HttpServer::~HttpServer() = default;

bool HttpServer::origin_allowed(const std::string& origin) const {
  if (options_.allowed_origins.contains(origin)) return true;
  // The page served by this service itself, under whichever loopback name
  // the browser used.
  for (const char* host : {"127.0.0.1", "localhost", "[::1]"}) {
    if (origin == fmt::format("http://{}:{}", host, bound_port_)) return true;
  }
  return origin == fmt::format("http://{}:{}", options_.host, bound_port_);
}

void HttpServer::apply_cors(const httplib::Request& request, httplib::Response& response) const {
  std::string origin = request.get_header_value("Origin");
  if (origin.empty() || !origin_allowed(origin)) return;
  response.set_header("Access-Control-Allow-Origin", origin);
  response.set_header("Vary", "Origin");
}

void HttpServer::install() {
  httplib::Server& server = *server_;
  // httplib's task queue API hands over a raw pointer that it owns.
  std::size_t threads = options_.worker_threads;
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_payload_max_length(std::max(options_.max_body_bytes, options_.max_upload_bytes));
  server.set_keep_alive_max_count(1000);
  // Small JSON answers written in pieces would otherwise wait on delayed
  // ACKs (tens of milliseconds each).
  server.set_tcp_nodelay(true);
  server.set_read_timeout(10, 0);
  server.set_write_timeout(10, 0);

  server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    apply_cors(request, response);
    if (request.method == "OPTIONS") {
      response.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
      response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
      response.set_header("Access-Control-Max-Age", "600");
      response.status = 204;
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  auto api = [this](const httplib::Request& request, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    if (!request.is_multipart_form_data() && request.body.size() > options_.max_body_bytes) {
      response.set_content(envelope(kPayloadTooLarge, "请求内容过大"), kJson);
      return;
    }
    response.set_content(router_.dispatch(request.method, request), kJson);
  };
  server.Get(".*", [this, api](const httplib::Request& request, httplib::Response& response) {
    if (const RawHandler* raw = router_.raw_route(request.path)) {
      RawReply reply = (*raw)();
      response.set_header("Cache-Control", "public, max-age=3600");
      response.set_content(reply.body, reply.content_type.c_str());
      return;
    }
    if (router_.dispatch_file(request, response)) return;
    if (is_api(request.path)) return api(request, response);
    serve_static(options_.dist_dir, request, response);
  });
  server.Post(".*", api);
  auto unsupported = [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(envelope(kMethodNotAllowed, fmt::format("接口不支持 {} 请求", request.method)),
                         kJson);
  };
  server.Put(".*", unsupported);
  server.Delete(".*", unsupported);
  server.Patch(".*", unsupported);

  // Failures httplib detects before any handler (a body over the limit, a
  // request it cannot parse) still leave as an envelope. API answers keep the
  // envelope's rule of HTTP 200 so the page shows the message.
  server.set_error_handler([this](const httplib::Request& request, httplib::Response& response) {
    // A handler's own answer (a file route's error envelope) stands as it is.
    if (!response.body.empty()) return;
    if (!response.has_header("Access-Control-Allow-Origin")) apply_cors(request, response);
    int code = response.status == 413 ? kPayloadTooLarge : kBadRequest;
    std::string msg = response.status == 413 ? "请求内容过大" : "请求格式错误";
    if (is_api(request.path)) response.status = 200;
    response.set_content(envelope(code, msg), kJson);
  });
}

int HttpServer::bind() {
  bound_port_ = options_.port == 0
                    ? server_->bind_to_any_port(options_.host)
                    : (server_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
  return bound_port_;
}

bool HttpServer::run() {
  return server_->listen_after_bind();
}

void HttpServer::stop() {
  server_->stop();
}

}  // namespace tolvane::http
