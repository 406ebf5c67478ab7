/*
 * Keeps signed-in sessions in the sessions table, keyed by the SHA-256 hex of each bearer token,
 * so the clear token leaves only through issue. authenticate joins the session to its user and
 * store to build a Caller. It refuses revoked, expired or disabled sessions and reloads the user's
 * permission keys each time. revoke and move_to_store then act on the hash carried in that Caller,
 * and revoke_all acts on a user id.
 */
#include "auth/sessions.h"

#include "auth/token.h"
#include "core/clock.h"

namespace tolvane::auth {

using http::fail;
using http::internal_error;

std::expected<std::string, http::ApiError> Sessions::issue(db::Database& db, std::int64_t user_id,
                                                           std::int64_t store_id) {
  std::string token = new_token();
  std::int64_t now = core::now_ms();
  // The row holds only the hash, and expiry is fixed here as now plus ttl_ms_; a seven-day TTL
  // gives now + 604,800,000 ms. This write goes through the Database passed in, not db_.
  auto inserted = db.query(
      "INSERT INTO sessions (token_hash, user_id, store_id, created_at, expires_at) VALUES (?, ?, ?, ?, ?)",
      {sha256_hex(token), user_id, store_id, now, now + ttl_ms_});
  if (!inserted) return internal_error(inserted.error());
  return token;
}

std::expected<http::Caller, http::ApiError> Sessions::authenticate(std::string_view token) {
  std::string hash = sha256_hex(token);
  auto row = db_.query_one(
      "SELECT s.user_id, s.store_id, s.expires_at, s.revoked_at, u.role, u.is_brand_admin, u.status, "
      "st.brand_id FROM sessions s JOIN users u ON u.id = s.user_id JOIN stores st ON st.id = s.store_id "
      "WHERE s.token_hash = ?",
      {hash});
  if (!row) return internal_error(row.error());
  // An unknown token and a revoked session get the same answer, so the reply does not tell them
  // apart.
  if (!*row || !(*row)->is_null("revoked_at")) return fail(http::kUnauthorized, "登录状态已失效，请重新登录");
  const db::Row& r = **row;
  // A session whose expires_at equals the current millisecond already counts as expired.
  if (r.integer("expires_at") <= core::now_ms()) return fail(http::kUnauthorized, "登录已过期，请重新登录");
  if (r.integer("status") != 1) return fail(http::kUnauthorized, "账号已被停用，请联系管理员");
  // Read on every request, so a key taken away works at once.
  auto keys = db_.query("SELECT permission FROM user_permissions WHERE user_id = ?", {r.integer("user_id")});
  if (!keys) return internal_error(keys.error());
  std::vector<std::string> permissions;
  permissions.reserve(keys->size());
  for (const db::Row& key : *keys) permissions.push_back(key.text("permission"));
  return http::Caller{
      .user_id = r.integer("user_id"),
      .store_id = r.integer("store_id"),
      .brand_id = r.integer("brand_id"),
      .role = r.text("role"),
      .is_brand_admin = r.integer("is_brand_admin") != 0,
      .token_hash = std::move(hash),
      .permissions = std::move(permissions),
  };
}

std::expected<void, http::ApiError> Sessions::revoke(const std::string& token_hash) {
  // The revoked_at IS NULL guard keeps the first revocation time when sign-out is repeated.
  auto done = db_.query("UPDATE sessions SET revoked_at = ? WHERE token_hash = ? AND revoked_at IS NULL",
                        {core::now_ms(), token_hash});
  if (!done) return internal_error(done.error());
  return {};
}

std::expected<void, http::ApiError> Sessions::revoke_all(db::Database& db, std::int64_t user_id) {
  auto done = db.query("UPDATE sessions SET revoked_at = ? WHERE user_id = ? AND revoked_at IS NULL",
                       {core::now_ms(), user_id});
  if (!done) return internal_error(done.error());
  return {};
}

std::expected<void, http::ApiError> Sessions::move_to_store(const std::string& token_hash,
                                                            std::int64_t store_id) {
  auto done = db_.query("UPDATE sessions SET store_id = ? WHERE token_hash = ?", {store_id, token_hash});
  if (!done) return internal_error(done.error());
  return {};
}

}  // namespace tolvane::auth
