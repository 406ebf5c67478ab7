// Refunding a card sale takes back exactly what the sale gave, each through
// the ledger that booked it: the held card with all its uses, the money put
// on the balance (paid and gifted apart), the points the payment earned and
// the purchase it counted; refused when a use or the money has been spent
// since (no partial refunds). The staff's commissions are reversed by the
// order refund itself, whatever the order's kind.
#include <fmt/format.h>

#include "modules/card_ledger/held_cards.h"
#include "modules/card_sale/card_sale.h"
#include "modules/member/member_ledger.h"
#include "modules/member/member_store.h"
#include "modules/order/order_refund.h"

namespace tolvane::card_sale {

namespace {

constexpr const char* kBalanceSpent = "会员余额已使用，余额不足以退回，不能退单";

using StepResult = std::expected<std::optional<http::ApiError>, std::string>;

http::ApiError refused(std::string msg) {
  return http::ApiError{http::kBadRequest, std::move(msg)};
}

// A ledger's refusal as the refund's, in its own words when given.
template <class T>
StepResult step(const core::Result<T>& done, const char* refusal = nullptr) {
  if (done) return std::nullopt;
  if (done.error().kind == core::Refusal::Kind::kStorage) return std::unexpected(done.error().text);
  return refused(refusal ? refusal : done.error().text);
}

// What the sale gave that is not a card: money on the balance.
struct Given {
  int card_type = card::kCount;
  std::int64_t paid = 0, gift = 0;
};

// Every card the order opened goes back, and a stored-value card's grade
// with it while it is still the one the card brought (a grade set by hand
// since stays).
StepResult take_back_cards(db::Database& tx, const http::Caller& caller, const order::RefundedOrder& o,
                           std::int64_t now_ms, Given& given) {
  auto reversed = card_ledger::take_back_cards(tx, o.id, caller.store_id, caller.user_id, now_ms);
  if (!reversed) return std::unexpected(reversed.error());
  if (!*reversed) return refused(reversed->error());
  for (const card_ledger::ReversedCard& c : **reversed) {
    given.card_type = c.type;
    if (c.type != card::kStoredValue) continue;
    given.paid += c.charge_money;
    given.gift += c.gift_money;
    if (!c.grade_id) continue;
    auto now = tx.query_one("SELECT grade_id FROM members WHERE id = ?", {c.member_id});
    if (!now) return std::unexpected(now.error());
    if (*now && !(*now)->is_null("grade_id") && (*now)->integer("grade_id") == *c.grade_id)
      if (auto r = member::set_grade(tx, c.member_id, c.grade_before); !r) return std::unexpected(r.error());
  }
  return std::nullopt;
}

// The balance gives back all the sale put on it or nothing; the points
// earned come back as far as the member still holds them.
StepResult take_back_member(db::Database& tx, std::int64_t member_id, const order::RefundedOrder& o,
                            std::int64_t price, const Given& given, const core::MovementSource& from) {
  std::string remark = fmt::format("退单 {}", o.order_number);
  for (auto [kind, fen] :
       {std::pair{member::kRefundRecharge, given.paid}, std::pair{"refund_gift", given.gift}})
    if (fen > 0)
      if (auto r = step(member::move_balance(tx, member_id, {kind, -fen, remark}, from), kBalanceSpent);
          !r || *r)
        return r;
  auto earned = member::order_points(tx, member_id, o.id, kEarnedPoints);
  if (!earned) return step(earned);
  if (*earned > 0)
    if (auto r = step(member::take_points_held(tx, member_id, kRefundEarnedPoints, *earned, from)); !r || *r)
      return r;
  if (!is_purchase(static_cast<int>(o.type), given.card_type)) return std::nullopt;
  return step(member::move_consumption(tx, member_id, "refund", -price, -1, from));
}

StepResult refund_card_sale(db::Database& tx, const http::Caller& caller, const order::RefundedOrder& o,
                            std::int64_t now_ms) {
  auto line = tx.query_one("SELECT price, original_price FROM order_card_lines WHERE order_id = ?", {o.id});
  if (!line) return std::unexpected(line.error());
  if (!*line || !o.member_id) return std::nullopt;
  std::int64_t price = (*line)->integer("price");
  Given given;
  if (o.type == order::kTypeTopUp) {
    std::int64_t credited = (*line)->integer("original_price");
    given.paid = std::min(price, credited);
    given.gift = credited - given.paid;
  } else if (auto r = take_back_cards(tx, caller, o, now_ms, given); !r || *r) {
    return r;
  }
  return take_back_member(
      tx, *o.member_id, o, price, given,
      {.store_id = caller.store_id, .operator_id = caller.user_id, .order_id = o.id, .at_ms = now_ms});
}

}  // namespace

void register_card_sale_refunds() {
  for (int type : {order::kTypeCardSale, order::kTypeTopUp, order::kTypeAddUses})
    order::register_refund_step(type, refund_card_sale);
}

}  // namespace tolvane::card_sale
