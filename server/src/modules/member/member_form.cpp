/*
 * Handles showing, creating, editing, soft-deleting and restoring a brand's members. Each handler
 * looks the member up by id within the caller's brand; the form checks permissions and field
 * rules, then checks mobile and card number uniqueness and writes in one transaction through
 * taken_by_other, update_member and insert_member. Refusals found inside a transaction are kept in
 * a local and returned only after it ends, with database errors taking precedence.
 */
#include "modules/member/member_form.h"

#include <fmt/format.h>

#include "core/clock.h"
#include "core/mobile.h"
#include "core/text_rules.h"
#include "http/permission_keys.h"
#include "modules/member/member_json.h"
#include "modules/member/member_store.h"

namespace tolvane::member {

namespace {

constexpr const char* kMemberMissing = "会员不存在";

// The member of the caller's brand, live or in the trash.
std::expected<std::optional<db::Row>, http::ApiError> find_member(modules::Services& services,
                                                                  const http::Caller& caller,
                                                                  std::int64_t id) {
  // No deleted_at filter: the form treats a trashed member as missing, while detail still shows
  // one.
  auto row = services.db.query_one(std::string(kMemberSelect) + "WHERE m.id = ? AND m.brand_id = ?",
                                   {id, caller.brand_id});
  if (!row) return http::internal_error(row.error());
  return std::move(*row);
}

// A text within `limit` characters; an edit may keep a longer stored value
// (the import allows longer names and remarks than the form).
std::optional<http::ApiError> check_length(const std::string& value, std::size_t limit, const char* label,
                                           const std::optional<db::Row>& existing, const char* column) {
  // Example: an edit that resends an 11-character stored name unchanged passes, while any other
  // 11-character name is refused.
  if (core::char_count(value) <= limit) return std::nullopt;
  if (existing && existing->text(column) == value) return std::nullopt;
  return http::ApiError{http::kBadRequest, fmt::format("{}最多 {} 个字", label, limit)};
}

}  // namespace

http::ApiResult member_detail(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  auto member = find_member(services, ctx.caller(), id);
  if (!member) return std::unexpected(member.error());
  const std::optional<db::Row>& row = *member;
  if (!row) return http::not_found(kMemberMissing);
  // The mobile is shown in full only to callers with the phone permission.
  return member_json(*row, ctx.has_permission(http::kMemberPhone));
}

http::ApiResult member_form(modules::Services& services, http::RequestContext& ctx) {
  const http::Caller& caller = ctx.caller();
  http::Fields f = ctx.body();
  std::optional<std::int64_t> id = f.optional_integer("id");
  MemberFields fields;
  fields.name = std::string(core::trim(f.optional_text("name")));
  fields.mobile = std::string(core::trim(f.optional_text("mobile")));
  fields.avatar = std::string(core::trim(f.optional_text("avatar")));
  fields.gender = f.optional_text("gender", "1");
  fields.number = std::string(core::trim(f.optional_text("number")));
  fields.birthday = std::string(core::trim(f.optional_text("birthday")));
  fields.remark = std::string(core::trim(f.optional_text("remark")));
  std::int64_t grade_id = f.optional_integer("grade_id").value_or(0);
  if (auto e = f.error()) return std::unexpected(*e);
  if (id && *id <= 0) id.reset();
  // Without member-detail permission a caller may only create, and only with trade-order
  // permission; any edit is forbidden.
  if (!ctx.has_permission(http::kMemberDetail) && (id || !ctx.has_permission(http::kTradeOrder)))
    return http::fail(http::kForbidden, "没有操作权限");

  std::optional<db::Row> existing;
  if (id) {
    auto found = find_member(services, caller, *id);
    if (!found) return std::unexpected(found.error());
    const std::optional<db::Row>& row = *found;
    // A trashed member cannot be edited; it reads as missing until restored.
    if (!row || !row->is_null("deleted_at")) return http::not_found(kMemberMissing);
    existing = row;
    // The form sends back what detail showed; a masked mobile means "keep it".
    if (fields.mobile == http::kMaskedMobile && !ctx.has_permission(http::kMemberPhone))
      fields.mobile = existing->text("mobile");
  }
  if (fields.name.empty()) return http::bad_request("请输入会员姓名");
  if (auto e = check_length(fields.name, 10, "会员姓名", existing, "name")) return std::unexpected(*e);
  if (fields.mobile.empty()) return http::bad_request("请输入会员手机号");
  if (!core::is_mobile(fields.mobile)) return http::bad_request("手机号格式不正确，请输入 11 位大陆手机号");
  // Name, card number and remark share the 10-character limit; an empty number passes.
  if (auto e = check_length(fields.number, 10, "会员卡号", existing, "number")) return std::unexpected(*e);
  if (auto e = check_length(fields.remark, 10, "备注", existing, "remark")) return std::unexpected(*e);
  if (!fields.birthday.empty() && !core::is_date(fields.birthday))
    return http::bad_request("生日格式应为 YYYY-MM-DD");
  if (fields.avatar.size() > 500) return http::bad_request("头像地址过长");
  // Any gender other than 1 or 2, empty included, is stored as 0.
  if (fields.gender != "1" && fields.gender != "2") fields.gender = "0";
  // A grade_id of zero or less skips the check and leaves fields.grade_id untouched.
  if (grade_id > 0) {
    auto grade = services.db.query_one(
        "SELECT id FROM member_grade WHERE id = ? AND brand_id = ? AND deleted_at IS NULL",
        {grade_id, caller.brand_id});
    if (!grade) return http::internal_error(grade.error());
    if (!*grade) return http::bad_request("会员等级不存在");
    fields.grade_id = grade_id;
  }

  std::optional<std::string> refusal;
  std::int64_t new_id = 0;
  auto saved = services.db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    // Checked inside the write so two clerks cannot register one mobile twice.
    auto taken = taken_by_other(tx, caller.brand_id, fields.mobile, fields.number, id.value_or(0));
    if (!taken) return std::unexpected(taken.error());
    if (*taken) {
      // The refusal text comes from taken_by_other and is sent as a bad request after the
      // transaction.
      refusal = **taken;
      return {};
    }
    if (id) return update_member(tx, *id, fields);
    auto created = insert_member(tx, caller.brand_id, caller.store_id, fields, core::now_ms());
    if (!created) return std::unexpected(created.error());
    new_id = *created;
    return {};
  });
  if (!saved) return http::internal_error(saved.error());
  if (refusal) return http::bad_request(*refusal);
  // A new member's id, so that the counter's picker can take him at once
  // (a cashier without member:phone cannot find him by his mobile).
  if (new_id > 0) return nlohmann::json{{"id", new_id}};
  return nullptr;
}

