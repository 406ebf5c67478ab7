#pragma once
// Exact-path routing of /api requests. A module registers its handlers with
// the access they need; the router parses and checks the body, runs the
// sign-in check and wraps every answer in the envelope.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "http/api_result.h"
#include "http/request_context.h"

namespace httplib {
struct Response;
}

namespace tolvane::http {

enum class Access { kPublic, kSignedIn };

// A signed-in route that also needs this permission key; a caller without it
// gets a 403 before the handler runs, whatever the page shows or hides.
struct Permission {
  std::string key;
};

using Handler = std::function<ApiResult(RequestContext&)>;
// Resolves a bearer token to its caller, or answers a 401 error.
using Authenticator = std::function<std::expected<Caller, ApiError>(std::string_view token)>;

// A GET route answering bytes instead of an envelope (pictures the service
// draws itself).
struct RawReply {
  std::string content_type;
  std::string body;
};
using RawHandler = std::function<RawReply()>;

// A GET route answering a file (a download or a stored upload) instead of an
// envelope; its failures still answer an envelope, with the code as the HTTP
// status so a download never saves an error as the file.
struct FileReply {
  std::string content_type;
  std::string body;
  std::string cache_control = "no-store";
  std::string download_name;  // saved under this name when not empty
};
using FileHandler = std::function<std::expected<FileReply, ApiError>(RequestContext&)>;

// One registered route as the rights review sees it.
struct RouteInfo {
  std::string method;
  std::string path;
  Access access;
  std::string permission;  // empty: the access alone decides
  auto operator<=>(const RouteInfo&) const = default;
};

class Router {
 public:
  // Every route: envelope, file and picture routes alike.
  std::vector<RouteInfo> routes() const;
  void get_raw(std::string path, RawHandler handler) {
    raw_routes_.emplace(std::move(path), std::move(handler));
  }
  const RawHandler* raw_route(const std::string& path) const {
    auto it = raw_routes_.find(path);
    return it == raw_routes_.end() ? nullptr : &it->second;
  }
  // `path` ending in "/" takes every path below it.
  void get_file(std::string path, Access access, FileHandler handler) {
    file_routes_.emplace(std::move(path), FileRoute{access, std::move(handler)});
  }
  // Answers true when a file route took the request.
  bool dispatch_file(const httplib::Request& request, httplib::Response& response) const;
  void get(std::string path, Access access, Handler handler);
  void post(std::string path, Access access, Handler handler);
  void get(std::string path, Permission permission, Handler handler);
  void post(std::string path, Permission permission, Handler handler);
  void set_authenticator(Authenticator authenticator) { authenticator_ = std::move(authenticator); }

  // Runs the route for `method` and the request's path; always answers an
  // envelope.
  std::string dispatch(const std::string& method, const httplib::Request& request) const;

 private:
  struct Route {
    Access access;
    Handler handler;
    std::string permission;  // empty: signing in is enough
  };
  void add(std::string method, std::string path, Access access, Handler handler, std::string permission = {});
  ApiResult run(const Route& route, const httplib::Request& request) const;

  std::map<std::pair<std::string, std::string>, Route, std::less<>> routes_;
  struct FileRoute {
    Access access;
    FileHandler handler;
  };
  std::expected<std::optional<Caller>, ApiError> authenticate(Access access,
                                                              const httplib::Request& request) const;

  std::map<std::string, RawHandler, std::less<>> raw_routes_;
  std::map<std::string, FileRoute, std::less<>> file_routes_;
  Authenticator authenticator_;
};

}  // namespace tolvane::http
