/*
 * Adapts httplib's parsing and routing to a reception that frames requests itself. handle() wraps
 * each complete request in an in-memory stream, lets the Dispatcher parse and route it, and
 * returns the bytes httplib wrote plus whether the connection must close. install() registers a
 * CORS pre-routing handler, one catch-all per method and an error handler; GET tries raw routes,
 * file routes, /api and then static files, while POST always goes to the router. refuse() builds
 * the raw response for requests the reception rejects before any worker. The service's own page
 * only counts as an allowed origin after bind() has set bound_port_.
 */
#include "http/http_server.h"

#include <httplib.h>

#include <algorithm>

#include <fmt/format.h>

#include "http/envelope.h"
#include "http/static_files.h"

namespace tolvane::http {

// httplib's request parsing and routing, fed from memory: the reception
// has already read the whole request.
class HttpServer::Dispatcher : public httplib::Server {
 public:
  using httplib::Server::process_request;
};

namespace {

// One request in, its answer out.
class MemoryStream : public httplib::Stream {
 public:
  // The stream keeps references, not copies, so the request and peer must outlive it; in handle()
  // it lives for a single call.
  MemoryStream(const std::string& request, const Peer& peer) : request_(request), peer_(peer) {}
  // Reports data while unread bytes remain; once position_ reaches the end, read() returns 0.
  bool is_readable() const override { return position_ < request_.size(); }
  bool is_writable() const override { return true; }
  // Copies at most size bytes from the current position: a 100-byte request read with size 64
  // gives 64, then 36, then 0.
  ssize_t read(char* ptr, size_t size) override {
    std::size_t n = std::min(size, request_.size() - position_);
    std::copy_n(request_.data() + position_, n, ptr);
    position_ += n;
    return static_cast<ssize_t>(n);
  }
  // Writes never fail or block; everything httplib writes is appended to the answer that the
  // reception sends later.
  ssize_t write(const char* ptr, size_t size) override {
    answer_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_.remote_ip;
    port = peer_.remote_port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_.local_ip;
    port = peer_.local_port;
  }
  // Exposes the connection's descriptor from the peer; reads and writes through this stream never
  // touch it.
  socket_t socket() const override { return peer_.fd; }
  // Moves the written bytes out, so call it once, after process_request has finished.
  std::string take_answer() { return std::move(answer_); }

