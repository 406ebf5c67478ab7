#pragma once
// The listening side: the reception reads whole requests off the network,
// httplib parses each one on a worker, and one catch-all per method hands
// /api paths to the router and everything else to the UI folder, with CORS
// for the allowed origins and the body limits.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "http/reception.h"
#include "http/router.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tolvane::http {

struct HttpOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0 picks a free port
  std::filesystem::path dist_dir;
  // JSON bodies stay small; multipart uploads may be larger (the upload
  // routes check their own file limits within this).
  std::size_t max_body_bytes = std::size_t{1024} * 1024;
  std::size_t max_upload_bytes = std::size_t{11} * 1024 * 1024;
  // Origins besides the service's own that may call the API from a page.
  std::set<std::string> allowed_origins = {"app://localhost", "http://app.localhost",
                                           "https://app.localhost"};
  ReceptionOptions reception;
};

class HttpServer {
 public:
  HttpServer(HttpOptions options, const Router& router);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the socket; answers the bound port or -1.
  int bind();
  // Serves until stop(); returns false when listening failed.
  bool run();
  // Safe to call from any thread.
  void stop();
  // One complete request (as the reception frames it) in, its answer out.
  Answer handle(const std::string& request, const Peer& peer);

 private:
  void install();
  bool origin_allowed(const std::string& origin) const;
  void apply_cors(const httplib::Request& request, httplib::Response& response) const;
  std::string refuse(int code, const std::string& path, const std::string& origin) const;

  class Dispatcher;
  HttpOptions options_;
  const Router& router_;
  std::unique_ptr<Dispatcher> server_;
  Reception reception_;
  int bound_port_ = -1;
};

}  // namespace tolvane::http
