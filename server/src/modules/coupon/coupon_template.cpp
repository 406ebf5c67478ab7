/*
 * Turns a template's terms into display text, and writes a new template together with its product
 * rows. The text helpers take amounts in fen; discounts of type 1 are shown as 折. insert_template
 * stores the row, then passes its new id to insert_template_items in the same transaction handle.
 */
#include "modules/coupon/coupon_template.h"

#include <fmt/format.h>

#include "core/clock.h"

namespace tolvane::coupon {

namespace {
// 2000 → "20", 2050 → "20.5", 2005 → "20.05"
std::string short_yuan(std::int64_t fen) {
  if (fen % 100 == 0) return fmt::format("{}", fen / 100);
  if (fen % 10 == 0) return fmt::format("{}.{}", fen / 100, fen % 100 / 10);
  return fmt::format("{}.{:02d}", fen / 100, fen % 100);
}
}  // namespace

std::string value_text(int type, std::int64_t value) {
  // A type 1 value is split by 10: 85 gives 8.5折 and 80 gives 8折. Every other type is shown as
  // yuan from fen, so 2050 gives 20.5元.
  if (type == 1)
    return value % 10 == 0 ? fmt::format("{}折", value / 10) : fmt::format("{}.{}折", value / 10, value % 10);
  return short_yuan(value) + "元";
}

std::string threshold_text(std::int64_t min_amount) {
  // Zero or a negative amount means no threshold.
  return min_amount <= 0 ? "无门槛" : fmt::format("满{}元可用", short_yuan(min_amount));
}

std::string scope_text(int scope_type) {
  return scope_type == 2 ? "指定项目可用" : "全部项目可用";
}

std::string minute_text(std::int64_t unix_ms) {
  // Keeps the first 16 characters of core::format_time.
  return core::format_time(unix_ms).substr(0, 16);
}

std::string validity_text(int valid_type, std::int64_t valid_days, std::optional<std::int64_t> start_at,
                          std::optional<std::int64_t> end_at) {
  // Any valid_type other than 2 is counted from receiving. For a fixed period, a missing start
  // leaves only "至" and the end, and a missing end leaves nothing after 至.
  if (valid_type != 2) return fmt::format("领取后{}天有效", valid_days);
  std::string until = end_at ? minute_text(*end_at) : "";
  return start_at ? minute_text(*start_at) + " 至 " + until : "至 " + until;
}

std::expected<std::int64_t, std::string> insert_template(db::Database& tx, std::int64_t store_id,
                                                         const CouponTemplate& c, std::int64_t now_ms) {
  auto opt = [](const std::optional<std::int64_t>& v) { return v ? db::Value{*v} : db::Value{}; };
  // max_discount is stored only for type 1 and is 0 otherwise; an absent start_at or end_at goes
  // in as NULL.
  auto rows = tx.query(
      "INSERT INTO coupon_templates (store_id, name, type, value, min_amount, max_discount, scope_type, "
      "valid_type, "
      "valid_days, start_at, end_at, per_limit, total_count, status, remark, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      {store_id, c.name, std::int64_t{c.type}, c.value, c.min_amount, c.type == 1 ? c.max_discount : 0,
       std::int64_t{c.scope_type}, std::int64_t{c.valid_type}, c.valid_days, opt(c.start_at), opt(c.end_at),
       c.per_limit, c.total_count, std::int64_t{c.status}, c.remark, now_ms});
  if (!rows) return std::unexpected(rows.error());
  // RETURNING yields the new id, which the product rows need as their coupon_id.
  std::int64_t id = rows->front().integer("id");
  if (auto items = insert_template_items(tx, id, c); !items) return std::unexpected(items.error());
  return id;
}

std::expected<void, std::string> insert_template_items(db::Database& tx, std::int64_t coupon_id,
                                                       const CouponTemplate& c) {
  // Only scope type 2 gets product rows; other scopes store none even when product_ids is filled.
  if (c.scope_type != 2) return {};
  for (std::int64_t product_id : c.product_ids)
    if (auto r = tx.query("INSERT INTO coupon_template_items (coupon_id, product_id) VALUES (?, ?)",
                          {coupon_id, product_id});
        !r)
      return std::unexpected(r.error());
  return {};
}

}  // namespace tolvane::coupon
