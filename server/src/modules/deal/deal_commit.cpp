#include "modules/deal/deal_commit.h"

#include <fmt/format.h>

#include <map>

#include "modules/commission/commission_ledger.h"
#include "modules/coupon/coupon_ledger.h"
#include "modules/deal/book_once.h"
#include "modules/deal/deal_data.h"
#include "modules/deal/deal_result.h"
#include "modules/deal/payment_type.h"
#include "modules/member/member_ledger.h"
#include "modules/order/order_store.h"
#include "modules/product/stock_ledger.h"

namespace tolvane::deal {

namespace {

constexpr std::int64_t kBalancePayment = 3;

// Each product's stock is taken once for all the lines that hold it.
core::Result<void> take_stock(db::Database& tx, const LoadedDeal& deal, const core::MovementSource& from) {
  std::map<std::int64_t, std::pair<std::int64_t, bool>> per_product;  // id → (number, goods)
  for (const CartItem& item : deal.input.items) {
    if (item.product_id == 0) continue;  // a quick amount's line holds no product
    auto& [number, goods] = per_product[item.product_id];
    number += item.number;
    goods = item.type == 1;
  }
  for (const auto& [product_id, wanted] : per_product) {
    auto [number, goods] = wanted;
    auto taken = product::move_stock(tx, product_id, {"sale", goods ? -number : 0, ""}, number, from);
    if (!taken) return taken;
  }
  return {};
}

// The member's side of the sale: balance, points spent, coupon, points
// earned and purchase totals, each through the ledger that owns it.
core::Result<void> charge_member(db::Database& tx, std::int64_t member_id, const DealFigures& f,
                                 LoadedDeal& deal, const core::MovementSource& from) {
  if (f.balance_deduct > 0) {
    auto after = member::move_balance(
        tx, member_id, {"consume", -f.balance_deduct, fmt::format("订单 {}", *from.order_id)}, from);
    if (!after) return std::unexpected(after.error());
    deal.member_balance = *after;
  }
  if (f.use_integral > 0) {
    auto after = member::move_points(tx, member_id, {"deduct", -f.use_integral, ""}, from);
    if (!after) return std::unexpected(after.error());
    deal.input.member->integral = *after;
  }
  if (f.coupon_id > 0)
    if (auto used = coupon::use_coupon(tx, f.coupon_id, f.coupon_discount, from); !used) return used;
  std::int64_t earned = points::points_earned(deal.points, f.pay_amount, f.balance_deduct);
  if (earned > 0) {
    auto after = member::move_points(tx, member_id, {"consume", earned, ""}, from);
    if (!after) return std::unexpected(after.error());
    deal.input.member->integral = *after;
  }
  return member::move_consumption(tx, member_id, "sale", f.pay_amount + f.balance_deduct, 1, from);
}

// Each credited employee's share of each line, kept on the booked line.
core::Result<void> book_commissions(db::Database& tx, const DealRequest& request, const LoadedDeal& deal,
                                    const DealFigures& f, const std::vector<std::int64_t>& line_ids,
                                    const commission::Booking& from) {
  for (std::size_t i = 0; i < f.lines.size(); ++i) {
    const CartItem& item = deal.input.items[i];
    // A quick amount is the pseudo-item with its own rule and no line row.
    const std::int64_t kind = request.quick_amount ? commission::kQuickAmount : item.type;
    const std::int64_t item_id = request.quick_amount ? commission::kQuickAmountItem : item.product_id;
    const std::optional<std::int64_t> line_id =
        request.quick_amount ? std::nullopt : std::optional(line_ids[i]);
    if (auto credited = commission::credit_booked_line(tx, from, line_id, kind, item_id,
                                                       {.amount = f.lines[i].total, .number = item.number},
                                                       request.lines[i].staffs);
        !credited)
      return credited;
  }
  return {};
}

core::Result<nlohmann::json> book(db::Database& tx, const http::Caller& caller, const DealRequest& request,
                                  LoadedDeal& deal, std::int64_t now_ms) {
  if (request.lines.empty()) return core::refuse("请先选择项目");
  // The counter confirmed figures priced on the balance it showed; pricing
  // on that same balance books what the cashier saw, and the balance ledger
  // refuses it when the stored balance no longer covers it.
  if (request.member_id && request.shown_balance) deal.input.member->balance = *request.shown_balance;
  DealFigures f = price_deal(deal.input);
  if (request.coupon_id > 0 && f.coupon_id != request.coupon_id) return core::refuse("所选优惠券不可用");

  order::NewOrder o;
  if (request.payment_id) {
    auto name = payment_type_name(tx, *request.payment_id);
    if (!name) return std::unexpected(name.error());
    o.payment_id = request.payment_id;
    o.payment_name = std::move(*name);
  }
  if (o.payment_id == kBalancePayment && f.pay_amount > 0) return core::refuse(member::kBalanceShort);
  // Covered in full by the balance: that is how it was paid.
  if (f.pay_amount == 0 && f.balance_deduct > 0) {
    o.payment_id = kBalancePayment;
    o.payment_name = "余额支付";
  }
  o.type = request.quick_amount ? order::kTypeQuickAmount : order::kTypeNormal;
  o.store_id = caller.store_id;
  o.member_id = request.member_id;
  o.member_name = request.member_id ? deal.member_name : request.member_name;
  o.member_mobile = request.member_id ? deal.member_mobile : request.member_mobile;
  o.member_avatar = deal.member_avatar;
  o.operator_id = caller.user_id;
  o.remark = request.remark;
  o.images = request.images;
  o.total_original_price = f.total_original_price;
  o.deduct_amount = f.total_deduct_price;
  o.grade_discount_price = f.grade_discount_price;
  o.change_give = f.change_give;
  o.integral_deduct = f.integral_deduct;
  o.use_integral = f.use_integral;
  o.balance = f.balance_deduct;
  o.coupon_id = f.coupon_id;
  o.coupon_discount = f.coupon_discount;
  for (const coupon::HeldCoupon& c : deal.coupons)
    if (c.offer.id == f.coupon_id) o.coupon_name = c.name;
  o.pay_amount = f.pay_amount;
  o.created_at = now_ms;
  for (std::size_t i = 0; i < f.lines.size(); ++i) {
    const CartItem& item = deal.input.items[i];
    // A quick amount's order keeps its amount in the totals, not as a line.
    if (item.product_id == 0) continue;
    o.lines.push_back({item.product_id, item.type, deal.products[i].name, f.lines[i].unit_price,
                       item.list_price, item.number, f.lines[i].total, f.lines[i].member_deduct,
                       f.lines[i].grade_discount, item.custom_price.has_value()});
  }
  // The member's row first, then the store's rows every sale takes (the day
  // counter in the order's number, the products' stock), each held from
  // here to the commit: the member is charged under the order's id before
  // the order is written (server/LEDGERS.md, "Concurrent bookings").
  auto order_id = order::reserve_order_id(tx);
  if (!order_id) return core::storage_failure(order_id.error());
  o.id = *order_id;
  core::MovementSource from{
      .store_id = caller.store_id, .operator_id = caller.user_id, .order_id = *order_id, .at_ms = now_ms};
  if (request.member_id)
    if (auto charged = charge_member(tx, *request.member_id, f, deal, from); !charged)
      return std::unexpected(charged.error());

  std::vector<std::int64_t> line_ids;
  if (auto written = order::insert_order(tx, o, &line_ids); !written)
    return core::storage_failure(written.error());
  if (auto credited = book_commissions(tx, request, deal, f, line_ids,
                                       {.store_id = caller.store_id,
                                        .operator_id = caller.user_id,
                                        .order_id = *order_id,
                                        .at_ms = now_ms});
      !credited)
    return std::unexpected(credited.error());
  if (auto stock = take_stock(tx, deal, from); !stock) return std::unexpected(stock.error());

  nlohmann::json result = deal_result_json(request, deal, f);
  result["order_id"] = *order_id;
  return result;
}

}  // namespace

core::Result<nlohmann::json> commit_deal(db::Database& db, const http::Caller& caller,
                                         const DealRequest& request, std::int64_t now_ms, bool show_mobile) {
  // Row locks, not serialisable retries: commits of one member wait for each
  // other in line (server/LEDGERS.md, "Concurrent bookings").
  OnceKey once{.key = request.booking_key,
               .kind = "deal",
               .fingerprint = request.booking_key ? deal_fingerprint(request) : std::string(),
               .isolation = db::Isolation::kRowLocks};
  return book_once(db, caller, once, now_ms, show_mobile,
                   [&](db::Database& tx) -> core::Result<nlohmann::json> {
                     // Priced again inside the transaction, on what is stored right now.
                     auto deal = load_deal(tx, caller.store_id, caller.brand_id, request, now_ms);
                     if (!deal) return std::unexpected(deal.error());
                     return book(tx, caller, request, *deal, now_ms);
                   });
}

}  // namespace tolvane::deal
