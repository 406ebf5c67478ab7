// Booking a card sale: one order, then each thing the sale gives through the
// ledger that owns it — the held card, the balance (paid and gifted apart),
// the points the payment earns, the purchase totals and the credited staff's
// commissions — in one transaction, once per booking key.
#include <fmt/format.h>

#include "core/mobile.h"
#include "db/transact.h"
#include "modules/booking/booking_keys.h"
#include "modules/card_sale/card_sale.h"
#include "modules/commission/commission_ledger.h"
#include "modules/deal/payment_type.h"
#include "modules/member/member_ledger.h"
#include "modules/member/member_store.h"
#include "modules/order/order_store.h"
#include "modules/points/points_settings.h"

namespace tolvane::card_sale {

namespace {

constexpr const char* kBookingKind = "card_sale";
constexpr const char* kKeyReused = "该单据已用于另一笔办卡，请重新开单";

// The pricing answers the client's envelope errors; the booking carries
// them as the refusals they are.
std::unexpected<core::Refusal> as_refusal(const http::ApiError& e) {
  if (e.code == http::kInternal) return core::storage_failure(e.msg);
  if (e.code == http::kNotFound) return core::missing(e.msg);
  return core::refuse(e.msg);
}

struct BookedOrder {
  std::int64_t id = 0, line_id = 0;
};

struct Booking {
  db::Database& tx;
  const http::Caller& caller;
  const CardSaleRequest& request;
  std::int64_t now_ms;

  // A walk-in customer with a typed mobile becomes a member: the card needs
  // a holder, and the mobile is how the store finds the customer again.
  core::Result<std::int64_t> holder(Customer& c) {
    if (c.id) return *c.id;
    if (!core::is_mobile(c.mobile)) return core::refuse("手机号格式不正确，请输入 11 位大陆手机号");
    member::MemberFields fields;
    std::string typed(core::trim(c.name));
    fields.name = typed.empty() || typed == "散客" ? "顾客" + c.mobile.substr(7) : typed;
    fields.mobile = c.mobile;
    auto id = member::insert_member(tx, caller.brand_id, caller.store_id, fields, now_ms);
    if (!id) return core::storage_failure(id.error());
    c.id = *id;
    c.name = fields.name;
    return *id;
  }

  core::Result<BookedOrder> write_order(const PricedSale& sale) {
    order::NewOrder o;
    o.store_id = caller.store_id;
    o.type = order_type(request.mode);
    o.member_id = sale.customer.id;
    o.member_name = sale.customer.name;
    o.member_mobile = sale.customer.mobile;
    o.member_avatar = sale.customer.avatar;
    o.operator_id = caller.user_id;
    o.remark = request.common.remark;
    o.images = request.common.images;
    o.total_original_price = sale.price;
    o.pay_amount = sale.price;
    if (request.common.payment_id) {
      auto name = deal::payment_type_name(tx, *request.common.payment_id);
      if (!name) return std::unexpected(name.error());
      o.payment_id = request.common.payment_id;
      o.payment_name = std::move(*name);
    }
    o.created_at = now_ms;
    order::NewOrderLine line;
    line.card_line = true;
    if (sale.card) line.card_id = sale.card->id;
    line.product_name = sale.line_name;
    line.type = sale.line_type;
    line.price = line.total_price = sale.price;
    line.original_price = sale.original_price;
    o.lines.push_back(line);
    std::vector<std::int64_t> line_ids;
    auto id = order::insert_order(tx, o, &line_ids);
    if (!id) return core::storage_failure(id.error());
    return BookedOrder{*id, line_ids.at(0)};
  }

  // Money put on the balance: what was paid counts as a recharge, the rest
  // is a gift, each its own movement so reports tell them apart.
  core::Result<void> credit(std::int64_t member_id, std::int64_t paid, std::int64_t gift,
                            const char* paid_kind, const char* gift_kind, const core::MovementSource& from) {
    std::string remark = fmt::format("订单 {}", *from.order_id);
    for (auto [kind, fen] : {std::pair{paid_kind, paid}, std::pair{gift_kind, gift}}) {
      if (fen <= 0) continue;
      if (auto r = member::move_balance(tx, member_id, {kind, fen, remark}, from); !r)
        return std::unexpected(r.error());
    }
    return {};
  }

  core::Result<void> open(const PricedSale& sale, std::int64_t member_id, const core::MovementSource& from) {
    card_ledger::OpenCard c;
    c.brand_id = caller.brand_id;
    c.store_id = caller.store_id;
    c.user_id = caller.user_id;
    c.member_id = member_id;
    c.order_id = *from.order_id;
    c.now_ms = now_ms;
    if (!sale.card) {
      c.type = card::kCount;
      c.name = sale.line_name;
      c.items = sale.uses;
      c.log_kind = "add_times";
      if (auto opened = card_ledger::open_card(tx, c); !opened) return core::storage_failure(opened.error());
      return {};
    }
    const card::CardTemplate& t = *sale.card;
    c.card_id = t.id;
    c.type = t.type;
    c.name = t.name;
    c.shared_uses = t.products_count;
    c.charge_money = t.charge_money;
    c.gift_money = t.gift_money;
    c.valid_type = t.valid_type;
    c.valid_days = t.valid_days;
    for (const card::TemplateItem& i : t.items)
      c.items.push_back({i.product_id, i.name, i.number_type, i.number});
    if (t.type == card::kStoredValue && t.grade_id) {
      c.grade_id = t.grade_id;
      c.grade_before = sale.customer.grade_id;
      if (auto r = member::set_grade(tx, member_id, t.grade_id); !r) return core::storage_failure(r.error());
    }
    if (auto opened = card_ledger::open_card(tx, c); !opened) return core::storage_failure(opened.error());
    if (t.type != card::kStoredValue) return {};
    return credit(member_id, t.charge_money, t.gift_money, "card_charge", "card_gift", from);
  }

