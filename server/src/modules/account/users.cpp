/*
 * Builds the signed-in user's record for the page, reads a user's permission keys, and checks one
 * key against such a list. user_record gets the user, the session's store and that store's brand
 * in a single query. permission_keys returns the keys sorted, and holds answers from a list it is
 * given without touching the database.
 */
#include "modules/account/users.h"

#include <algorithm>

#include "core/clock.h"
#include "modules/printer/print_config.h"

namespace tolvane::account {

http::ApiResult user_record(db::Database& db, const http::Caller& caller) {
  // The store is joined on the caller's store_id, not on a column of the user, so the record shows
  // the store the session is in. If that store or its brand has no row, the query returns no row
  // at all.
  auto row = db.query_one(
      "SELECT u.id, u.name, u.avatar, u.job, u.mobile, u.created_at, u.mobile_verified_at, u.is_admin, "
      "u.is_brand_admin, u.role, s.id AS store_id, s.name AS store_name, b.id AS brand_id, b.name AS "
      "brand_name "
      "FROM users u JOIN stores s ON s.id = ? JOIN brands b ON b.id = s.brand_id WHERE u.id = ?",
      {caller.store_id, caller.user_id});
  if (!row) return http::internal_error(row.error());
  // An empty result means the user, the session's store or its brand is gone, so the session is
  // answered as expired rather than as a server fault.
  if (!*row) return http::fail(http::kUnauthorized, "登录状态已失效，请重新登录");
  const db::Row& r = **row;
  return nlohmann::json{
      {"id", r.integer("id")},
      {"name", r.text("name")},
      {"avatar", r.text("avatar")},
      {"job", r.text("job")},
      {"mobile", r.text("mobile")},
      {"created_at", core::format_time(r.integer("created_at"))},
      {"mobile_verified_at", r.is_null("mobile_verified_at")
                                 ? nlohmann::json()
                                 : nlohmann::json(core::format_time(r.integer("mobile_verified_at")))},
      {"is_admin", r.integer("is_admin") != 0},
      {"is_brand_admin", r.integer("is_brand_admin") != 0},
      {"role", r.text("role")},
      // The dashboard's banner draws the store's mall code from `qrcode`.
      {"store",
       {{"id", r.integer("store_id")},
        {"name", r.text("store_name")},
        {"qrcode", printer::store_qrcode(r.integer("store_id"))}}},
      {"brand", {{"id", r.integer("brand_id")}, {"name", r.text("brand_name")}}},
  };
}

std::expected<std::vector<std::string>, http::ApiError> permission_keys(db::Database& db,
                                                                        std::int64_t user_id) {
  auto rows =
      db.query("SELECT permission FROM user_permissions WHERE user_id = ? ORDER BY permission", {user_id});
  if (!rows) return http::internal_error(rows.error());
  std::vector<std::string> keys;
  for (const db::Row& row : *rows) keys.push_back(row.text("permission"));
  return keys;
}

bool holds(const std::vector<std::string>& keys, std::string_view key) {
  // An empty key needs no permission, and a "*" entry in the list grants every key.
  if (key.empty()) return true;
  return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return k == "*" || k == key; });
}

}  // namespace tolvane::account
