/*
 * Reads the coupon screen's JSON into a checked CouponTemplate and saves it. read_coupon_form
 * first reads every field through http::Fields with defaults. It then checks name, kind, face
 * value, threshold, cap, scope with its products, validity, per-member limit, volume and status,
 * and answers the first refusal it finds. save_coupon_form runs in one transaction: an id of 0 or
 * less inserts a new template. For any other id, the stored name, kind, value and threshold must
 * equal the form's; only the remaining fields are updated and the item list is rewritten. Refusals
 * found inside the transaction are carried out in a separate variable while the callback itself
 * reports success, so they are never mistaken for storage failures.
 */
#include "modules/coupon/coupon_form.h"

#include <set>

#include <fmt/format.h>

#include "core/amount_bounds.h"
#include "core/clock.h"
#include "core/mobile.h"
#include "core/text_check.h"
#include "core/text_rules.h"
#include "http/fields.h"
#include "http/money_field.h"

namespace tolvane::coupon {

namespace {

// These limits count with core::char_count and match the numbers written in the refusal messages.
constexpr std::size_t kNameChars = 30;
constexpr std::size_t kRemarkChars = 120;
constexpr std::size_t kMaxItems = 500;
// A volume past this is a typing slip, not a campaign.
constexpr std::int64_t kMaxVolume = 10'000'000;

// Answered when an edit differs from the stored template in a field that cannot change.
constexpr const char* kLocked =
    "优惠券创建后，券类型、名称、面值与使用门槛不可修改；如需调整请新建一张优惠券";

// Reads an optional time. A missing field, a null or an empty string answers no value; anything
// else must be a string that parses as local time.
std::expected<std::optional<std::int64_t>, http::ApiError> period_end(const nlohmann::json& body,
                                                                      const char* field) {
  auto it = body.find(field);
  if (it == body.end() || it->is_null() || (it->is_string() && it->get<std::string>().empty()))
    return std::optional<std::int64_t>{};
  if (!it->is_string()) return http::bad_request("有效期格式不正确");
  std::string text = it->get<std::string>();
  // The screen sends minutes ("YYYY-MM-DD HH:mm"); seconds are taken too.
  if (text.size() == 16) text += ":00";
  auto ms = core::local_time_ms(text);
  // The length check refuses texts that parse but are not 19 characters after padding, so only the
  // 16-character minute form and the full 19-character form get through.
  if (!ms || text.size() != 19) return http::bad_request("有效期格式不正确");
  return ms;
}

// Money in yuan as fen, 0 when left empty, at most an order's bound.
std::expected<std::int64_t, http::ApiError> money(const nlohmann::json& body, const char* field,
                                                  const char* label) {
  // An absent amount comes back as an empty optional and counts as 0.
  auto fen = http::read_money(body, field, label);
  if (!fen) return std::unexpected(fen.error());
  if (fen->value_or(0) > core::kMaxOrderFen) return http::bad_request(fmt::format("{}过大", label));
  return fen->value_or(0);
}

std::expected<std::vector<std::int64_t>, http::ApiError> read_items(db::Database& db,
                                                                    const nlohmann::json& body,
                                                                    std::int64_t store_id) {
  const nlohmann::json& list = body.value("product_ids", nlohmann::json::array());
  if (!list.is_array()) return http::bad_request("参数 product_ids 格式错误，应为列表");
  if (list.size() > kMaxItems) return http::bad_request("指定项目最多 500 个");
  // The set drops duplicates and sorts the ids. The 500 limit applies to the list as sent, before
  // duplicates are removed.
  std::set<std::int64_t> ids;
  for (const nlohmann::json& id : list) {
    if (!id.is_number_integer()) return http::bad_request("参数 product_ids 格式错误，应为列表");
    ids.insert(id.get<std::int64_t>());
  }
  if (ids.empty()) return http::bad_request("请选择适用的项目");
  // One lookup per distinct id, so a foreign, deleted or unknown product refuses the whole form.
  for (std::int64_t id : ids) {
    auto found = db.query_one("SELECT id FROM products WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                              {id, store_id});
    if (!found) return http::internal_error(found.error());
    if (!*found) return http::bad_request("所选项目不存在或已删除");
  }
  return std::vector<std::int64_t>(ids.begin(), ids.end());
}

// Fills c.value from "value"; c.type must already be set. A discount of 8.5 arrives as 850 fen and
// is stored as 85. A discount of 7.85 (785) is refused, and so is 10 or more (1000 and up). A
// deduction is stored in fen within the order bound.
std::expected<void, http::ApiError> read_value(const nlohmann::json& body, CouponTemplate& c) {
  auto fen = http::read_money(body, "value", c.type == 1 ? "折扣" : "抵扣金额");
  if (!fen) return std::unexpected(fen.error());
  if (!*fen || **fen <= 0) return http::bad_request(c.type == 1 ? "请填写折扣" : "请填写抵扣金额");
  if (c.type == 1) {
    // 7.8 (折) arrives as 780 fen; kept as the payable percent 78.
    if (**fen % 10 != 0) return http::bad_request("折扣最多一位小数");
    if (**fen >= 1000) return http::bad_request("折扣需小于 10 折");
    c.value = **fen / 10;
  } else {
    if (**fen > core::kMaxOrderFen) return http::bad_request("抵扣金额过大");
    c.value = **fen;
  }
  return {};
}

}  // namespace

std::expected<CouponForm, http::ApiError> read_coupon_form(db::Database& db, const nlohmann::json& body,
                                                           std::int64_t store_id) {
  CouponForm form;
  CouponTemplate& c = form.fields;
  http::Fields f(body);
  form.id = f.optional_integer("id").value_or(0);
  c.name = std::string(core::trim(f.optional_text("name")));
  std::int64_t type = f.integer("type");
  std::int64_t scope = f.optional_integer("scope_type").value_or(1);
  std::int64_t valid_type = f.optional_integer("valid_type").value_or(1);
  c.valid_days = f.optional_integer("valid_days").value_or(7);
  c.per_limit = f.optional_integer("per_limit").value_or(1);
  c.total_count = f.optional_integer("total_count").value_or(0);
  std::int64_t status = f.optional_integer("status").value_or(1);
  c.remark = std::string(core::trim(f.optional_text("remark")));
  // Read errors collected by Fields are answered here, before any rule is checked.
  if (auto e = f.error()) return std::unexpected(*e);

  if (c.name.empty()) return http::bad_request("请填写优惠券名称");
  if (core::char_count(c.name) > kNameChars) return http::bad_request("优惠券名称最多 30 个字");
  if (core::char_count(c.remark) > kRemarkChars) return http::bad_request("使用说明最多 120 个字");
  if (type != 1 && type != 2) return http::bad_request("券类型只能是折扣券或抵扣券");
  c.type = static_cast<int>(type);
  // read_value picks its labels and its rule from c.type, which is why the type is stored on the
  // line above.
  if (auto v = read_value(body, c); !v) return std::unexpected(v.error());
  auto min_amount = money(body, "min_amount", "使用门槛");
  if (!min_amount) return std::unexpected(min_amount.error());
  c.min_amount = *min_amount;
  auto cap = money(body, "max_discount", "最高优惠");
  if (!cap) return std::unexpected(cap.error());
  // A deduction coupon takes off its face value; a cap means nothing there.
  c.max_discount = c.type == 1 ? *cap : 0;

  if (scope != 1 && scope != 2) return http::bad_request("适用范围不正确");
  c.scope_type = static_cast<int>(scope);
  // Only scope 2 reads a product list; scope 1 leaves product_ids as constructed.
  if (c.scope_type == 2) {
    auto items = read_items(db, body, store_id);
    if (!items) return std::unexpected(items.error());
    c.product_ids = std::move(*items);
  }

  if (valid_type != 1 && valid_type != 2) return http::bad_request("有效期类型不正确");
  c.valid_type = static_cast<int>(valid_type);
  // Valid_type 1 checks only the day count. Valid_type 2 needs an end time, and when a start is
  // also given the end must come strictly after it.
  if (c.valid_type == 1) {
    if (c.valid_days < 1 || c.valid_days > 365) return http::bad_request("有效天数需在 1 到 365 天之间");
  } else {
    auto start = period_end(body, "start_at");
    if (!start) return std::unexpected(start.error());
    auto end = period_end(body, "end_at");
    if (!end) return std::unexpected(end.error());
    if (!*end) return http::bad_request("请选择失效时间");
    if (*start && **end <= **start) return http::bad_request("失效时间需晚于生效时间");
    c.start_at = *start;
    c.end_at = *end;
  }
  if (c.per_limit < 1 || c.per_limit > 99) return http::bad_request("每人限领需在 1 到 99 张之间");
  // A volume of 0 is accepted; at save it skips the comparison with copies already issued.
  if (c.total_count < 0 || c.total_count > kMaxVolume) return http::bad_request("发行量不正确");
  if (status != 0 && status != 1) return http::bad_request("上架状态只能为 0 或 1");
  c.status = static_cast<int>(status);
  return form;
}

std::expected<std::int64_t, http::ApiError> save_coupon_form(db::Database& db, std::int64_t store_id,
                                                             const CouponForm& form, std::int64_t now_ms) {
  // Set inside the transaction, and answered only after the transaction has ended without a
  // storage failure.
  std::optional<http::ApiError> refusal;
  std::int64_t id = form.id;
  const CouponTemplate& c = form.fields;
  auto done = db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    if (form.id <= 0) {
      auto created = insert_template(tx, store_id, c, now_ms);
      if (!created) return std::unexpected(created.error());
      id = *created;
      return {};
    }
    auto found = tx.query_one(
        "SELECT name, type, value, min_amount, issued_count FROM coupon_templates "
        "WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
        {form.id, store_id});
    if (!found) return std::unexpected(found.error());
    if (!*found) {
      refusal = http::ApiError{http::kNotFound, "优惠券不存在"};
      return {};
    }
    const db::Row& was = **found;
    // The face value is compared in its stored form (the percent for a discount, fen for a
    // deduction), so re-sending the same form passes.
    if (was.text("name") != c.name || was.integer("type") != c.type || was.integer("value") != c.value ||
        was.integer("min_amount") != c.min_amount) {
      refusal = http::ApiError{http::kBadRequest, kLocked};
      return {};
    }
    std::int64_t issued = was.integer("issued_count");
    // With 40 copies issued, a volume of 30 is refused and 40 passes; a volume of 0 is never
    // refused here.
    if (c.total_count > 0 && c.total_count < issued) {
      refusal =
          http::ApiError{http::kBadRequest, fmt::format("该券已发放 {} 张，发行量不能小于此数字", issued)};
      return {};
    }
    // The volume may also shrink under a concurrent hand-out; the condition
    // keeps it at or above what is issued at the moment of writing.
    auto updated = tx.query(
        "UPDATE coupon_templates SET max_discount = ?, scope_type = ?, valid_type = ?, valid_days = ?, "
        "start_at = ?, end_at = ?, per_limit = ?, total_count = ?, status = ?, remark = ? "
        "WHERE id = ? AND (? = 0 OR issued_count <= ?) RETURNING id",
        {c.max_discount, std::int64_t{c.scope_type}, std::int64_t{c.valid_type}, c.valid_days,
         c.start_at ? db::Value{*c.start_at} : db::Value{}, c.end_at ? db::Value{*c.end_at} : db::Value{},
         c.per_limit, c.total_count, std::int64_t{c.status}, c.remark, form.id, c.total_count,
         c.total_count});
    if (!updated) return std::unexpected(updated.error());
    // No returned row means the guard failed: copies issued since the read above now exceed the
    // new volume.
    if (updated->empty()) {
      refusal = http::ApiError{http::kBadRequest, "发行量不能小于已发放数量"};
      return {};
    }
    // The item rows are deleted and written again from c.product_ids on every save, whatever the
    // scope.
    if (auto r = tx.query("DELETE FROM coupon_template_items WHERE coupon_id = ?", {form.id}); !r)
      return std::unexpected(r.error());
    return insert_template_items(tx, form.id, c);
  });
  // A storage failure is answered before any refusal, because in that case refusal may not be set.
  if (!done) return http::internal_error(done.error());
  if (refusal) return std::unexpected(*refusal);
  return id;
}

}  // namespace tolvane::coupon
