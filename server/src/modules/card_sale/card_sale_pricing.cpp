/*
 * Prices a card sale from a parsed request without writing anything: it resolves the customer,
 * refuses one payment id, then fills a PricedSale for the mode: a card template, a top-up, or
 * added uses on products. card_sale_result turns a PricedSale into the counter's response, with
 * every discount, coupon and points field set to zero, so the total and the amount to pay equal
 * the line price. The same result serves both the preview and the booking; only the booking passes
 * an order id.
 */
#include "core/money.h"
#include "modules/card_sale/card_sale.h"

namespace tolvane::card_sale {

namespace {

// The payment id that price_card_sale refuses for every mode.
constexpr std::int64_t kBalancePayment = 3;

// A member id takes precedence over a mobile. With an id, the member must exist, belong to the
// caller's brand and not be deleted. With only a mobile, an unmatched number is not an error: the
// customer is a walk-in with the typed name and mobile and no id.
std::expected<Customer, http::ApiError> find_customer(db::Database& db, const http::Caller& caller,
                                                      const deal::DealRequest& common) {
  Customer customer;
  std::optional<db::Row> row;
  if (common.member_id) {
    auto found = db.query_one(
        "SELECT id, name, mobile, avatar, balance, grade_id FROM members WHERE id = ? AND brand_id = ? AND "
        "deleted_at IS NULL",
        {*common.member_id, caller.brand_id});
    if (!found) return http::internal_error(found.error());
    if (!*found) return http::not_found("会员不存在");
    row = **found;
  } else if (!common.member_mobile.empty()) {
    auto found = db.query_one(
        "SELECT id, name, mobile, avatar, balance, grade_id FROM members WHERE brand_id = ? AND mobile = ? "
        "AND "
        "deleted_at IS NULL",
        {caller.brand_id, common.member_mobile});
    if (!found) return http::internal_error(found.error());
    if (*found) row = **found;
    // These typed values are kept only when no row matched; a matched row overwrites them below.
    customer.name = common.member_name;
    customer.mobile = common.member_mobile;
  } else {
    // A card is held by somebody: without a member or a mobile there is
    // nobody to hold it.
    return http::bad_request("请选择会员");
  }
  if (row) {
    customer.id = row->integer("id");
    customer.name = row->text("name");
    customer.mobile = row->text("mobile");
    customer.avatar = row->text("avatar");
    customer.balance = row->integer("balance");
    // A null grade leaves grade_id unset.
    if (!row->is_null("grade_id")) customer.grade_id = row->integer("grade_id");
  }
  return customer;
}

}  // namespace

std::expected<PricedSale, http::ApiError> price_card_sale(db::Database& db, const http::Caller& caller,
                                                          const CardSaleRequest& r) {
  // This check runs before any query, so it fails even for an unknown member.
  if (r.common.payment_id == kBalancePayment) return http::bad_request("充值办卡不能使用余额支付");
  PricedSale sale;
  auto customer = find_customer(db, caller, r.common);
  if (!customer) return std::unexpected(customer.error());
  sale.customer = std::move(*customer);
  switch (r.mode) {
    case Mode::kCard: {
      // The template is looked up by the caller's store, not by brand.
      auto card = card::load_card_template(db, caller.store_id, r.card_id);
      if (!card) return http::internal_error(card.error());
      if (!*card) return http::not_found("卡项不存在");
      sale.card = std::move(**card);
      sale.line_name = sale.card->name;
      sale.line_id = sale.card->id;
      sale.line_type = sale.card->type;
      sale.original_price = sale.card->price;
      // A typed price overrides the template's, but original_price stays the template's: a
      // template at 50000 fen sold at a typed 45000 gives price 45000 and original_price 50000.
      sale.price = r.price.value_or(sale.card->price);
      break;
    }
    case Mode::kTopUp:
      // Received above credited is a slip of the fields, not a fee.
      if (r.received > r.top_up_amount) return http::bad_request("实收金额不能大于充值金额");
      sale.line_name = "快捷充值";
      sale.price = r.received;
      sale.original_price = r.top_up_amount;
      break;
    case Mode::kAddUses:
      for (const AddedUses& u : r.uses) {
        auto product =
            db.query_one("SELECT name FROM products WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                         {u.product_id, caller.store_id});
        if (!product) return http::internal_error(product.error());
        if (!*product) return http::bad_request("所选充值项目不存在");
        for (const card_ledger::OpenedItem& seen : sale.uses)
          if (seen.product_id == u.product_id) return http::bad_request("充值项目不能重复");
        sale.uses.push_back({u.product_id, (*product)->text("name"), 1, u.number});
      }
      sale.line_name = "快捷充次";
      // Added uses carry no discount: the price and the original price are both the amount
      // received.
      sale.price = sale.original_price = r.received;
      break;
  }
  return sale;
}

nlohmann::json card_sale_result(const PricedSale& sale, std::optional<std::int64_t> order_id) {
  // Every deduction field shares this zero amount.
  std::string zero = core::format_yuan(0);
  std::string price = core::format_yuan(sale.price);
  const Customer& c = sale.customer;
  nlohmann::json member{{"name", c.name},
                        {"mobile", c.mobile.empty() ? "-" : c.mobile},
                        {"avatar", c.avatar},
                        {"balance", core::format_yuan(c.balance)}};
  if (c.id) member["id"] = *c.id;
  nlohmann::json result{
      {"total_original_price", price},
      {"total_price", price},
      {"total_deduct_price", zero},
      {"grade_discount_price", zero},
      {"card_deduct", zero},
      {"balance_deduct", zero},
      {"coupons", nlohmann::json::array()},
      {"coupon_id", 0},
      {"coupon_discount", zero},
      {"change_give", zero},
      {"integral_cash_enabled", false},
      {"max_deduct_integral", 0},
      {"max_deduct_amount", zero},
      {"use_integral", 0},
      {"integral_deduct", zero},
      {"pay_amount", price},
      {"member", std::move(member)},
      {"products",
       {{{"id", sale.line_id},
         {"name", sale.line_name},
         {"type", sale.line_type},
         {"price", price},
         {"original_price", core::format_yuan(sale.original_price)},
         {"number", 1},
         {"total", price}}}},
  };
  // Only a booked sale carries order_id.
  if (order_id) result["order_id"] = *order_id;
  return result;
}

}  // namespace tolvane::card_sale
