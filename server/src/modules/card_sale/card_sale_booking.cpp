#include <fmt/format.h>

#include "core/mobile.h"
#include "modules/card_sale/card_sale.h"
#include "modules/member/member_store.h"
#include "modules/order/order_store.h"

namespace tolvane::card_sale {

namespace {

constexpr const char* kRefused = "refused";

struct Booking {
  db::Database& tx;
  const http::Caller& caller;
  const CardSaleRequest& request;
  std::int64_t now_ms;
  std::optional<http::ApiError> refusal;

  std::unexpected<std::string> refuse(std::string msg) {
    refusal = http::ApiError{http::kBadRequest, std::move(msg)};
    return std::unexpected(std::string(kRefused));
  }

  // A walk-in customer with a typed mobile becomes a member: the card needs
  // a holder, and the mobile is how the store finds the customer again.
  std::expected<std::int64_t, std::string> holder(Customer& c) {
    if (c.id) return *c.id;
    if (!core::is_mobile(c.mobile)) return refuse("手机号格式不正确，请输入 11 位大陆手机号");
    member::MemberFields fields;
    std::string typed(core::trim(c.name));
    fields.name = typed.empty() || typed == "散客" ? "顾客" + c.mobile.substr(7) : typed;
    fields.mobile = c.mobile;
    auto id = member::insert_member(tx, caller.brand_id, caller.store_id, fields, now_ms);
    if (!id) return std::unexpected(id.error());
    c.id = *id;
    c.name = fields.name;
    return *id;
  }

  std::expected<std::int64_t, std::string> write_order(const PricedSale& sale) {
    order::NewOrder o;
    o.store_id = caller.store_id;
    o.type = request.mode == Mode::kCard    ? order::kTypeCardSale
             : request.mode == Mode::kTopUp ? order::kTypeTopUp
                                            : order::kTypeAddUses;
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
      auto type =
          tx.query_one("SELECT id, name FROM payment_types WHERE id = ?", {*request.common.payment_id});
      if (!type) return std::unexpected(type.error());
      if (!*type) return refuse("收款方式不存在");
      o.payment_id = request.common.payment_id;
      o.payment_name = (*type)->text("name");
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
    return order::insert_order(tx, o);
  }

  // Money put on the balance: what was paid counts as a recharge, the rest
  // is a gift, each its own movement so reports tell them apart.
  std::expected<void, std::string> credit(std::int64_t member_id, std::int64_t paid, std::int64_t gift,
                                          const char* paid_kind, const char* gift_kind,
                                          std::int64_t order_id) {
    std::string remark = fmt::format("订单 {}", order_id);
    if (paid > 0)
      if (auto r =
              member::add_balance(tx, member_id, caller.store_id, caller.user_id, paid, paid_kind, remark);
          !r)
        return r;
    if (gift > 0)
      if (auto r = member::add_balance(tx, member_id, caller.store_id, caller.user_id, gift, gift_kind,
                                       remark, false);
          !r)
        return r;
    return {};
  }

  std::expected<void, std::string> open(const PricedSale& sale, std::int64_t member_id,
                                        std::int64_t order_id) {
    card_ledger::OpenCard c;
    c.brand_id = caller.brand_id;
    c.store_id = caller.store_id;
    c.user_id = caller.user_id;
    c.member_id = member_id;
    c.order_id = order_id;
    c.now_ms = now_ms;
    if (!sale.card) {
      c.type = card::kCount;
      c.name = sale.line_name;
      c.items = sale.uses;
      c.log_kind = "add_times";
      if (auto opened = card_ledger::open_card(tx, c); !opened) return std::unexpected(opened.error());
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
      if (auto r = member::set_grade(tx, member_id, t.grade_id); !r) return r;
    }
    if (auto opened = card_ledger::open_card(tx, c); !opened) return std::unexpected(opened.error());
    if (t.type != card::kStoredValue) return {};
    return credit(member_id, t.charge_money, t.gift_money, "card_charge", "card_gift", order_id);
  }

