#include "modules/order/order_store.h"

#include <fmt/format.h>

#include "core/clock.h"

namespace tolvane::order {

std::expected<std::int64_t, std::string> insert_order(db::Database& tx, const NewOrder& o) {
  // The operator's name is copied so the order keeps it after staff changes.
  auto rows = tx.query(
      "INSERT INTO orders (store_id, type, member_id, member_name, member_mobile, member_avatar, "
      "operator_id, "
      "operator_name, remark, images, total_original_price, deduct_amount, grade_discount_price, "
      "change_give, "
      "card_deduct, integral_deduct, use_integral, balance, coupon_id, coupon_name, coupon_discount, "
      "pay_amount, "
      "payment_id, payment_name, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, (SELECT name FROM users WHERE id = ?), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, "
      "?, ?, ?, ?) RETURNING id",
      {o.store_id,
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
  std::string number = core::format_time(o.created_at).substr(0, 10);
  std::erase(number, '-');
  number += fmt::format("{:08d}", id);
  if (auto r = tx.query("UPDATE orders SET order_number = ? WHERE id = ?", {number, id}); !r)
    return std::unexpected(r.error());
  std::int64_t sort = 0;
  for (const NewOrderLine& l : o.lines) {
    auto r = tx.query(
        "INSERT INTO order_products (order_id, product_id, type, product_name, price, original_price, "
        "number, "
        "total_price, deduct_amount, grade_discount, is_custom_price, sort) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?)",
        {id, l.product_id, std::int64_t{l.type}, l.product_name, l.price, l.original_price, l.number,
         l.total_price, l.deduct_amount, l.grade_discount, std::int64_t{l.is_custom_price}, ++sort});
    if (!r) return std::unexpected(r.error());
  }
  return id;
}

}  // namespace tolvane::order
