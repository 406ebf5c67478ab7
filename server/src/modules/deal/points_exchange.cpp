/*
 * Books a points exchange and undoes it on refund. read_exchange_request checks the body;
 * book_exchange runs book once per booking key in a row-locking transaction, and book checks the
 * member and the product, reserves an order id, takes the points, writes the order and moves the
 * stock. take_back_exchange is registered for the exchange order type by register_exchange_refund.
 * It reads the points back from the order row and returns them with the goods, and every movement
 * carries the order's id through a MovementSource.
 */
#include "modules/deal/points_exchange.h"

#include <fmt/format.h>

#include "auth/token.h"
#include "core/amount_bounds.h"
#include "http/fields.h"
#include "modules/booking/book_once.h"
#include "modules/member/member_ledger.h"
#include "modules/order/order_record.h"
#include "modules/order/order_refund.h"
#include "modules/order/order_store.h"
#include "modules/product/stock_ledger.h"

namespace tolvane::deal {

namespace {

// Upper bound on number, also stated in the refusal text.
constexpr std::int64_t kMaxNumber = 999;
// Only products of this type move stock, both when exchanged and when refunded.
constexpr int kGoods = 1;
// The stock movement's kind is the out-voucher kind "积分兑换出库".
constexpr const char* kStockOut = "point_exchange";

// Only member, product and number count, so a retry under the same key with another number no
// longer matches the first booking.
std::string fingerprint(const ExchangeRequest& r) {
  return auth::sha256_hex(
      nlohmann::json{{"member", r.member_id}, {"product", r.product_id}, {"number", r.number}}.dump());
}

// The member must belong to the caller's brand and the product to the caller's store, and neither
// may be deleted; if either is missing, the answer is not found.
core::Result<nlohmann::json> book(db::Database& tx, const http::Caller& caller, const ExchangeRequest& r,
                                  std::int64_t now_ms) {
  auto member = tx.query_one(
      "SELECT name, mobile, avatar FROM members WHERE id = ? AND brand_id = ? AND deleted_at IS NULL",
      {r.member_id, caller.brand_id});
  if (!member) return core::storage_failure(member.error());
  if (!*member) return core::missing("会员不存在");
  auto product = tx.query_one(
      "SELECT type, name, price, integral, integral_switch FROM products "
      "WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
      {r.product_id, caller.store_id});
  if (!product) return core::storage_failure(product.error());
  if (!*product) return core::missing("产品不存在");
  const db::Row& p = **product;
  // Only a stored value of exactly 1 allows the exchange.
  if (p.integer("integral_switch") != 1)
    return core::refuse(fmt::format("「{}」不可积分兑换", p.text("name")));
  // The points price is a stored whole number and the number at most 999,
  // but the product is checked all the same: an overflow would book nothing
  // sensible.
  auto needed = core::checked_mul(p.integer("integral"), r.number);
  // E.g. 500 points × 3 = 1500 passes; an overflowing product, a negative points price or more
  // than kMaxPoints is refused.
  if (!needed || *needed < 0 || *needed > core::kMaxPoints) return core::refuse("所需积分过多");

  int type = static_cast<int>(p.integer("type"));
  order::NewOrder o;
  o.store_id = caller.store_id;
  o.type = order::kTypePointsExchange;
  o.member_id = r.member_id;
  o.member_name = (*member)->text("name");
  o.member_mobile = (*member)->text("mobile");
  o.member_avatar = (*member)->text("avatar");
  o.operator_id = caller.user_id;
  // The points spent are kept on the order; take_back_exchange reads this column to give them
  // back.
  o.use_integral = *needed;
  o.created_at = now_ms;
  // The line costs no money: price and total are 0, and original_price keeps the list price for
  // display.
  o.lines.push_back({.product_id = r.product_id,
                     .type = type,
                     .product_name = p.text("name"),
                     .price = 0,
                     .original_price = p.integer("price"),
                     .number = r.number,
                     .total_price = 0});
  // The member's points before the order and its stock, in the order a
  // sale takes those rows.
  auto order_id = order::reserve_order_id(tx);
  if (!order_id) return core::storage_failure(order_id.error());
  o.id = *order_id;
  core::MovementSource from{
      .store_id = caller.store_id, .operator_id = caller.user_id, .order_id = *order_id, .at_ms = now_ms};
  // Takes the points as a negative movement labelled with name and count; any refusal from
  // move_points ends the booking unchanged, and after becomes integral_after in the answer.
  auto after = member::move_points(
      tx, r.member_id, {"exchange", -*needed, fmt::format("{} x{}", p.text("name"), r.number)}, from);
  if (!after) return std::unexpected(after.error());
  if (auto written = order::insert_order(tx, o); !written) return core::storage_failure(written.error());
  // An exchange is not a sale: the sales count stays, only goods leave stock.
  if (auto stock =
          product::move_stock(tx, r.product_id, {kStockOut, type == kGoods ? -r.number : 0, ""}, 0, from);
      !stock)
    return std::unexpected(stock.error());
  return nlohmann::json{{"order_id", *order_id}, {"integral", *needed}, {"integral_after", *after}};
}

// The refund of an exchange: the points spent come back and the goods go
// back into stock, each with the order's id on its movement.
std::expected<std::optional<http::ApiError>, std::string> take_back_exchange(db::Database& tx,
                                                                             const http::Caller& caller,
                                                                             const order::RefundedOrder& o,
                                                                             std::int64_t now_ms) {
  // Returns a string for a storage failure, an ApiError when the points refund is refused, and
  // nullopt when done.
  core::MovementSource from{
      .store_id = caller.store_id, .operator_id = caller.user_id, .order_id = o.id, .at_ms = now_ms};
  auto spent = tx.query_one("SELECT use_integral FROM orders WHERE id = ?", {o.id});
  if (!spent) return std::unexpected(spent.error());
  // With no order row, or no points spent, nothing is credited and only the stock step runs.
  std::int64_t points = *spent ? (*spent)->integer("use_integral") : 0;
  if (o.member_id && points > 0)
    if (auto back = member::move_points(tx, *o.member_id, {"refund_deduct", points, "积分兑换退单"}, from);
        !back) {
      // A storage failure goes up as a string; any other refusal becomes a bad request with its
      // text.
      if (back.error().kind == core::Refusal::Kind::kStorage) return std::unexpected(back.error().text);
      return http::ApiError{http::kBadRequest, back.error().text};
    }
  auto lines = tx.query("SELECT product_id, type, number FROM order_products WHERE order_id = ?", {o.id});
  if (!lines) return std::unexpected(lines.error());
  for (const db::Row& l : *lines) {
    // Lines whose type is not goods move a quantity of 0.
    std::int64_t number = l.integer("type") == kGoods ? l.integer("number") : 0;
    auto r = product::move_stock(tx, l.integer("product_id"), {"refund", number, ""}, 0, from);
    // Refusals from move_stock other than storage failures are passed over, and the loop goes on
    // to the next line.
    if (!r && r.error().kind == core::Refusal::Kind::kStorage) return std::unexpected(r.error().text);
  }
  return std::nullopt;
}

}  // namespace

// Field errors from http::Fields come first, then the member, then the number range, so a body
// wrong in several ways reports in that order.
core::Result<ExchangeRequest> read_exchange_request(const nlohmann::json& body) {
  if (!body.is_object()) return core::refuse("请求格式错误");
  ExchangeRequest r;
  http::Fields f(body);
  r.product_id = f.integer("product_id");
  r.number = f.integer("number");
  if (auto e = f.error()) return core::refuse(e->msg);
  const nlohmann::json& member = body.value("member", nlohmann::json());
  auto member_id =
      member.is_object() ? http::whole_number(member.value("id", nlohmann::json())) : std::nullopt;
  // The member comes from the nested member object's id and must be a positive whole number.
  if (!member_id || *member_id <= 0) return core::refuse("请选择会员");
  r.member_id = *member_id;
  if (r.number < 1 || r.number > kMaxNumber) return core::refuse("兑换数量需在 1 到 999 之间");
  auto key = booking::read_booking_key(body);
  if (!key) return std::unexpected(key.error());
  r.booking_key = *key;
  return r;
}

core::Result<nlohmann::json> book_exchange(db::Database& db, const http::Caller& caller,
                                           const ExchangeRequest& request, std::int64_t now_ms) {
  booking::Once once{.store_id = caller.store_id,
                     .key = request.booking_key,
                     .kind = "points_exchange",
                     .fingerprint = fingerprint(request),
                     .at_ms = now_ms,
                     // Row locks as a sale's commit takes them (server/LEDGERS.md).
                     .isolation = db::Isolation::kRowLocks};
  // book's JSON answer becomes the booking's result through order_booked; a refusal passes through
  // as it is.
  return booking::book_once(db, once, [&](db::Database& tx) -> core::Result<booking::Booked> {
    auto answer = book(tx, caller, request, now_ms);
    if (!answer) return std::unexpected(answer.error());
    return booking::order_booked(std::move(*answer));
  });
}

// Must run before any exchange order is refunded; register_deal calls it while setting up its
// routes.
void register_exchange_refund() {
  order::register_refund_step(order::kTypePointsExchange, take_back_exchange);
}

}  // namespace tolvane::deal
