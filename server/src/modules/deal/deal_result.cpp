/*
 * Builds the JSON the counter shows for a priced deal: the member, the usable coupons, one entry
 * per line and the order totals, with each fen amount turned into yuan text by format_yuan. It
 * joins the request (walk-in details), the LoadedDeal (names, images, stock, coupon texts) and the
 * DealFigures from price_deal, matching coupons by id and lines by position.
 */
#include "modules/deal/deal_result.h"

#include <map>

#include "core/money.h"

namespace tolvane::deal {

// Masking a stored member's mobile is left to the caller; every stored member field goes out as
// loaded.
nlohmann::json deal_result_json(const DealRequest& request, const LoadedDeal& deal, const DealFigures& f) {
  using core::format_yuan;
  nlohmann::json member;
  // A stored member shows stored balance and points. A walk-in shows only what the request typed,
  // with a zero balance and no id key, and that missing key is how a caller can tell the two
  // apart.
  if (deal.input.member) {
    member = {{"id", deal.input.member->id},
              {"name", deal.member_name},
              {"mobile", deal.member_mobile},
              {"avatar", deal.member_avatar},
              {"balance", format_yuan(deal.member_balance)},
              {"integral", deal.input.member->integral}};
  } else {
    // A walk-in customer stays as the counter typed it.
    member = {{"name", request.member_name},
              {"mobile", request.member_mobile.empty() ? "-" : request.member_mobile},
              {"avatar", ""},
              {"balance", format_yuan(0)}};
  }
  // Held coupons indexed by offer id; emplace keeps the first held coupon when two share an id.
  std::map<std::int64_t, const coupon::HeldCoupon*> held;
  for (const coupon::HeldCoupon& c : deal.coupons) held.emplace(c.offer.id, &c);
  nlohmann::json coupons = nlohmann::json::array();
  for (const UsableCoupon& usable : f.coupons) {
    // Each usable id is looked up among the held coupons for its display texts; at() throws
    // std::out_of_range for an id not held.
    const coupon::HeldCoupon& c = *held.at(usable.id);
    coupons.push_back({{"id", usable.id},
                       {"name", c.name},
                       {"value_text", c.value_text},
                       {"threshold_text", c.threshold_text},
                       {"scope_text", c.scope_text},
                       {"validity_text", c.validity_text},
                       {"discount", format_yuan(usable.discount)}});
  }
  nlohmann::json products = nlohmann::json::array();
  // Index i must point at the same line in f.lines, deal.input.items and deal.products, so all
  // three are expected in request order and at least as long as f.lines.
  for (std::size_t i = 0; i < f.lines.size(); ++i) {
    const CartItem& item = deal.input.items[i];
    const PricedLine& line = f.lines[i];
    products.push_back({{"id", item.product_id},
                        {"name", deal.products[i].name},
                        {"image", deal.products[i].image},
                        {"type", item.type},
                        {"stock", deal.products[i].stock},
                        {"number", item.number},
                        {"original_price", format_yuan(item.list_price)},
                        {"price", format_yuan(line.unit_price)},
                        {"is_custom_price", item.custom_price.has_value()},
                        {"deduct_price", format_yuan(line.member_deduct)},
                        {"grade_discount_price", format_yuan(line.grade_discount)},
                        {"total_price", format_yuan(line.total)},
                        {"staffs", nlohmann::json::array()}});
  }
  // card_deduct is always zero, and every line's staffs is an empty array.
  return {
      {"total_original_price", format_yuan(f.total_original_price)},
      {"total_price", format_yuan(f.total_price)},
      {"total_deduct_price", format_yuan(f.total_deduct_price)},
      {"grade_discount_price", format_yuan(f.grade_discount_price)},
      {"card_deduct", format_yuan(0)},
      {"balance_deduct", format_yuan(f.balance_deduct)},
      {"coupons", std::move(coupons)},
      {"coupon_id", f.coupon_id},
      {"coupon_discount", format_yuan(f.coupon_discount)},
      {"change_give", format_yuan(f.change_give)},
      {"integral_cash_enabled", f.integral_cash_enabled},
      {"max_deduct_integral", f.max_deduct_integral},
      {"max_deduct_amount", format_yuan(f.max_deduct_amount)},
      {"use_integral", f.use_integral},
      {"integral_deduct", format_yuan(f.integral_deduct)},
      {"pay_amount", format_yuan(f.pay_amount)},
      {"member", std::move(member)},
      {"products", std::move(products)},
  };
}

}  // namespace tolvane::deal
