/*
 * Turns coupon_templates rows and member copy rows into the JSON that the coupon screens read.
 * Money is sent as yuan text through core::format_yuan, and times as text, null or an empty
 * string. The descriptive *_text fields come from the helpers in coupon_template.h. template_items
 * fetches the product lists of every listed-scope template among the rows in one IN query, so that
 * template_json can be fed its row's list.
 */
#include "modules/coupon/coupon_json.h"

#include <fmt/format.h>

#include "core/clock.h"
#include "core/money.h"
#include "modules/coupon/coupon_template.h"

namespace tolvane::coupon {

namespace {

// Gives validity_text an absent bound instead of a 0 when the column is null.
std::optional<std::int64_t> maybe(const db::Row& row, const char* column) {
  if (row.is_null(column)) return std::nullopt;
  return row.integer(column);
}

// A null bound stays JSON null so the form shows no time; otherwise the time is formatted by
// minute_text.
nlohmann::json minute_or_null(const db::Row& row, const char* column) {
  return row.is_null(column) ? nlohmann::json() : nlohmann::json(minute_text(row.integer(column)));
}

std::string time_or_empty(const db::Row& row, const char* column) {
  return row.is_null(column) ? "" : core::format_time(row.integer(column));
}

// The face value as the form takes it back: "7.8" (折) or yuan "20.00".
std::string face_value(int type, std::int64_t value) {
  // A stored discount of 78 reads back as "7.8" and 80 as "8.0"; a deduction of 2000 fen goes
  // through format_yuan.
  return type == 1 ? fmt::format("{}.{}", value / 10, value % 10) : core::format_yuan(value);
}

// Status 0, and any value other than 1 or 2, reads as unused.
const char* status_text(std::int64_t status) {
  switch (status) {
    case 1: return "已使用";
    case 2: return "已过期";
    default: return "未使用";
  }
}

}  // namespace

nlohmann::json template_json(const db::Row& t, const std::vector<std::int64_t>& product_ids) {
  int type = static_cast<int>(t.integer("type"));
  int scope = static_cast<int>(t.integer("scope_type"));
  int valid_type = static_cast<int>(t.integer("valid_type"));
  return {{"id", t.integer("id")},
          {"name", t.text("name")},
          {"type", type},
          {"value", face_value(type, t.integer("value"))},
          {"min_amount", core::format_yuan(t.integer("min_amount"))},
          {"max_discount", core::format_yuan(t.integer("max_discount"))},
          {"scope_type", scope},
          {"product_ids", product_ids},
          {"valid_type", valid_type},
          {"valid_days", t.integer("valid_days")},
          {"start_at", minute_or_null(t, "start_at")},
          {"end_at", minute_or_null(t, "end_at")},
          {"per_limit", t.integer("per_limit")},
          {"total_count", t.integer("total_count")},
          {"issued_count", t.integer("issued_count")},
          {"status", t.integer("status")},
          {"remark", t.text("remark")},
          {"type_text", type == 1 ? "折扣券" : "抵扣券"},
          {"value_text", value_text(type, t.integer("value"))},
          {"threshold_text", threshold_text(t.integer("min_amount"))},
          {"scope_text", scope_text(scope)},
          {"validity_text",
           validity_text(valid_type, t.integer("valid_days"), maybe(t, "start_at"), maybe(t, "end_at"))},
          {"received_count", t.integer("received_count")},
          {"used_count_real", t.integer("used_count_real")},
          {"created_at", core::format_time(t.integer("created_at"))}};
}

std::expected<std::map<std::int64_t, std::vector<std::int64_t>>, std::string> template_items(
    db::Database& db, const db::Rows& rows) {
  std::map<std::int64_t, std::vector<std::int64_t>> items;
  // One placeholder is added per listed-scope row, so three such rows give "?, ?, ?" matched one
  // to one by ids.
  std::string marks;
  db::Params ids;
  for (const db::Row& row : rows) {
    if (row.integer("scope_type") != 2) continue;
    marks += marks.empty() ? "?" : ", ?";
    ids.emplace_back(row.integer("id"));
  }
  // With no listed-scope template on the page, the answer is an empty map and no query runs.
  if (ids.empty()) return items;
  auto found = db.query("SELECT coupon_id, product_id FROM coupon_template_items WHERE coupon_id IN (" +
                            marks + ") ORDER BY coupon_id, product_id",
                        ids);
  if (!found) return std::unexpected(found.error());
  // The ORDER BY keeps each template's product ids ascending. A template with no item rows gets no
  // key in the map.
  for (const db::Row& i : *found) items[i.integer("coupon_id")].push_back(i.integer("product_id"));
  return items;
}

nlohmann::json record_json(const db::Row& r, bool show_mobile) {
  std::int64_t status = r.integer("status");
  int type = static_cast<int>(r.integer("t_type"));
  std::string mobile = r.is_null("member_mobile") ? "" : r.text("member_mobile");
  // Without show_mobile the whole number is replaced by "****"; a missing number stays empty.
  if (!show_mobile && !mobile.empty()) mobile = "****";
  std::int64_t source = r.integer("source");
  return {{"id", r.integer("id")},
          {"coupon_id", r.integer("coupon_id")},
          {"member_id", r.integer("member_id")},
          {"member_name", r.is_null("member_name") ? "" : r.text("member_name")},
          {"member_mobile", mobile},
          {"status", status},
          {"status_text", status_text(status)},
          {"source", source},
          {"source_text", source == 2 ? "后台派发" : "会员领取"},
          {"discount_amount", core::format_yuan(r.integer("discount_amount"))},
          {"order_id", r.is_null("order_id") ? nlohmann::json() : nlohmann::json(r.integer("order_id"))},
          {"received_at", time_or_empty(r, "received_at")},
          {"used_at", time_or_empty(r, "used_at")},
          {"expire_at", time_or_empty(r, "expire_at")},
          {"coupon_name", r.text("t_name")},
          {"coupon_type", type},
          {"coupon_value", value_text(type, r.integer("t_value"))},
          {"coupon_threshold", threshold_text(r.integer("t_min_amount"))},
          {"coupon_scope", scope_text(static_cast<int>(r.integer("t_scope_type")))},
          {"is_expired", status == 2}};
}

}  // namespace tolvane::coupon
