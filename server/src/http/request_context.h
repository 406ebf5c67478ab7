#pragma once
// What a handler gets: the parsed body, the query, and for signed-in routes
// the caller, whose store scopes every query the handler runs.
#include <cstdint>
#include <optional>
#include <string>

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
  // "http://host:port" as the client addressed this service, for links to
  // files the service itself serves.
  std::string own_origin() const;

 private:
  const httplib::Request& request_;
  nlohmann::json body_;
  std::optional<Caller> caller_;
};

}  // namespace tolvane::http
