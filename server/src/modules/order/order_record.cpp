/*
 * Builds the detail JSON of one order and the type and status labels shared with the order list.
 * order_record reads the order row, then its product lines, the commission staff per line and its
 * card lines. For a quick-amount order it adds one synthetic line derived from the order's own
 * amounts. Amounts are stored as integers and sent through format_yuan. A missing order yields a
 * null JSON value instead of an error, and the caller decides the response.
 */
#include "modules/order/order_record.h"

#include "core/clock.h"
#include "core/money.h"
#include "http/permission_keys.h"
#include "modules/commission/commission_ledger.h"
#include "modules/order/order_store.h"

namespace tolvane::order {

// Any type without a case, including unknown future values, is labelled "其他".
std::string type_name(std::int64_t type) {
  switch (type) {
    case kTypeNormal: return "项目消费";
    case kTypeCardSale: return "办卡";
    case kTypeTopUp: return "充值";
    case kTypeAddUses: return "充次";
    case kTypeQuickAmount: return "快捷收款";
    case kTypeUseCard: return "扣卡";
    case kTypePointsExchange: return "积分兑换";
    default: return "其他";
  }
}

// Maps the refund flag to the label shown in both the list and the detail.
std::string status_name(bool refunded) {
  return refunded ? "已退单" : "已完成";
}

std::expected<nlohmann::json, std::string> order_record(db::Database& db, std::int64_t store_id,
                                                        std::int64_t id, bool show_mobile) {
  // Filtered by store and deleted_at, so deleted orders and other stores' orders read as not
  // found.
  auto found = db.query_one("SELECT * FROM orders WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                            {id, store_id});
  if (!found) return std::unexpected(found.error());
  if (!*found) return nlohmann::json();
  const db::Row& o = **found;
  // Formats the integer amount in the named column through format_yuan.
  auto yuan = [&](const char* column) { return core::format_yuan(o.integer(column)); };
  // Null operator, member and payment ids become 0. images is parsed without throwing, so
  // malformed text does not abort the record.
  nlohmann::json record{
      {"id", id},
      {"order_number", o.text("order_number")},
      {"type", o.integer("type")},
      {"type_name", type_name(o.integer("type"))},
      {"status_name", status_name(o.integer("refund") != 0)},
      {"refund", o.integer("refund")},
      {"refund_at", o.is_null("refund_at") ? "" : core::format_time(o.integer("refund_at"))},
      {"created_at", core::format_time(o.integer("created_at"))},
      {"operator",
       {{"id", o.is_null("operator_id") ? 0 : o.integer("operator_id")}, {"name", o.text("operator_name")}}},
      {"member",
       {{"id", o.is_null("member_id") ? 0 : o.integer("member_id")},
        {"avatar", o.text("member_avatar")},
        {"name", o.text("member_name")},
        {"mobile", http::shown_mobile(o.text("member_mobile"), show_mobile)}}},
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
  // A failed parse or a non-array value, such as an object, is replaced by an empty array so
  // clients always get a list.
  if (!record["images"].is_array()) record["images"] = nlohmann::json::array();
  // Product lines keep the order they were entered in: by sort, then by id.
  auto lines = db.query("SELECT * FROM order_products WHERE order_id = ? ORDER BY sort, id", {id});
  if (!lines) return std::unexpected(lines.error());
  // staffs_by_line maps a line id to its staff array; line_staffs gives an empty array to any line
  // without an entry.
  auto staffs = commission::staffs_by_line(db, id);
  if (!staffs) return std::unexpected(staffs.error());
  auto line_staffs = [&](std::int64_t line_id) {
    auto found = staffs->find(line_id);
    return found == staffs->end() ? nlohmann::json::array() : found->second;
  };
  // Every line of a points exchange reads as the exchange it was.
  bool exchange = o.integer("type") == kTypePointsExchange;
  nlohmann::json products = nlohmann::json::array();
  // Line type 1 reads as a product; any other type reads as a service.
  for (const db::Row& l : *lines)
    products.push_back({{"id", l.integer("id")},
                        {"type", l.integer("type")},
                        {"type_name", exchange                 ? "积分兑换"
                                      : l.integer("type") == 1 ? "产品"
                                                               : "服务"},
                        {"product_id", l.integer("product_id")},
                        {"product_name", l.text("product_name")},
                        {"price", core::format_yuan(l.integer("price"))},
                        {"number", l.integer("number")},
                        {"total_price", core::format_yuan(l.integer("total_price"))},
                        {"staffs", line_staffs(l.integer("id"))}});
  // Card lines follow the product lines and are all sent with type 3.
  auto card_lines = db.query("SELECT * FROM order_card_lines WHERE order_id = ? ORDER BY id", {id});
  if (!card_lines) return std::unexpected(card_lines.error());
  // A card-sale order holds only its card line, so its staff are found by
  // the card line's id as a sale's are by the product line's.
  for (const db::Row& l : *card_lines)
    products.push_back({{"id", l.integer("id")},
                        {"type", 3},
                        {"type_name", "卡项"},
                        {"product_id", l.is_null("card_id") ? 0 : l.integer("card_id")},
                        {"product_name", l.text("name")},
                        {"price", core::format_yuan(l.integer("price"))},
                        {"original_price", core::format_yuan(l.integer("original_price"))},
                        {"number", l.integer("number")},
                        {"total_price", core::format_yuan(l.integer("total_price"))},
                        {"staffs", line_staffs(l.integer("id"))}});
  // A quick-amount order has no line rows, so one line with id 0 is synthesized. Its total is
  // original minus grade discount; for example 10000 minus 500 gives 9500 before formatting. Staff
  // are looked up under line id 0.
  if (o.integer("type") == kTypeQuickAmount)
    products.push_back({{"id", 0},
                        {"type", 0},
                        {"type_name", "快捷收款"},
                        {"product_id", 0},
                        {"product_name", "快捷收款"},
                        {"price", core::format_yuan(o.integer("total_original_price"))},
                        {"original_price", core::format_yuan(o.integer("total_original_price"))},
                        {"number", 1},
                        {"total_price", core::format_yuan(o.integer("total_original_price") -
                                                          o.integer("grade_discount_price"))},
                        {"staffs", line_staffs(0)}});
  // Products are attached last because they are gathered from three sources.
  record["products"] = std::move(products);
  return record;
}

}  // namespace tolvane::order
