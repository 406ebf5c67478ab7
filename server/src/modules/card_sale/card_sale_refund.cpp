// Refunding a card sale takes back exactly what the sale gave: the held
// card with all its uses, and money put on the balance; refused when any
// of it has been used since (no partial refunds).
#include <fmt/format.h>

#include "modules/card_ledger/held_cards.h"
#include "modules/card_sale/card_sale.h"
#include "modules/member/member_store.h"
#include "modules/order/order_refund.h"
#include "modules/order/order_store.h"

namespace tolvane::card_sale {

namespace {

constexpr const char* kBalanceSpent = "会员余额已使用，余额不足以退回，不能退单";

using StepResult = std::expected<std::optional<http::ApiError>, std::string>;

http::ApiError refused(std::string msg) {
  return http::ApiError{http::kBadRequest, std::move(msg)};
}

StepResult take_back_top_up(db::Database& tx, const http::Caller& caller, const order::RefundedOrder& o) {
  auto line = tx.query_one("SELECT price, original_price FROM order_card_lines WHERE order_id = ?", {o.id});
  if (!line) return std::unexpected(line.error());
  if (!*line || !o.member_id) return std::nullopt;
  std::int64_t credited = (*line)->integer("original_price");
  std::int64_t paid = std::min((*line)->integer("price"), credited);
  auto taken = member::take_back_balance(tx, *o.member_id, caller.store_id, caller.user_id, credited, paid,
                                         "refund", fmt::format("退单 {}", o.order_number));
  if (!taken) return std::unexpected(taken.error());
  if (!*taken) return refused(kBalanceSpent);
  return std::nullopt;
}

StepResult take_back_cards(db::Database& tx, const http::Caller& caller, const order::RefundedOrder& o,
                           std::int64_t now_ms) {
  auto reversed = card_ledger::take_back_cards(tx, o.id, caller.store_id, caller.user_id, now_ms);
  if (!reversed) return std::unexpected(reversed.error());
  if (!*reversed) return refused(reversed->error());
  for (const card_ledger::ReversedCard& c : **reversed) {
    if (c.type != card::kStoredValue) continue;
    auto taken = member::take_back_balance(tx, c.member_id, caller.store_id, caller.user_id,
                                           c.charge_money + c.gift_money, c.charge_money, "refund",
                                           fmt::format("退单 {}", o.order_number));
    if (!taken) return std::unexpected(taken.error());
    if (!*taken) return refused(kBalanceSpent);
    if (!c.grade_id) continue;
    // The grade goes back only while it is still the one the card brought;
    // a grade set by hand since stays.
    auto now = tx.query_one("SELECT grade_id FROM members WHERE id = ?", {c.member_id});
    if (!now) return std::unexpected(now.error());
    if (*now && !(*now)->is_null("grade_id") && (*now)->integer("grade_id") == *c.grade_id)
      if (auto r = member::set_grade(tx, c.member_id, c.grade_before); !r) return std::unexpected(r.error());
  }
  return std::nullopt;
}

}  // namespace

void register_card_sale_refunds() {
  order::register_refund_step(order::kTypeTopUp,
                              [](db::Database& tx, const http::Caller& caller, const order::RefundedOrder& o,
                                 std::int64_t) { return take_back_top_up(tx, caller, o); });
  auto cards = [](db::Database& tx, const http::Caller& caller, const order::RefundedOrder& o,
                  std::int64_t now_ms) { return take_back_cards(tx, caller, o, now_ms); };
  order::register_refund_step(order::kTypeCardSale, cards);
  order::register_refund_step(order::kTypeAddUses, cards);
}

}  // namespace tolvane::card_sale
