/*
 * Writes staff users: creating, editing and closing their accounts, and renaming their position.
 * create_employee builds on insert_user from brands.cpp and then sets the columns insert_user
 * leaves out. Permissions are rewritten wholesale by deleting every key and inserting the new
 * list, never by merging. A removed employee's row is kept but closed, and its mobile is rewritten
 * so the number can be used again. Every function takes a db handle and returns the database error
 * as a string.
 */
#include "modules/account/employees.h"

#include "core/clock.h"
#include "modules/account/brands.h"

namespace tolvane::account {

namespace {

constexpr const char* kUnusablePassword = "!";  // no argon2id text: never verifies

// Clears first, so keys missing from the new list are revoked. An empty list leaves the user with
// no keys.
std::expected<void, std::string> replace_permissions(db::Database& tx, std::int64_t user_id,
                                                     const std::vector<std::string>& keys) {
  auto cleared = tx.query("DELETE FROM user_permissions WHERE user_id = ?", {user_id});
  if (!cleared) return std::unexpected(cleared.error());
  for (const std::string& key : keys) {
    auto added = tx.query("INSERT INTO user_permissions (user_id, permission) VALUES (?, ?)", {user_id, key});
    if (!added) return std::unexpected(added.error());
  }
  return {};
}

// An absent job_id becomes a null column rather than 0.
db::Value job_value(const EmployeeFields& fields) {
  return fields.job_id ? db::Value(*fields.job_id) : db::Value(std::monostate{});
}

}  // namespace

// Pass the edited user's own id as except_user_id, so that user's current mobile does not count
// against them. A closed account's mobile starts with "closed:", so it never matches a real
// number.
std::expected<bool, std::string> mobile_taken(db::Database& db, const std::string& mobile,
                                              std::int64_t except_user_id) {
  auto row = db.query_one("SELECT id FROM users WHERE mobile = ? AND id <> ?", {mobile, except_user_id});
  if (!row) return std::unexpected(row.error());
  return row->has_value();
}

// Two writes are needed because insert_user takes no avatar, job_id or status. Enabled becomes
// status 1 and disabled becomes 0, and login refuses any status other than 1.
std::expected<std::int64_t, std::string> create_employee(db::Database& tx, std::int64_t store_id,
                                                         const EmployeeFields& fields) {
  auto id = insert_user(tx, {.store_id = store_id,
                             .mobile = fields.mobile,
                             .password_hash = fields.password_hash.value_or(kUnusablePassword),
                             .name = fields.name,
                             .job = fields.job_name,
                             .role = "staff",
                             .permissions = fields.permissions});
  if (!id) return id;
  auto set = tx.query("UPDATE users SET avatar = ?, job_id = ?, status = ? WHERE id = ?",
                      {fields.avatar, job_value(fields), std::int64_t{fields.enabled ? 1 : 0}, *id});
  if (!set) return std::unexpected(set.error());
  return *id;
}

std::expected<void, std::string> update_employee(db::Database& tx, std::int64_t id,
                                                 const EmployeeFields& fields) {
  // Every listed column is overwritten, so a caller must send the full current values. An empty
  // avatar clears it.
  auto set = tx.query(
      "UPDATE users SET name = ?, avatar = ?, mobile = ?, job_id = ?, job = ?, status = ? WHERE id = ?",
      {fields.name, fields.avatar, fields.mobile, job_value(fields), fields.job_name,
       std::int64_t{fields.enabled ? 1 : 0}, id});
  if (!set) return std::unexpected(set.error());
  // Only a supplied hash replaces the password, so a form with no new password keeps the old one.
  if (fields.password_hash) {
    auto pw = tx.query("UPDATE users SET password_hash = ? WHERE id = ?", {*fields.password_hash, id});
    if (!pw) return std::unexpected(pw.error());
  }
  // Runs last, so the permissions end up exactly as in fields.permissions.
  return replace_permissions(tx, id, fields.permissions);
}

std::expected<void, std::string> remove_employee(db::Database& tx, std::int64_t id) {
  // The mobile becomes something like "closed:42:" followed by the current millisecond count. It
  // is unique per id and removal time, and it no longer matches the person's number. Status 2
  // makes login answer "该账号已注销".
  auto closed = tx.query("UPDATE users SET status = 2, mobile = ?, password_hash = ? WHERE id = ?",
                         {"closed:" + std::to_string(id) + ":" + std::to_string(core::now_ms()),
                          std::string(kUnusablePassword), id});
  if (!closed) return std::unexpected(closed.error());
  // An empty key list revokes every permission.
  return replace_permissions(tx, id, {});
}

std::expected<void, std::string> rename_job_of_employees(db::Database& tx, std::int64_t job_id,
                                                         const std::string& name) {
  // Updates every user with this job_id. Users whose job_id is null keep their job text.
  auto renamed = tx.query("UPDATE users SET job = ? WHERE job_id = ?", {name, job_id});
  if (!renamed) return std::unexpected(renamed.error());
  return {};
}

}  // namespace tolvane::account
