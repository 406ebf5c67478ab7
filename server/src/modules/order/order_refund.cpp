#include "modules/order/order_refund.h"

#include <map>
#include <optional>

#include <fmt/format.h>

namespace tolvane::order {

namespace {

constexpr const char* kRefused = "refused";

// Filled while the modules register, before the service answers anything.
std::map<std::int64_t, RefundStep>& refund_steps() {
  static std::map<std::int64_t, RefundStep> steps;
  return steps;
}

// The figures of the sale the refund gives back.
struct Sold {
  std::int64_t id = 0;
  std::optional<std::int64_t> member_id;
  std::string order_number;
  std::int64_t balance = 0, use_integral = 0, coupon_id = 0, pay_amount = 0;
};

struct Refund {
  db::Database& tx;
  const http::Caller& caller;
  std::int64_t now_ms;

  std::expected<void, std::string> run(std::string_view sql, const db::Params& params) const {
    if (auto r = tx.query(sql, params); !r) return std::unexpected(r.error());
    return {};
  }

  std::expected<void, std::string> log_points(const Sold& o, const char* kind, std::int64_t amount,
                                              std::int64_t after) const {
    return run(
        "INSERT INTO member_integral_logs (member_id, store_id, user_id, order_id, kind, amount, "
        "integral_after, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {*o.member_id, caller.store_id, caller.user_id, o.id, std::string(kind), amount, after, now_ms});
  }

  std::expected<void, std::string> give_back_balance(const Sold& o) const {
    if (o.balance <= 0) return {};
    auto after = tx.query("UPDATE members SET balance = balance + ? WHERE id = ? RETURNING balance",
                          {o.balance, *o.member_id});
    if (!after) return std::unexpected(after.error());
    if (after->empty()) return {};
    return run(
        "INSERT INTO member_balance_logs (member_id, store_id, user_id, kind, amount, balance_after, remark, "
        "created_at) VALUES (?, ?, ?, 'refund', ?, ?, ?, ?)",
        {*o.member_id, caller.store_id, caller.user_id, o.balance, after->front().integer("balance"),
         fmt::format("退单 {}", o.order_number), now_ms});
  }

  // Spent points come back first; the earned ones are then taken back as
  // far as the member still holds them, so a member who has since spent
  // them ends at 0 instead of owing points.
  std::expected<void, std::string> settle_points(const Sold& o) const {
    auto earned_rows = tx.query(
        "SELECT COALESCE(SUM(amount), 0) AS n FROM member_integral_logs WHERE order_id = ? AND member_id = ? "
        "AND kind = 'consume'",
        {o.id, *o.member_id});
    if (!earned_rows) return std::unexpected(earned_rows.error());
    std::int64_t earned = earned_rows->empty() ? 0 : earned_rows->front().integer("n");
    if (o.use_integral > 0) {
      auto after = tx.query("UPDATE members SET integral = integral + ? WHERE id = ? RETURNING integral",
                            {o.use_integral, *o.member_id});
      if (!after) return std::unexpected(after.error());
      if (after->empty()) return {};
      if (auto r = log_points(o, "refund_deduct", o.use_integral, after->front().integer("integral")); !r)
        return r;
    }
    if (earned <= 0) return {};
    auto before = tx.query("SELECT integral FROM members WHERE id = ?", {*o.member_id});
    if (!before) return std::unexpected(before.error());
    if (before->empty()) return {};
    std::int64_t taken = std::min(earned, std::max<std::int64_t>(before->front().integer("integral"), 0));
    if (taken == 0) return {};
    auto after = tx.query("UPDATE members SET integral = integral - ? WHERE id = ? RETURNING integral",
                          {taken, *o.member_id});
    if (!after) return std::unexpected(after.error());
    return log_points(o, "refund_consume", -taken, after->front().integer("integral"));
  }

  std::expected<void, std::string> give_back_member(const Sold& o) const {
    if (!o.member_id) return {};
    if (auto r = give_back_balance(o); !r) return r;
    if (auto r = settle_points(o); !r) return r;
    std::int64_t consumed = o.pay_amount + o.balance;
    if (auto r =
            run("UPDATE members SET total_consume_amount = CASE WHEN total_consume_amount < ? THEN 0 ELSE "
                "total_consume_amount - ? END, total_consume_times = CASE WHEN total_consume_times < 1 "
                "THEN 0 ELSE total_consume_times - 1 END WHERE id = ?",
                {consumed, consumed, *o.member_id});
        !r)
      return r;
    if (o.coupon_id <= 0) return {};
    return run(
        "UPDATE member_coupons SET status = 0, used_at = NULL, order_id = NULL, discount_amount = 0 "
        "WHERE id = ? AND order_id = ? AND status = 1",
        {o.coupon_id, o.id});
  }

  // Goods get their stock back; every line gives back its sales count.
  std::expected<void, std::string> give_back_stock(const Sold& o) const {
    auto lines = tx.query("SELECT product_id, type, number FROM order_products WHERE order_id = ?", {o.id});
    if (!lines) return std::unexpected(lines.error());
    for (const db::Row& l : *lines) {
      std::int64_t number = l.integer("number");
      if (auto r =
              run("UPDATE products SET stock = stock + ?, sales_count = CASE WHEN sales_count < ? THEN 0 "
                  "ELSE sales_count - ? END WHERE id = ?",
                  {l.integer("type") == 1 ? number : 0, number, number, l.integer("product_id")});
          !r)
        return r;
    }
    return {};
  }
};

}  // namespace

void register_refund_step(std::int64_t order_type, RefundStep step) {
  refund_steps()[order_type] = std::move(step);
}

http::ApiResult refund_order(db::Database& db, const http::Caller& caller, std::int64_t order_id,
                             std::int64_t now_ms) {
  std::optional<http::ApiError> refusal;
  auto done = db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    // Marking first, on the condition that it is not refunded yet, lets only
    // one of two refunds of the same order go on.
    auto marked = tx.query(
        "UPDATE orders SET refund = 1, refund_at = ? WHERE id = ? AND store_id = ? AND refund = 0 AND "
        "deleted_at IS NULL RETURNING id, type, member_id, order_number, balance, use_integral, coupon_id, "
        "pay_amount",
        {now_ms, order_id, caller.store_id});
    if (!marked) return std::unexpected(marked.error());
    if (marked->empty()) {
      auto found = tx.query_one("SELECT id FROM orders WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                                {order_id, caller.store_id});
      if (!found) return std::unexpected(found.error());
      refusal = *found ? http::ApiError{http::kBadRequest, "该订单已退单，不能重复退单"}
                       : http::ApiError{http::kNotFound, "订单不存在"};
      return std::unexpected(std::string(kRefused));
    }
    const db::Row& row = marked->front();
    Sold sold{.id = order_id,
              .member_id = row.is_null("member_id") ? std::nullopt : std::optional(row.integer("member_id")),
              .order_number = row.text("order_number"),
              .balance = row.integer("balance"),
              .use_integral = row.integer("use_integral"),
              .coupon_id = row.integer("coupon_id"),
              .pay_amount = row.integer("pay_amount")};
    if (auto step = refund_steps().find(row.integer("type")); step != refund_steps().end()) {
      auto refused = step->second(
          tx, caller, RefundedOrder{order_id, row.integer("type"), sold.member_id, sold.order_number},
          now_ms);
      if (!refused) return std::unexpected(refused.error());
      if (*refused) {
        refusal = **refused;
        return std::unexpected(std::string(kRefused));
      }
      return {};
    }
    Refund refund{tx, caller, now_ms};
    if (auto r = refund.give_back_member(sold); !r) return r;
    return refund.give_back_stock(sold);
  });
  if (refusal) return std::unexpected(*refusal);
  if (!done) return http::internal_error(done.error());
  return nlohmann::json();
}

}  // namespace tolvane::order
