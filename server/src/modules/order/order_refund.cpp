#include "modules/order/order_refund.h"

#include <map>
#include <optional>

#include <fmt/format.h>

#include "db/transact.h"
#include "modules/commission/commission_ledger.h"
#include "modules/coupon/coupon_ledger.h"
#include "modules/member/member_ledger.h"
#include "modules/product/stock_ledger.h"

namespace tolvane::order {

namespace {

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

// Spent points come back first; the earned ones are then taken back as far
// as the member still holds them, so a member who has since spent them ends
// at 0 instead of owing points.
core::Result<void> give_back_member(db::Database& tx, const Sold& o, const core::MovementSource& from) {
  std::int64_t member_id = *o.member_id;
  if (o.balance > 0)
    if (auto r = member::move_balance(tx, member_id,
                                      {"refund", o.balance, fmt::format("退单 {}", o.order_number)}, from);
        !r)
      return std::unexpected(r.error());
  auto earned = member::order_points(tx, member_id, o.id, "consume");
  if (!earned) return std::unexpected(earned.error());
  if (o.use_integral > 0)
    if (auto r = member::move_points(tx, member_id, {"refund_deduct", o.use_integral, ""}, from); !r)
      return std::unexpected(r.error());
  if (*earned > 0)
    if (auto r = member::take_points_held(tx, member_id, "refund_consume", *earned, from); !r)
      return std::unexpected(r.error());
  if (auto r = member::move_consumption(tx, member_id, "refund", -(o.pay_amount + o.balance), -1, from); !r)
    return r;
  if (o.coupon_id <= 0) return {};
  return coupon::give_back_coupon(tx, o.coupon_id, from);
}

// Goods get their stock back; every line gives back its sales count.
core::Result<void> give_back_stock(db::Database& tx, const Sold& o, const core::MovementSource& from) {
  auto lines = tx.query(
      "SELECT product_id, type, number FROM order_products WHERE order_id = ? ORDER BY product_id", {o.id});
  if (!lines) return core::storage_failure(lines.error());
  for (const db::Row& l : *lines) {
    std::int64_t number = l.integer("number");
    auto r = product::move_stock(tx, l.integer("product_id"),
                                 {"refund", l.integer("type") == 1 ? number : 0, ""}, -number, from);
    if (!r) return r;
  }
  return {};
}

}  // namespace

void register_refund_step(std::int64_t order_type, RefundStep step) {
  refund_steps()[order_type] = std::move(step);
}

core::Result<void> refund_order(db::Database& db, const http::Caller& caller, std::int64_t order_id,
                                std::int64_t now_ms) {
  return db::transact(db, [&](db::Database& tx) -> core::Result<void> {
    // Marking first, on the condition that it is not refunded yet, lets only
    // one of two refunds of the same order go on.
    auto marked = tx.query(
        "UPDATE orders SET refund = 1, refund_at = ? WHERE id = ? AND store_id = ? AND refund = 0 AND "
        "deleted_at IS NULL RETURNING id, type, member_id, order_number, balance, use_integral, coupon_id, "
        "pay_amount",
        {now_ms, order_id, caller.store_id});
    if (!marked) return core::storage_failure(marked.error());
    if (marked->empty()) {
      auto found = tx.query_one("SELECT id FROM orders WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                                {order_id, caller.store_id});
      if (!found) return core::storage_failure(found.error());
      if (*found) return core::refuse("该订单已退单，不能重复退单");
      return core::missing("订单不存在");
    }
    const db::Row& row = marked->front();
    // The staff give back what they earned on the order, whatever its kind.
    if (auto reversed = commission::reverse_order(tx, {.store_id = caller.store_id,
                                                       .operator_id = caller.user_id,
                                                       .order_id = order_id,
                                                       .at_ms = now_ms});
        !reversed)
      return core::storage_failure(reversed.error());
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
      if (!refused) return core::storage_failure(refused.error());
      if (!*refused) return {};
      if ((*refused)->code == http::kNotFound) return core::missing((*refused)->msg);
      return core::refuse((*refused)->msg);
    }
    core::MovementSource from{
        .store_id = caller.store_id, .operator_id = caller.user_id, .order_id = order_id, .at_ms = now_ms};
    if (sold.member_id)
      if (auto r = give_back_member(tx, sold, from); !r) return r;
    return give_back_stock(tx, sold, from);
  });
}

}  // namespace tolvane::order
