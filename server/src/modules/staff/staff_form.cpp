/*
 * Reads and checks the staff form body into a StaffForm for staff_save. Text fields are trimmed
 * and checked for length and format, a password is hashed when one is given, a position is checked
 * against the caller's store, and the permission list is filtered down to known keys. Each failure
 * comes back as an ApiError the route can return as it is. On success, fields hold what to write
 * and status_sent tells whether the client gave a status.
 */
#include "modules/staff/staff_form.h"

#include <algorithm>

#include "auth/password.h"
#include "core/mobile.h"
#include "core/text_rules.h"
#include "http/permission_keys.h"

namespace tolvane::staff {

namespace {

// The name is measured in characters, the avatar in bytes through size(), and the password in
// characters, 6 to 16.
constexpr std::size_t kMaxName = 30;
constexpr std::size_t kMaxAvatar = 500;
constexpr std::size_t kMinPassword = 6;
constexpr std::size_t kMaxPassword = 16;

bool contains(const std::vector<std::string>& keys, const std::string& key) {
  return std::ranges::find(keys, key) != keys.end();
}

}  // namespace

// Keeps strings that are known permission keys, once each and in the order sent. A non-array gives
// an empty list, and non-strings, unknown keys such as group ids, and duplicates are dropped; if
// "a" is a key, ["a", "a", 3] gives ["a"].
std::vector<std::string> granted_keys(const nlohmann::json& sent) {
  std::vector<std::string> keys;
  if (!sent.is_array()) return keys;
  for (const auto& value : sent) {
    if (!value.is_string()) continue;
    const auto& key = value.get_ref<const std::string&>();
    if (http::is_permission_key(key) && !contains(keys, key)) keys.push_back(key);
  }
  return keys;
}

std::expected<StaffForm, http::ApiError> read_staff_form(db::Database& db, const http::RequestContext& ctx,
                                                         const std::vector<std::string>& stored_keys) {
  http::Fields f = ctx.body();
  StaffForm form;
  form.id = f.optional_integer("id");
  std::string name(core::trim(f.optional_text("name")));
  std::string mobile(core::trim(f.optional_text("mobile")));
  std::string avatar(core::trim(f.optional_text("avatar")));
  std::string password = f.optional_text("password");
  std::optional<std::int64_t> job_id = f.optional_integer("job_id");
  std::optional<std::int64_t> status = f.optional_integer("status");
  // All read errors are checked once, after every field has been read.
  if (auto e = f.error()) return std::unexpected(*e);
  const nlohmann::json& body = ctx.json();
  // permissions may be absent or null, which grants nothing; any other value that is not an array
  // is refused.
  if (body.contains("permissions") && !body["permissions"].is_null() && !body["permissions"].is_array())
    return http::bad_request("参数 permissions 格式错误，应为数组");

  if (name.empty()) return http::bad_request("请输入员工姓名");
  if (core::char_count(name) > kMaxName) return http::bad_request("员工姓名不能超过30个字");
  if (!core::is_mobile(mobile)) return http::bad_request("请输入正确的手机号");
  if (avatar.size() > kMaxAvatar) return http::bad_request("头像地址过长");
  if (status && *status != 0 && *status != 1) return http::bad_request("参数 status 格式错误，应为 0 或 1");
  form.fields.name = std::move(name);
  form.fields.mobile = std::move(mobile);
  form.fields.avatar = std::move(avatar);
  // A missing status means enabled, which is what a new employee gets; staff_save replaces it for
  // edits.
  form.fields.enabled = status.value_or(1) == 1;
  form.status_sent = status.has_value();

  // An empty password leaves password_hash unset, which keeps the stored hash on an edit.
  if (!password.empty()) {
    std::size_t length = core::char_count(password);
    if (length < kMinPassword || length > kMaxPassword) return http::bad_request("登陆密码长度为6-16位");
    auto hash = auth::hash_password(password);
    if (!hash) return http::internal_error(hash.error());
    form.fields.password_hash = std::move(*hash);
  }

  // A missing job_id, or one of 0 or below, leaves the employee without a position. A positive one
  // must be a live position of the caller's store, and its name is copied into fields.
  if (job_id && *job_id > 0) {
    auto job = db.query_one("SELECT name FROM jobs WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                            {*job_id, ctx.caller().store_id});
    if (!job) return http::internal_error(job.error());
    if (!*job) return http::bad_request("岗位不存在");
    form.fields.job_id = job_id;
    form.fields.job_name = (*job)->text("name");
  }

  // Nobody hands out a right they do not hold themselves; what the employee
  // already holds may stay.
  form.fields.permissions = granted_keys(body.value("permissions", nlohmann::json::array()));
  // A caller lacking a key X may save an employee who already holds X, but cannot add X to an
  // employee who does not.
  for (const std::string& key : form.fields.permissions)
    if (!ctx.caller().has_permission(key) && !contains(stored_keys, key))
      return http::fail(http::kForbidden, "不能分配自己没有的权限");
  return form;
}

}  // namespace tolvane::staff
