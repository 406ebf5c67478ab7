// Positions of the store: a plain list, save, delete.
#include "core/clock.h"
#include "core/mobile.h"
#include "core/text_rules.h"
#include "modules/account/employees.h"
#include "modules/module.h"
#include "modules/staff/staff_routes.h"

namespace tolvane::staff {

namespace {

// Message used when a position does not exist, belongs to another store or is deleted.
constexpr const char* kJobMissing = "岗位不存在";

// Lists the store's positions that are not soft-deleted, in id order.
http::ApiResult job_list(modules::Services& services, http::RequestContext& ctx) {
  auto rows =
      services.db.query("SELECT id, name FROM jobs WHERE store_id = ? AND deleted_at IS NULL ORDER BY id",
                        {ctx.caller().store_id});
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& r : *rows) list.push_back({{"id", r.integer("id")}, {"name", r.text("name")}});
  return list;
}

// Saves a position. The name is trimmed and must be 1 to 30 characters as counted by char_count. A
// missing id or an id of 0 or below creates a new position; any other id renames an existing one.
http::ApiResult job_form(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::optional<std::int64_t> id = f.optional_integer("id");
  std::string name(core::trim(f.optional_text("name")));
  if (auto e = f.error()) return std::unexpected(*e);
  if (name.empty()) return http::bad_request("请输入岗位名称");
  if (core::char_count(name) > 30) return http::bad_request("岗位名称不能超过30个字");
  std::int64_t store_id = ctx.caller().store_id;
  if (!id || *id <= 0) {
    auto added =
        services.db.query("INSERT INTO jobs (store_id, name, created_at) VALUES (?, ?, ?) RETURNING id",
                          {store_id, name, core::now_ms()});
    if (!added) return http::internal_error(added.error());
    // INSERT ... RETURNING gives exactly one row on success, so front() holds the new id.
    return nlohmann::json{{"id", added->front().integer("id")}};
  }
  bool missing = false;
  // The rename and the update of the job name copied into employees run in one transaction, so a
  // failure cannot leave the two names disagreeing.
  auto done = services.db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    auto updated =
        tx.query("UPDATE jobs SET name = ? WHERE id = ? AND store_id = ? AND deleted_at IS NULL RETURNING id",
                 {name, *id, store_id});
    if (!updated) return std::unexpected(updated.error());
    // No row returned means the id is missing, deleted or another store's. missing carries that
    // out of the lambda, which returns success without touching any employee.
    missing = updated->empty();
    if (missing) return {};
    // The employees' position name follows the position.
    return account::rename_job_of_employees(tx, *id, name);
  });
  if (!done) return http::internal_error(done.error());
  if (missing) return http::not_found(kJobMissing);
  return nlohmann::json{{"id", *id}};
}

// Soft-deletes a position after two checks, made in one query inside the transaction: it must be
// the store's and not already deleted, and no employee with status 0 or 1 may still hold it.
http::ApiResult job_destroy(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  std::optional<http::ApiError> refusal;
  auto done = services.db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    // Both counts come from scalar subqueries in one statement, so exactly one row always comes
    // back, even for an unknown id.
    auto held = tx.query_one(
        "SELECT (SELECT COUNT(*) FROM jobs WHERE id = ? AND store_id = ? AND deleted_at IS NULL) AS found, "
        "(SELECT COUNT(*) FROM users WHERE job_id = ? AND status IN (0, 1)) AS staff",
        {id, ctx.caller().store_id, id});
    if (!held) return std::unexpected(held.error());
    if ((*held)->integer("found") == 0) {
      refusal = http::ApiError{http::kNotFound, kJobMissing};
      return {};
    }
    // Commission rules are kept per position: a position still held would
    // leave its employees without rules.
    if ((*held)->integer("staff") > 0) {
      refusal = http::ApiError{http::kBadRequest, "该岗位下还有员工，不能删除"};
      return {};
    }
    // Sets deleted_at instead of removing the row, so lists and lookups that filter on deleted_at
    // IS NULL stop seeing the position while the id stays in the table.
    auto gone = tx.query("UPDATE jobs SET deleted_at = ? WHERE id = ?", {core::now_ms(), id});
    if (!gone) return std::unexpected(gone.error());
    return {};
  });
  if (!done) return http::internal_error(done.error());
  if (refusal) return std::unexpected(*refusal);
  return nullptr;
}

}  // namespace

// Listing needs only a signed-in user; creating, renaming and deleting need staff:job.
void register_job_routes(http::Router& router, modules::Services& services) {
  router.post("/api/store/job/list", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return job_list(services, ctx); });
  router.post("/api/store/job/form", http::Permission{"staff:job"},
              [&services](http::RequestContext& ctx) { return job_form(services, ctx); });
  router.post("/api/store/job/destroy", http::Permission{"staff:job"},
              [&services](http::RequestContext& ctx) { return job_destroy(services, ctx); });
}

}  // namespace tolvane::staff
