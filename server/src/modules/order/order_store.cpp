/*
 * Books an order inside the caller's transaction. insert_order takes a reserved or fresh id, draws
 * the order number from the store's per-day counter, writes the orders row, then writes one row
 * per line. Product lines go to order_products with a running sort, and card-sale lines go to
 * order_card_lines. Each new line id can be handed back in input order. reserve_order_id lets a
 * booking write movements that name the order before the order row exists.
 */
#include "modules/order/order_store.h"

#include <fmt/format.h>

#include "core/clock.h"

namespace tolvane::order {

namespace {

// The day (yyMMdd) and the order's place in that day at the store, at least
// four digits: eleven characters or fewer up to 99,999 orders a day, which is
// what a Code 39 barcode fits on 58 mm receipt paper. The place comes from
// the store's day counter, one row bumped inside the booking's transaction,
// so two sales never take the same place.
std::expected<std::string, std::string> next_order_number(db::Database& tx, std::int64_t store_id,
                                                          std::int64_t created_at) {
  // substr(2, 8) drops the first two characters and keeps the next eight; when format_time starts
  // with a four-digit year and dashes, removing the dashes leaves the six digits yyMMdd.
  std::string day = core::format_time(created_at).substr(2, 8);
  std::erase(day, '-');
  // The first sale of a day inserts the counter at 1, each later one bumps it by one, and
  // RETURNING hands back the place this sale took.
  auto place = tx.query(
      "INSERT INTO order_day_counters (store_id, day, last_place) VALUES (?, ?, 1) "
      "ON CONFLICT (store_id, day) DO UPDATE SET last_place = order_day_counters.last_place + 1 "
      "RETURNING last_place",
      {store_id, day});
  if (!place) return std::unexpected(place.error());
  if (place->empty()) return std::unexpected(std::string("day counter answered nothing"));
  // {:04d} pads to four digits but never cuts: place 7 gives the day plus "0007", place 12345
  // gives the day plus "12345".
  return fmt::format("{}{:04d}", day, place->front().integer("last_place"));
}

}  // namespace

std::expected<std::int64_t, std::string> reserve_order_id(db::Database& tx) {
  return tx.next_id("orders");
}

std::expected<std::int64_t, std::string> insert_order(db::Database& tx, const NewOrder& o,
                                                      std::vector<std::int64_t>* line_ids) {
  // An id the caller reserved earlier is used as is; otherwise one is taken from the id sequence
  // now.
  auto reserved = o.id ? std::expected<std::int64_t, std::string>(*o.id) : reserve_order_id(tx);
  if (!reserved) return std::unexpected(reserved.error());
  // The counter row is bumped only after the id is settled, inside the same transaction as the
  // order row.
  auto number = next_order_number(tx, o.store_id, o.created_at);
  if (!number) return std::unexpected(number.error());
  // The operator's name is copied so the order keeps it after staff changes.
  auto rows = tx.query(
      "INSERT INTO orders (id, store_id, order_number, type, member_id, member_name, member_mobile, "
      "member_avatar, "
      "operator_id, "
      "operator_name, remark, images, total_original_price, deduct_amount, grade_discount_price, "
      "change_give, "
      "card_deduct, integral_deduct, use_integral, balance, coupon_id, coupon_name, coupon_discount, "
      "pay_amount, "
      "payment_id, payment_name, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, (SELECT name FROM users WHERE id = ?), ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, "
      "?, "
      "?, ?, "
      "?, ?, ?, ?) RETURNING id",
      {*reserved,
       o.store_id,
       *number,
       std::int64_t{o.type},
       o.member_id ? db::Value{*o.member_id} : db::Value{},
       o.member_name,
       o.member_mobile,
       o.member_avatar,
       o.operator_id,
       o.operator_id,
       o.remark,
       nlohmann::json(o.images).dump(),
       o.total_original_price,
       o.deduct_amount,
       o.grade_discount_price,
       o.change_give,
       o.card_deduct,
       o.integral_deduct,
       o.use_integral,
       o.balance,
       o.coupon_id,
       o.coupon_name,
       o.coupon_discount,
       o.pay_amount,
       o.payment_id ? db::Value{*o.payment_id} : db::Value{},
       o.payment_name,
       o.created_at});
  if (!rows) return std::unexpected(rows.error());
  std::int64_t id = rows->front().integer("id");
  // sort numbers only product lines, starting at 1; card lines leave it unchanged.
  std::int64_t sort = 0;
  for (const NewOrderLine& l : o.lines) {
    if (l.card_line) {
      // A card line without a card_id, such as a top-up or extra uses, stores NULL there.
      auto r = tx.query(
          "INSERT INTO order_card_lines (order_id, card_id, name, price, original_price, number, "
          "total_price) "
          "VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id",
          {id, l.card_id ? db::Value{*l.card_id} : db::Value{}, l.product_name, l.price, l.original_price,
           l.number, l.total_price});
      if (!r) return std::unexpected(r.error());
      // Both branches push exactly one id per line, so line_ids lines up index for index with
      // o.lines.
      if (line_ids) line_ids->push_back(r->front().integer("id"));
      continue;
    }
    auto r = tx.query(
        "INSERT INTO order_products (order_id, product_id, type, product_name, price, original_price, "
        "number, "
        "total_price, deduct_amount, grade_discount, is_custom_price, sort) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?) RETURNING id",
        {id, l.product_id, std::int64_t{l.type}, l.product_name, l.price, l.original_price, l.number,
         l.total_price, l.deduct_amount, l.grade_discount, std::int64_t{l.is_custom_price}, ++sort});
    if (!r) return std::unexpected(r.error());
    if (line_ids) line_ids->push_back(r->front().integer("id"));
  }
  return id;
}

}  // namespace tolvane::order
