#pragma once
// What a handler gets: the parsed body, the query, and for signed-in routes
// the caller, whose store scopes every query the handler runs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/fields.h"

namespace httplib {
struct Request;
}

namespace tolvane::http {

struct Caller {
  std::int64_t user_id = 0;
  std::int64_t store_id = 0;  // the store this session works in now
  std::int64_t brand_id = 0;
  std::string role;
  bool is_brand_admin = false;
  std::string token_hash;
  // The user's permission keys, read with the session; "*" grants every key.
  std::vector<std::string> permissions;

  bool has_permission(std::string_view key) const {
    for (const std::string& held : permissions)
      if (held == "*" || held == key) return true;
    return false;
  }
};

struct UploadedFile {
  std::string filename;
  std::string content_type;
  std::string content;
};

class RequestContext {
 public:
  RequestContext(const httplib::Request& request, nlohmann::json body, std::optional<Caller> caller)
      : request_(request), body_(std::move(body)), caller_(std::move(caller)) {}

  Fields body() const { return Fields(body_); }
  const nlohmann::json& json() const { return body_; }
  // A query parameter, empty when absent.
  std::string query(const std::string& name) const;
  // A file field of a multipart request.
  std::optional<UploadedFile> file(const std::string& field) const;
  const std::string& path() const;
  // Set on routes that require sign-in (the router refuses the rest).
  // NOLINTNEXTLINE(bugprone-unchecked-optional-access): set on every signed-in route
  const Caller& caller() const { return *caller_; }
  // False on public routes, where nobody is signed in.
  bool has_permission(std::string_view key) const { return caller_ && caller_->has_permission(key); }
  // "http://host:port" as the client addressed this service, for links to
  // files the service itself serves.
  std::string own_origin() const;
  // The client's network address (for limits per address).
  const std::string& remote_address() const;

 private:
  const httplib::Request& request_;
  nlohmann::json body_;
  std::optional<Caller> caller_;
};

}  // namespace tolvane::http
