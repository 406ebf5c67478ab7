#pragma once
// Signed-in sessions: issued at sign-in, looked up by the hash of the bearer
// token on every request, revoked at sign-out or password reset.
#include <cstdint>
#include <expected>
#include <string>

#include "db/database.h"
#include "http/api_result.h"
#include "http/request_context.h"

namespace tolvane::auth {

class Sessions {
 public:
  Sessions(db::Database& db, std::int64_t ttl_ms) : db_(db), ttl_ms_(ttl_ms) {}

  // Creates a session and answers its token (the only time it exists in clear).
  std::expected<std::string, http::ApiError> issue(db::Database& db, std::int64_t user_id,
                                                   std::int64_t store_id);
  std::expected<http::Caller, http::ApiError> authenticate(std::string_view token);
  std::expected<void, http::ApiError> revoke(const std::string& token_hash);
  std::expected<void, http::ApiError> revoke_all(db::Database& db, std::int64_t user_id);
  std::expected<void, http::ApiError> move_to_store(const std::string& token_hash, std::int64_t store_id);

 private:
  db::Database& db_;
  std::int64_t ttl_ms_;
};

}  // namespace tolvane::auth
