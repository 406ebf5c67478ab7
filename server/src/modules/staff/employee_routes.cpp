// Employees of the store: list, detail, save, delete, binding code and the
// permission tree of the form.
#include <fmt/format.h>

#include "core/clock.h"
#include "core/mobile.h"
#include "db/substring_search.h"
#include "http/paging.h"
#include "modules/account/employees.h"
#include "modules/account/users.h"
#include "modules/staff/permission_tree.h"
#include "modules/staff/staff_form.h"
#include "modules/staff/staff_routes.h"

namespace tolvane::staff {

namespace {

// One not-found message for every lookup through staff_row, so a missing employee and one of
// another store get the same answer.
constexpr const char* kStaffMissing = "员工不存在";
constexpr std::int64_t kDefaultPageSize = 20;

// Builds an employee's JSON from a row of kStaffColumns; job is null when job_id is null, and
// otherwise an object holding the id and the joined job name.
nlohmann::json staff_json(const db::Row& r) {
  nlohmann::json job = nullptr;
  if (!r.is_null("job_id")) job = {{"id", r.integer("job_id")}, {"name", r.text("job_name")}};
  return {{"id", r.integer("id")},
          {"name", r.text("name")},
          {"avatar", r.text("avatar")},
          {"mobile", r.text("mobile")},
          {"job_id", r.is_null("job_id") ? nlohmann::json() : nlohmann::json(r.integer("job_id"))},
          {"job", std::move(job)},
          {"status", r.integer("status")},
          {"created_at", core::format_time(r.integer("created_at"))}};
}

// The LEFT JOIN keeps employees whose job_id is null, and the trailing space lets a WHERE clause
// be appended directly.
constexpr const char* kStaffColumns =
    "SELECT u.id, u.name, u.avatar, u.mobile, u.job_id, u.status, u.created_at, j.name AS job_name "
    "FROM users u LEFT JOIN jobs j ON j.id = u.job_id ";
// Employees are the store's users other than its administrator; closed
// accounts are gone from every list.
constexpr const char* kStaffOfStore = "WHERE u.store_id = ? AND u.is_admin = 0 AND u.status IN (0, 1)";

// Filters by a trimmed name substring and an optional status. The same where text and params serve
// both the count and the page query, and size and offset are appended only after the count has
// run, so the count's placeholders still match its parameters.
http::ApiResult staff_list(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  http::Paging paging = http::read_paging(f, kDefaultPageSize);
  std::string name(core::trim(f.optional_text("name")));
  std::optional<std::int64_t> status = f.optional_integer("status");
  if (auto e = f.error()) return std::unexpected(*e);
  std::string where = kStaffOfStore;
  db::Params params{ctx.caller().store_id};
  // ESCAPE names the backslash as the escape character of the pattern that like_contains builds.
  if (!name.empty()) {
    where += " AND u.name LIKE ? ESCAPE '\\'";
    params.emplace_back(db::like_contains(name));
  }
  if (status) {
    where += " AND u.status = ?";
    params.emplace_back(*status);
  }
  auto total = services.db.query_one("SELECT COUNT(*) AS n FROM users u " + where, params);
  if (!total) return http::internal_error(total.error());
  params.emplace_back(paging.size);
  params.emplace_back(paging.offset());
  // Ordering by id keeps page boundaries stable from one request to the next.
  auto rows = services.db.query(kStaffColumns + where + " ORDER BY u.id LIMIT ? OFFSET ?", params);
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& r : *rows) list.push_back(staff_json(r));
  return nlohmann::json{{"list", std::move(list)}, {"total", (*total)->integer("n")}};
}

// Loads one employee with the same filter as the list, so the administrator, closed accounts and
// other stores' users all come back as not found.
std::expected<db::Row, http::ApiError> staff_row(db::Database& db, std::int64_t store_id, std::int64_t id) {
  auto row = db.query_one(std::string(kStaffColumns) + kStaffOfStore + " AND u.id = ?", {store_id, id});
  if (!row) return http::internal_error(row.error());
  if (!*row) return http::not_found(kStaffMissing);
  return std::move(**row);
}

http::ApiResult staff_detail(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  auto row = staff_row(services.db, ctx.caller().store_id, id);
  if (!row) return std::unexpected(row.error());
  // Holds the employee's stored keys, which the form shows as checked.
  auto keys = account::permission_keys(services.db, id);
  if (!keys) return std::unexpected(keys.error());
  nlohmann::json staff = staff_json(*row);
  // The password never leaves the service; an empty one on save keeps it.
  staff["password"] = "";
  staff["permissions"] = *keys;
  return staff;
}

// Handles both creating and editing; an id above 0 means edit. For an edit, the stored row and
// keys are loaded first, and the stored keys let read_staff_form accept rights the employee
// already holds.
http::ApiResult staff_save(modules::Services& services, http::RequestContext& ctx) {
  const http::Caller& caller = ctx.caller();
  std::optional<std::int64_t> id = ctx.body().optional_integer("id");
  bool editing = id && *id > 0;
  std::vector<std::string> stored_keys;
  std::optional<db::Row> stored;
  if (editing) {
    auto row = staff_row(services.db, caller.store_id, *id);
    if (!row) return std::unexpected(row.error());
    stored = std::move(*row);
    auto keys = account::permission_keys(services.db, *id);
    if (!keys) return std::unexpected(keys.error());
    stored_keys = std::move(*keys);
  }
  auto form = read_staff_form(services.db, ctx, stored_keys);
  if (!form) return std::unexpected(form.error());
  account::EmployeeFields& fields = form->fields;
  // When an edit omits status, the stored status is kept; read_staff_form would otherwise have
  // defaulted it to enabled.
  if (editing && !form->status_sent) fields.enabled = stored->integer("status") == 1;
  // Checked before the transaction: callers cannot stop their own account, though they may edit
  // its other fields.
  if (editing && *id == caller.user_id && !fields.enabled) return http::bad_request("不能停用自己的账号");

  // A refusal is recorded inside the transaction and returned after it. The lambda still returns
  // success, so nothing written is rolled back as an error and the client gets the refusal rather
  // than an internal error.
  std::optional<http::ApiError> refusal;
  std::int64_t saved_id = editing ? *id : 0;
  auto done = services.db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    // saved_id is excluded from the check and is 0 when creating, so an employee who keeps their
    // own number is not refused.
    auto taken = account::mobile_taken(tx, fields.mobile, saved_id);
    if (!taken) return std::unexpected(taken.error());
    if (*taken) {
      refusal = http::ApiError{http::kBadRequest, "该手机号已被使用"};
      return {};
    }
    if (!editing) {
      auto created = account::create_employee(tx, caller.store_id, fields);
      if (!created) return std::unexpected(created.error());
      // saved_id carries the new employee's id out of the transaction for the response.
      saved_id = *created;
      return {};
    }
    if (auto updated = account::update_employee(tx, saved_id, fields); !updated) return updated;
    // A stopped employee or a changed password ends every open session now,
    // not at the token's expiry.
    if (!fields.enabled || fields.password_hash) {
      if (auto revoked = services.sessions.revoke_all(tx, saved_id); !revoked)
        return std::unexpected(revoked.error().msg);
    }
    return {};
  });
  if (!done) return http::internal_error(done.error());
  if (refusal) return std::unexpected(*refusal);
  return nlohmann::json{{"id", saved_id}};
}

