// The stores of the caller's brand and switching between them.
#include "modules/account/routes.h"
#include "modules/account/users.h"

namespace tolvane::account {

namespace {

using modules::Services;

// Reduces a stores row to the fields the store list shows. is_main becomes a boolean.
nlohmann::json store_entry(const db::Row& row) {
  return {{"id", row.integer("id")},
          {"name", row.text("name")},
          {"avatar", row.text("avatar")},
          {"is_main", row.integer("is_main") != 0},
          {"contact_name", row.text("contact_name")},
          {"contact_mobile", row.text("contact_mobile")},
          {"province", row.text("province")},
          {"city", row.text("city")},
          {"area", row.text("area")},
          {"address", row.text("address")}};
}

// A brand administrator gets every store of the brand with the head store first, then the rest by
// id. Anyone else gets a one-element list holding only their current store.
http::ApiResult brand_stores(Services& services, http::RequestContext& ctx) {
  const http::Caller& caller = ctx.caller();
  constexpr const char* kColumns =
      "SELECT id, name, avatar, is_main, contact_name, contact_mobile, province, city, area, address FROM "
      "stores ";
  // Anybody but a brand administrator only ever sees the store at hand.
  auto rows = caller.is_brand_admin
                  ? services.db.query(std::string(kColumns) + "WHERE brand_id = ? ORDER BY is_main DESC, id",
                                      {caller.brand_id})
                  : services.db.query(std::string(kColumns) + "WHERE id = ?", {caller.store_id});
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& row : *rows) list.push_back(store_entry(row));
  return list;
}

// The flow is: check the caller is a brand administrator, then check the store belongs to the
// caller's brand, then move the session, then answer with the refreshed user record.
http::ApiResult switch_store(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t store_id = f.integer("store_id");
  if (auto e = f.error()) return std::unexpected(*e);
  // Copied rather than referenced, so store_id can be changed for the reply below without altering
  // the request's own caller.
  http::Caller caller = ctx.caller();
  if (!caller.is_brand_admin) return http::fail(http::kForbidden, "只有品牌管理员可以切换门店");
  // The brand_id condition means an id from another brand gets the same "not found" reply as an id
  // that does not exist.
  auto store = services.db.query_one("SELECT id FROM stores WHERE id = ? AND brand_id = ?",
                                     {store_id, caller.brand_id});
  if (!store) return http::internal_error(store.error());
  if (!*store) return http::not_found("门店不存在");
  // The session is moved before the reply is built. Later requests on this token act in the new
  // store.
  if (auto moved = services.sessions.move_to_store(caller.token_hash, store_id); !moved)
    return std::unexpected(moved.error());
  caller.store_id = store_id;
  return user_record(services.db, caller);
}

}  // namespace

// Both routes need a session. The switch route does its own brand-administrator check.
void register_store_routes(http::Router& router, Services& services) {
  router.post("/api/store/account/brand-stores", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return brand_stores(services, ctx); });
  router.post("/api/store/account/switch-store", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return switch_store(services, ctx); });
}

}  // namespace tolvane::account

namespace tolvane::modules {

// Adds every account route: sign-in first, then the store routes.
void register_account(http::Router& router, Services& services) {
  account::register_auth_routes(router, services);
  account::register_store_routes(router, services);
}

}  // namespace tolvane::modules
