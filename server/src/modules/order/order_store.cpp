#include "modules/order/order_store.h"

#include <fmt/format.h>

#include "core/clock.h"
#include "core/money.h"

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

namespace {
std::string type_name(std::int64_t type) {
  switch (type) {
    case kTypeNormal: return "项目消费";
    case 7: return "积分兑换";
    default: return "其他";
  }
}
}  // namespace

std::expected<nlohmann::json, std::string> order_record(db::Database& db, std::int64_t store_id,
                                                        std::int64_t id) {
  auto found = db.query_one("SELECT * FROM orders WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                            {id, store_id});
  if (!found) return std::unexpected(found.error());
  if (!*found) return nlohmann::json();
  const db::Row& o = **found;
  auto yuan = [&](const char* column) { return core::format_yuan(o.integer(column)); };
  nlohmann::json record{
      {"id", id},
      {"order_number", o.text("order_number")},
      {"type", o.integer("type")},
      {"type_name", type_name(o.integer("type"))},
      {"status_name", o.integer("refund") ? "已退单" : "已完成"},
      {"refund", o.integer("refund")},
      {"refund_at", o.is_null("refund_at") ? "" : core::format_time(o.integer("refund_at"))},
      {"created_at", core::format_time(o.integer("created_at"))},
      {"operator", {{"name", o.text("operator_name")}}},
      {"member",
       {{"id", o.is_null("member_id") ? 0 : o.integer("member_id")},
        {"avatar", o.text("member_avatar")},
        {"name", o.text("member_name")},
        {"mobile", o.text("member_mobile")}}},
      {"remark", o.text("remark")},
      {"images", nlohmann::json::parse(o.text("images"), nullptr, false)},
      {"recharge_products", nlohmann::json::array()},
      {"total_original_price", yuan("total_original_price")},
      {"deduct_amount", yuan("deduct_amount")},
      {"grade_discount_price", yuan("grade_discount_price")},
      {"change_give", yuan("change_give")},
      {"card_deduct", yuan("card_deduct")},
      {"integral_deduct", yuan("integral_deduct")},
      {"use_integral", o.integer("use_integral")},
      {"balance", yuan("balance")},
      {"coupon_id", o.integer("coupon_id")},
      {"coupon_name", o.text("coupon_name")},
      {"coupon_discount", yuan("coupon_discount")},
      {"pay_amount", yuan("pay_amount")},
      {"payment",
       {{"id", o.is_null("payment_id") ? 0 : o.integer("payment_id")}, {"name", o.text("payment_name")}}},
  };
  if (!record["images"].is_array()) record["images"] = nlohmann::json::array();
  auto lines = db.query("SELECT * FROM order_products WHERE order_id = ? ORDER BY sort, id", {id});
  if (!lines) return std::unexpected(lines.error());
  nlohmann::json products = nlohmann::json::array();
  for (const db::Row& l : *lines)
    products.push_back({{"id", l.integer("id")},
                        {"type", l.integer("type")},
                        {"type_name", l.integer("type") == 1 ? "产品" : "服务"},
                        {"product_id", l.integer("product_id")},
                        {"product_name", l.text("product_name")},
                        {"price", core::format_yuan(l.integer("price"))},
                        {"number", l.integer("number")},
                        {"total_price", core::format_yuan(l.integer("total_price"))},
                        {"staffs", nlohmann::json::array()}});
  record["products"] = std::move(products);
  return record;
}

}  // namespace tolvane::order