  // The payment earns points at the store's card-sale rate in force now.
  core::Result<void> earn(const PricedSale& sale, std::int64_t member_id, const core::MovementSource& from) {
    auto rules = points::load_points_settings(tx, caller.store_id);
    if (!rules) return core::storage_failure(rules.error());
    if (std::int64_t earned = points::card_points_earned(*rules, sale.price); earned > 0)
      if (auto r = member::move_points(tx, member_id, {kEarnedPoints, earned, ""}, from); !r)
        return std::unexpected(r.error());
    if (!is_purchase(order_type(request.mode), sale.card ? sale.card->type : card::kCount)) return {};
    return member::move_consumption(tx, member_id, "sale", sale.price, 1, from);
  }

  // The credited staff's commissions on the sale's one line, by the rule of
  // the card template (a card) or of quick amounts (a top-up or extra uses),
  // on the amount the counter's staff dialog computed them from.
  core::Result<void> credit_staff(const PricedSale& sale, const BookedOrder& o) {
    bool card = request.mode == Mode::kCard;
    std::int64_t base = request.mode == Mode::kTopUp ? sale.original_price : sale.price;
    return commission::credit_booked_line(
        tx, {.store_id = caller.store_id, .operator_id = caller.user_id, .order_id = o.id, .at_ms = now_ms},
        o.line_id, card ? commission::kCardTemplate : commission::kQuickAmount,
        card ? sale.card->id : commission::kQuickAmountItem, {.amount = base, .number = 1}, request.staffs);
  }

  core::Result<nlohmann::json> book(PricedSale& sale) {
    auto member_id = holder(sale.customer);
    if (!member_id) return std::unexpected(member_id.error());
    auto o = write_order(sale);
    if (!o) return std::unexpected(o.error());
    core::MovementSource from{
        .store_id = caller.store_id, .operator_id = caller.user_id, .order_id = o->id, .at_ms = now_ms};
    if (request.mode == Mode::kTopUp) {
      std::int64_t paid = std::min(sale.price, sale.original_price);
      if (auto r = credit(*member_id, paid, sale.original_price - paid, "recharge", "recharge_gift", from);
          !r)
        return std::unexpected(r.error());
    } else if (auto r = open(sale, *member_id, from); !r) {
      return std::unexpected(r.error());
    }
    if (auto r = earn(sale, *member_id, from); !r) return std::unexpected(r.error());
    if (auto r = credit_staff(sale, *o); !r) return std::unexpected(r.error());
    auto balance = tx.query_one("SELECT balance FROM members WHERE id = ?", {*member_id});
    if (!balance) return core::storage_failure(balance.error());
    if (*balance) sale.customer.balance = (*balance)->integer("balance");
    nlohmann::json result = card_sale_result(sale, o->id);
    if (!request.booking_key.empty())
      if (auto kept = booking::record_booking(tx, caller.store_id, request.booking_key, kBookingKind,
                                              request.fingerprint, {o->id, result}, now_ms);
          !kept)
        return std::unexpected(kept.error());
    return result;
  }

  // A key seen before answers its first booking (priced as booked, the
  // member as now); with another sale behind it the key is refused.
  core::Result<std::optional<nlohmann::json>> replay(PricedSale& sale) {
    if (request.booking_key.empty()) return std::nullopt;
    auto earlier = booking::find_booking(tx, caller.store_id, request.booking_key, request.fingerprint);
    if (!earlier && earlier.error().kind == core::Refusal::Kind::kRefused) return core::refuse(kKeyReused);
    if (!earlier) return std::unexpected(earlier.error());
    if (!*earlier || !(*earlier)->order_id) return std::nullopt;
    std::int64_t order_id = *(*earlier)->order_id;
    auto line =
        tx.query_one("SELECT price, original_price FROM order_card_lines WHERE order_id = ?", {order_id});
    if (!line) return core::storage_failure(line.error());
    if (*line) {
      sale.price = (*line)->integer("price");
      sale.original_price = (*line)->integer("original_price");
    }
    return card_sale_result(sale, order_id);
  }
};

core::Result<nlohmann::json> attempt(db::Database& db, const http::Caller& caller,
                                     const CardSaleRequest& request, std::int64_t now_ms) {
  return db::transact(db, [&](db::Database& tx) -> core::Result<nlohmann::json> {
    Booking b{tx, caller, request, now_ms};
    // Priced inside the transaction, on the template and member as stored now.
    auto sale = price_card_sale(tx, caller, request);
    if (!sale) return as_refusal(sale.error());
    auto replayed = b.replay(*sale);
    if (!replayed) return std::unexpected(replayed.error());
    if (*replayed) return std::move(**replayed);
    return b.book(*sale);
  });
}

}  // namespace

http::ApiResult commit_card_sale(db::Database& db, const http::Caller& caller, const CardSaleRequest& request,
                                 std::int64_t now_ms) {
  auto first = attempt(db, caller, request, now_ms);
  // Two service instances sending the same key (or the same new customer's
  // mobile) at once: the second meets the first's row on a unique index;
  // once more, it answers the first booking or books against the member
  // just made.
  if (first || first.error().kind != core::Refusal::Kind::kStorage) return http::answer(std::move(first));
  return http::answer(attempt(db, caller, request, now_ms));
}

}  // namespace tolvane::card_sale