http::ApiResult member_destroy(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  // One UPDATE both checks and deletes: no row back means the member is missing, another brand's
  // or already deleted.
  auto rows = services.db.query(
      "UPDATE members SET deleted_at = ?, updated_at = ? WHERE id = ? AND brand_id = ? AND deleted_at IS "
      "NULL "
      "RETURNING id",
      {core::now_ms(), core::now_ms(), id, ctx.caller().brand_id});
  if (!rows) return http::internal_error(rows.error());
  if (rows->empty()) return http::not_found(kMemberMissing);
  return nullptr;
}

http::ApiResult member_restore(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  const http::Caller& caller = ctx.caller();
  std::optional<std::string> refusal;
  bool found = false;
  auto done = services.db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    auto member = tx.query_one(
        "SELECT mobile, number FROM members WHERE id = ? AND brand_id = ? AND deleted_at IS NOT NULL",
        {id, caller.brand_id});
    if (!member) return std::unexpected(member.error());
    // Only a trashed member of this brand can be restored; a live one reads as missing.
    if (!*member) return {};
    found = true;
    auto taken =
        taken_by_other(tx, caller.brand_id, (*member)->text("mobile"), (*member)->text("number"), id);
    if (!taken) return std::unexpected(taken.error());
    if (*taken) {
      // The message is picked by comparing with kMobileTaken; any other refusal is treated as a
      // card number clash.
      refusal = **taken == kMobileTaken ? "该会员的手机号已被其他会员使用，无法恢复"
                                        : "该会员的卡号已被其他会员使用，无法恢复";
      return {};
    }
    auto restored =
        tx.query("UPDATE members SET deleted_at = NULL, updated_at = ? WHERE id = ?", {core::now_ms(), id});
    if (!restored) return std::unexpected(restored.error());
    return {};
  });
  if (!done) return http::internal_error(done.error());
  // Missing is reported before a refusal, both only after the transaction ends.
  if (!found) return http::not_found(kMemberMissing);
  if (refusal) return http::bad_request(*refusal);
  return nullptr;
}

}  // namespace tolvane::member
