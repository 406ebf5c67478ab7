/*
 * Creates the rows that start a tenant, namely a brand, its head store and an owner user, and
 * returns their ids. Every insert asks the database for the new id with RETURNING id. inserted_id
 * turns that result into the id, or into an error string when the query failed or returned no row.
 * create_tenant chains the steps brand → store → owner through the caller's tx handle and stops at
 * the first error. Each step needs the id produced by the one before it. register_store calls it
 * inside services.db.transaction and issues the session through the same tx.
 */
#include "modules/account/brands.h"

#include "core/clock.h"

namespace tolvane::account {

namespace {
// Only the first returned row is read. An empty result is an error rather than a zero id, so a
// caller never links a row to id 0.
std::expected<std::int64_t, std::string> inserted_id(std::expected<db::Rows, std::string> rows) {
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::unexpected(std::string("insert returned no id"));
  return rows->front().integer("id");
}
}  // namespace

// A missing industry is stored as an empty db::Value. is_main is stored as 0 or 1.
std::expected<std::int64_t, std::string> insert_store(db::Database& tx, std::int64_t brand_id,
                                                      const std::string& name,
                                                      std::optional<std::int64_t> industry_id, bool is_main) {
  return inserted_id(
      tx.query("INSERT INTO stores (brand_id, name, industry_id, is_main, created_at) VALUES (?, ?, ?, ?, ?) "
               "RETURNING id",
               {brand_id, name, industry_id ? db::Value{*industry_id} : db::Value{}, std::int64_t{is_main},
                core::now_ms()}));
}

// mobile_verified_at and created_at get the same timestamp. Every user made here counts as having
// verified the mobile.
std::expected<std::int64_t, std::string> insert_user(db::Database& tx, const NewUser& user) {
  std::int64_t now = core::now_ms();
  auto id = inserted_id(tx.query(
      "INSERT INTO users (store_id, mobile, password_hash, name, job, role, is_admin, is_brand_admin, "
      "mobile_verified_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      {user.store_id, user.mobile, user.password_hash, user.name, user.job, user.role,
       std::int64_t{user.is_admin}, std::int64_t{user.is_brand_admin}, now, now}));
  // If the user insert fails, no permission rows are attempted.
  if (!id) return id;
  // Writes one user_permissions row per key, in list order. An empty list grants nothing. If a
  // grant fails partway, the rows already inserted stay in tx, and the caller's transaction
  // decides what happens to them.
  for (const std::string& key : user.permissions) {
    auto granted = tx.query("INSERT INTO user_permissions (user_id, permission) VALUES (?, ?)", {*id, key});
    if (!granted) return std::unexpected(granted.error());
  }
  return id;
}

// The brand takes the store name, so a store named "Lakeside" also founds brand "Lakeside". The
// owner's job is fixed as "店长", whatever owner_name says. The owner gets role "owner", both admin
// flags, and the single wildcard key "*".
std::expected<NewTenant, std::string> create_tenant(db::Database& tx, const std::string& store_name,
                                                    std::optional<std::int64_t> industry_id,
                                                    const std::string& mobile,
                                                    const std::string& password_hash,
                                                    const std::string& owner_name) {
  NewTenant tenant;
  auto brand = inserted_id(tx.query("INSERT INTO brands (name, created_at) VALUES (?, ?) RETURNING id",
                                    {store_name, core::now_ms()}));
  if (!brand) return std::unexpected(brand.error());
  tenant.brand_id = *brand;
  auto store = insert_store(tx, tenant.brand_id, store_name, industry_id, true);
  if (!store) return std::unexpected(store.error());
  tenant.store_id = *store;
  auto owner = insert_user(tx, {.store_id = tenant.store_id,
                                .mobile = mobile,
                                .password_hash = password_hash,
                                .name = owner_name,
                                .job = "店长",
                                .role = "owner",
                                .is_admin = true,
                                .is_brand_admin = true,
                                .permissions = {"*"}});
  if (!owner) return std::unexpected(owner.error());
  tenant.owner_id = *owner;
  return tenant;
}

}  // namespace tolvane::account