// Refuses the caller's own id first, then requires the employee to belong to the caller's store.
// Removal and session revocation share one transaction, so a removed employee keeps no open
// session.
http::ApiResult staff_destroy(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  if (id == ctx.caller().user_id) return http::bad_request("不能删除自己的账号");
  auto row = staff_row(services.db, ctx.caller().store_id, id);
  if (!row) return std::unexpected(row.error());
  auto done = services.db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    if (auto removed = account::remove_employee(tx, id); !removed) return removed;
    if (auto revoked = services.sessions.revoke_all(tx, id); !revoked)
      return std::unexpected(revoked.error().msg);
    return {};
  });
  if (!done) return http::internal_error(done.error());
  // Success answers with JSON null.
  return nullptr;
}

// The picture the employee scans to bind the store's official account; the
// service draws it at its own /qrcode.
http::ApiResult staff_qrcode(modules::Services& services, http::RequestContext& ctx) {
  // The id comes from the query string because this is a GET route; a non-numeric id becomes a bad
  // request instead of an exception escaping the handler.
  std::int64_t id = 0;
  try {
    id = std::stoll(ctx.query("id"));
  } catch (const std::exception&) {
    return http::bad_request("参数 id 格式错误，应为整数");
  }
  auto row = staff_row(services.db, ctx.caller().store_id, id);
  if (!row) return std::unexpected(row.error());
  std::string code = fmt::format("tolvane://staff/{}/{}", ctx.caller().store_id, id);
  return nlohmann::json{{"url", ctx.own_origin() + "/qrcode?code=" + code}};
}

}  // namespace

// Every route except the list needs staff:form; permission_tree takes no services, so its handler
// captures nothing.
void register_employee_routes(http::Router& router, modules::Services& services) {
  // The counter credits sales to staff and the appointment form books them:
  // the list is every signed-in user's.
  router.post("/api/store/staff/list", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return staff_list(services, ctx); });
  router.post("/api/store/staff/detail", http::Permission{"staff:form"},
              [&services](http::RequestContext& ctx) { return staff_detail(services, ctx); });
  router.post("/api/store/staff/form", http::Permission{"staff:form"},
              [&services](http::RequestContext& ctx) { return staff_save(services, ctx); });
  router.post("/api/store/staff/destroy", http::Permission{"staff:form"},
              [&services](http::RequestContext& ctx) { return staff_destroy(services, ctx); });
  router.get("/api/store/staff/qrcode", http::Permission{"staff:form"},
             [&services](http::RequestContext& ctx) { return staff_qrcode(services, ctx); });
  router.post("/api/store/staff/permission", http::Permission{"staff:form"},
              [](http::RequestContext&) -> http::ApiResult { return permission_tree(); });
}

}  // namespace tolvane::staff