 private:
  const std::string& request_;
  const Peer& peer_;
  std::size_t position_ = 0;
  std::string answer_;
};

constexpr const char* kJson = "application/json; charset=utf-8";

// Matches /api itself and paths under it, but no sibling prefix: "/api/users" is true, "/apidocs"
// is false.
bool is_api(const std::string& path) {
  return path == "/api" || path.starts_with("/api/");
}
}  // namespace

// options_ is initialised before reception_ by declaration order, and the body_limit lambda reads
// options_ through this at framing time. The lambdas capture this, which stays valid because the
// class can be neither copied nor moved.
HttpServer::HttpServer(HttpOptions options, const Router& router)
    : options_(std::move(options)),
      router_(router),
      server_(std::make_unique<Dispatcher>()),
      reception_(options_.reception,
                 ReceptionHandler{
                     [this](const std::string& request, const Peer& peer) { return handle(request, peer); },
                     [this](int code, const std::string& path, const std::string& origin) {
                       return refuse(code, path, origin);
                     },
                     FramerLimits{.body_limit = [this](std::string_view, std::string_view content_type) {
                       // Only uploads come as multipart; everything else is a small JSON body.
                       return content_type.starts_with("multipart/form-data") ? options_.max_upload_bytes
                                                                              : options_.max_body_bytes;
                     }}}) {
  // Routes are registered here, before bind() or run() can deliver any request.
  install();
}

Answer HttpServer::handle(const std::string& request, const Peer& peer) {
  MemoryStream stream(request, peer);
  bool closed = false;
  // The answer closes the connection when httplib flags it closed or reports that processing
  // failed.
  bool written = server_->process_request(stream, false, closed, nullptr);
  return Answer{stream.take_answer(), closed || !written};
}

// Builds a complete raw HTTP/1.1 response, because the request never reached httplib. Any code
// other than kPayloadTooLarge is answered as a bad request, and the response always ends the
// connection.
std::string HttpServer::refuse(int code, const std::string& path, const std::string& origin) const {
  std::string body = code == kPayloadTooLarge ? envelope(kPayloadTooLarge, "请求内容过大")
                                              : envelope(kBadRequest, "请求格式错误");
  // API answers keep the envelope's rule of HTTP 200 so the page shows the message.
  std::string status = is_api(path)               ? "200 OK"
                       : code == kPayloadTooLarge ? "413 Payload Too Large"
                                                  : "400 Bad Request";
  // The Origin is echoed back only when it is allowed, with Vary so that caches keep a separate
  // copy per origin.
  std::string cors = !origin.empty() && origin_allowed(origin)
                         ? fmt::format("Access-Control-Allow-Origin: {}\r\nVary: Origin\r\n", origin)
                         : std::string();
  return fmt::format(
      "HTTP/1.1 {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: no-store\r\n{}"
      "Connection: close\r\n\r\n{}",
      status, kJson, body.size(), cors, body);
}

HttpServer::~HttpServer() = default;

// allowed_origins is checked first; otherwise the origin must be plain http on a loopback name or
// the configured host, at the bound port. Before bind(), bound_port_ is -1, so none of these forms
// match a real origin.
bool HttpServer::origin_allowed(const std::string& origin) const {
  if (options_.allowed_origins.contains(origin)) return true;
  // The page served by this service itself, under whichever loopback name
  // the browser used.
  for (const char* host : {"127.0.0.1", "localhost", "[::1]"}) {
    if (origin == fmt::format("http://{}:{}", host, bound_port_)) return true;
  }
  return origin == fmt::format("http://{}:{}", options_.host, bound_port_);
}

// Leaves the response untouched for a missing or unlisted origin, so the browser blocks the
// cross-origin read.
void HttpServer::apply_cors(const httplib::Request& request, httplib::Response& response) const {
  std::string origin = request.get_header_value("Origin");
  if (origin.empty() || !origin_allowed(origin)) return;
  response.set_header("Access-Control-Allow-Origin", origin);
  response.set_header("Vary", "Origin");
}

void HttpServer::install() {
  httplib::Server& server = *server_;
  // The reception enforces the limits before a worker sees the request;
  // this stays as a second guard.
  server.set_payload_max_length(std::max(options_.max_body_bytes, options_.max_upload_bytes));
  server.set_keep_alive_max_count(1000);
  // The reception's idle limit is truncated to whole seconds here: 5000 ms gives 5.
  server.set_keep_alive_timeout(
      std::chrono::duration_cast<std::chrono::seconds>(options_.reception.idle_keep_alive).count());

  // Runs before routing for every method, so the CORS headers are set even on preflight answers.
  server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    apply_cors(request, response);
    if (request.method == "OPTIONS") {
      response.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
      response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
      response.set_header("Access-Control-Max-Age", "600");
      // A preflight is answered here with 204 and no body, so OPTIONS never reaches a route.
      response.status = 204;
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // Shared by GET under /api and by every POST. Multipart bodies skip the JSON limit because
  // max_upload_bytes bounds them; a larger JSON body gets the payload-too-large envelope instead
  // of reaching the router.
  auto api = [this](const httplib::Request& request, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    if (!request.is_multipart_form_data() && request.body.size() > options_.max_body_bytes) {
      response.set_content(envelope(kPayloadTooLarge, "请求内容过大"), kJson);
      return;
    }
    response.set_content(router_.dispatch(request.method, request), kJson);
  };
  // GET tries raw routes, file routes, the API router and finally the static UI folder, in that
  // order; the first match answers.
  server.Get(".*", [this, api](const httplib::Request& request, httplib::Response& response) {
    if (const RawHandler* raw = router_.raw_route(request.path)) {
      RawReply reply = (*raw)();
      // Raw replies may be cached for an hour, unlike API answers.
      response.set_header("Cache-Control", "public, max-age=3600");
      response.set_content(reply.body, reply.content_type.c_str());
      return;
    }
    if (router_.dispatch_file(request, response)) return;
    if (is_api(request.path)) return api(request, response);
    serve_static(options_.dist_dir, request, response);
  });
  server.Post(".*", api);
  // PUT, DELETE and PATCH each get a method-not-allowed envelope that names the method.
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
    // CORS is added only when the header is not already there, so it is never set twice.
    if (!response.has_header("Access-Control-Allow-Origin")) apply_cors(request, response);
    // Only httplib's 413 maps to the payload-too-large code; any other error status becomes a bad
    // request.
    int code = response.status == 413 ? kPayloadTooLarge : kBadRequest;
    std::string msg = response.status == 413 ? "请求内容过大" : "请求格式错误";
    if (is_api(request.path)) response.status = 200;
    response.set_content(envelope(code, msg), kJson);
  });
}

// Stores the port for origin_allowed; with port 0 this is the port the system picked.
int HttpServer::bind() {
  bound_port_ = reception_.bind(options_.host, options_.port);
  return bound_port_;
}

// Blocks the calling thread, which serves as one of the workers, until stop().
bool HttpServer::run() {
  return reception_.run();
}

void HttpServer::stop() {
  reception_.stop();
}

}  // namespace tolvane::http