  std::expected<nlohmann::json, std::string> book(PricedSale& sale) {
    auto member_id = holder(sale.customer);
    if (!member_id) return std::unexpected(member_id.error());
    auto order_id = write_order(sale);
    if (!order_id) return std::unexpected(order_id.error());
    if (request.mode == Mode::kTopUp) {
      std::int64_t paid = std::min(sale.price, sale.original_price);
      if (auto r =
              credit(*member_id, paid, sale.original_price - paid, "recharge", "recharge_gift", *order_id);
          !r)
        return std::unexpected(r.error());
    } else if (auto r = open(sale, *member_id, *order_id); !r) {
      return std::unexpected(r.error());
    }
    if (!request.booking_key.empty()) {
      auto r = tx.query(
          "INSERT INTO card_sale_bookings (store_id, booking_key, request_hash, order_id) VALUES (?, ?, ?, "
          "?)",
          {caller.store_id, request.booking_key, request.fingerprint, *order_id});
      if (!r) return std::unexpected(r.error());
    }
    auto balance = tx.query_one("SELECT balance FROM members WHERE id = ?", {*member_id});
    if (!balance) return std::unexpected(balance.error());
    if (*balance) sale.customer.balance = (*balance)->integer("balance");
    return card_sale_result(sale, *order_id);
  }

  // A key seen before answers its first booking (priced as booked, the
  // member as now); with another sale behind it the key is refused.
  std::expected<std::optional<nlohmann::json>, std::string> replay(PricedSale& sale) {
    if (request.booking_key.empty()) return std::nullopt;
    auto seen = tx.query_one(
        "SELECT b.request_hash, b.order_id, l.price, l.original_price FROM card_sale_bookings b "
        "JOIN order_card_lines l ON l.order_id = b.order_id WHERE b.store_id = ? AND b.booking_key = ?",
        {caller.store_id, request.booking_key});
    if (!seen) return std::unexpected(seen.error());
    if (!*seen) return std::nullopt;
    if ((*seen)->text("request_hash") != request.fingerprint)
      return refuse("该单据已用于另一笔办卡，请重新开单");
    sale.price = (*seen)->integer("price");
    sale.original_price = (*seen)->integer("original_price");
    return card_sale_result(sale, (*seen)->integer("order_id"));
  }
};

}  // namespace

namespace {

http::ApiResult attempt(db::Database& db, const http::Caller& caller, const CardSaleRequest& request,
                        std::int64_t now_ms, bool& conflict) {
  std::optional<http::ApiError> refusal;
  nlohmann::json result;
  auto done = db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    Booking b{tx, caller, request, now_ms, std::nullopt};
    // Priced inside the transaction, on the template and member as stored now.
    auto sale = price_card_sale(tx, caller, request);
    if (!sale) {
      refusal = sale.error();
      return std::unexpected(std::string(kRefused));
    }
    auto replayed = b.replay(*sale);
    if (!replayed) {
      refusal = b.refusal;
      return std::unexpected(replayed.error());
    }
    if (*replayed) {
      result = std::move(**replayed);
      return {};
    }
    auto booked = b.book(*sale);
    refusal = b.refusal;
    if (!booked) return std::unexpected(booked.error());
    result = std::move(*booked);
    return {};
  });
  if (refusal) return std::unexpected(*refusal);
  if (!done) {
    conflict = true;
    return http::internal_error(done.error());
  }
  return result;
}

}  // namespace

http::ApiResult commit_card_sale(db::Database& db, const http::Caller& caller, const CardSaleRequest& request,
                                 std::int64_t now_ms) {
  bool conflict = false;
  auto first = attempt(db, caller, request, now_ms, conflict);
  // Two counters sending the same key (or the same new customer's mobile)
  // at once: the second meets the first's row; once more, it answers the
  // first booking or books against the member just made.
  if (!conflict) return first;
  conflict = false;
  return attempt(db, caller, request, now_ms, conflict);
}

}  // namespace tolvane::card_sale
