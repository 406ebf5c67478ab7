#pragma once
// The listening side: httplib underneath, one catch-all per method that
// hands /api paths to the router and everything else to the UI folder, CORS
// for the allowed origins, and the body limit.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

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
  std::size_t worker_threads = 32;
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

 private:
  void install();
  bool origin_allowed(const std::string& origin) const;
  void apply_cors(const httplib::Request& request, httplib::Response& response) const;

  HttpOptions options_;
  const Router& router_;
  std::unique_ptr<httplib::Server> server_;
  int bound_port_ = -1;
};

}  // namespace tolvane::http
