#include "modules/deal/deal_commit.h"

#include <fmt/format.h>

#include <map>

#include "core/amount_bounds.h"
#include "modules/deal/deal_data.h"
#include "modules/deal/deal_result.h"
#include "modules/order/order_store.h"

namespace tolvane::deal {

namespace {

constexpr std::int64_t kBalancePayment = 3;
constexpr const char* kRefused = "refused";

// Carries a refusal out of the transaction body, which can only fail with
// a text; the body answers kRefused so the rollback happens either way.
struct Booking {
  db::Database& tx;
  const http::Caller& caller;
  std::int64_t now_ms;
  std::optional<http::ApiError> refusal;

  std::unexpected<std::string> refuse(std::string msg) {
    refusal = http::ApiError{http::kBadRequest, std::move(msg)};
    return std::unexpected(std::string(kRefused));
  }

  // A conditional update that only applies while the amount is there, so a
  // second cashier spending the same balance or points finds nothing left.
  std::expected<std::optional<std::int64_t>, std::string> take(const char* column, std::int64_t member_id,
                                                               std::int64_t amount) {
    auto rows = tx.query(
        fmt::format("UPDATE members SET {0} = {0} - ? WHERE id = ? AND {0} >= ? RETURNING {0}", column),
        {amount, member_id, amount});
    if (!rows) return std::unexpected(rows.error());
    if (rows->empty()) return std::nullopt;
    return rows->front().integer(column);
  }

  std::expected<void, std::string> log_points(std::int64_t member_id, std::int64_t order_id, const char* kind,
                                              std::int64_t amount, std::int64_t after) {
    auto r = tx.query(
        "INSERT INTO member_integral_logs (member_id, store_id, user_id, order_id, kind, amount, "
        "integral_after, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {member_id, caller.store_id, caller.user_id, order_id, std::string(kind), amount, after, now_ms});
    if (!r) return std::unexpected(r.error());
    return {};
  }
};

std::expected<void, std::string> take_stock(Booking& b, const LoadedDeal& deal) {
  // Two lines may hold the same product; its stock is taken once for both.
  std::map<std::int64_t, std::pair<std::int64_t, std::size_t>> per_product;  // id → (number, first line)
  for (std::size_t i = 0; i < deal.input.items.size(); ++i) {
    auto [it, added] = per_product.try_emplace(deal.input.items[i].product_id, 0, i);
    it->second.first += deal.input.items[i].number;
  }
  for (const auto& [product_id, wanted] : per_product) {
    auto [number, line] = wanted;
    bool goods = deal.input.items[line].type == 1;
    std::string sql =
        "UPDATE products SET stock = stock - ?, sales_count = sales_count + ? WHERE id = ? AND store_id = ?";
    db::Params params{goods ? number : 0, number, product_id, b.caller.store_id};
    if (goods) {
      sql += " AND stock >= ?";
      params.emplace_back(number);
    }
    auto rows = b.tx.query(sql + " RETURNING stock", params);
    if (!rows) return std::unexpected(rows.error());
    if (rows->empty()) return b.refuse(fmt::format("「{}」库存不足", deal.products[line].name));
  }
  return {};
}

std::expected<void, std::string> book(Booking& b, const DealRequest& request, LoadedDeal& deal,
                                      nlohmann::json& result) {
  if (request.lines.empty()) return b.refuse("请先选择项目");
  // The counter confirmed figures priced on the balance it showed; pricing
  // on that same balance books what the cashier saw, and the conditional
  // update below refuses it when the stored balance no longer covers it.
  if (request.member_id && request.shown_balance) deal.input.member->balance = *request.shown_balance;
  DealFigures f = price_deal(deal.input);
  if (request.coupon_id > 0 && f.coupon_id != request.coupon_id) return b.refuse("所选优惠券不可用");

  order::NewOrder o;
  if (request.payment_id) {
    auto type = b.tx.query_one("SELECT id, name FROM payment_types WHERE id = ?", {*request.payment_id});
    if (!type) return std::unexpected(type.error());
    if (!*type) return b.refuse("收款方式不存在");
    o.payment_id = request.payment_id;
    o.payment_name = (*type)->text("name");
  }
  if (o.payment_id == kBalancePayment && f.pay_amount > 0) return b.refuse("会员余额不足");
  // Covered in full by the balance: that is how it was paid.
  if (f.pay_amount == 0 && f.balance_deduct > 0) {
    o.payment_id = kBalancePayment;
    o.payment_name = "余额支付";
  }

  o.store_id = b.caller.store_id;
  o.member_id = request.member_id;
  o.member_name = request.member_id ? deal.member_name : request.member_name;
  o.member_mobile = request.member_id ? deal.member_mobile : request.member_mobile;
  o.member_avatar = deal.member_avatar;
  o.operator_id = b.caller.user_id;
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
  o.created_at = b.now_ms;
  for (std::size_t i = 0; i < f.lines.size(); ++i) {
    const CartItem& item = deal.input.items[i];
    o.lines.push_back({item.product_id, item.type, deal.products[i].name, f.lines[i].unit_price,
                       item.list_price, item.number, f.lines[i].total, f.lines[i].member_deduct,
                       f.lines[i].grade_discount, item.custom_price.has_value()});
  }
  auto order_id = order::insert_order(b.tx, o);
  if (!order_id) return std::unexpected(order_id.error());

  if (request.member_id) {
    std::int64_t member_id = *request.member_id;
    if (f.balance_deduct > 0) {
      auto after = b.take("balance", member_id, f.balance_deduct);
      if (!after) return std::unexpected(after.error());
      if (!*after) return b.refuse("会员余额不足");
      deal.member_balance = **after;
      auto r = b.tx.query(
          "INSERT INTO member_balance_logs (member_id, store_id, user_id, kind, amount, balance_after, "
          "remark, "
          "created_at) VALUES (?, ?, ?, 'consume', ?, ?, ?, ?)",
          {member_id, b.caller.store_id, b.caller.user_id, -f.balance_deduct, **after,
           fmt::format("订单 {}", *order_id), b.now_ms});
      if (!r) return std::unexpected(r.error());
    }
    if (f.use_integral > 0) {
      auto after = b.take("integral", member_id, f.use_integral);
      if (!after) return std::unexpected(after.error());
      if (!*after) return b.refuse("会员积分不足");
      if (auto r = b.log_points(member_id, *order_id, "deduct", -f.use_integral, **after); !r) return r;
    }
    if (f.coupon_id > 0) {
      auto used = b.tx.query(
          "UPDATE member_coupons SET status = 1, used_at = ?, order_id = ?, discount_amount = ? "
          "WHERE id = ? AND status = 0 RETURNING id",
          {b.now_ms, *order_id, f.coupon_discount, f.coupon_id});
      if (!used) return std::unexpected(used.error());
      if (used->empty()) return b.refuse("优惠券已被使用");
    }
    std::int64_t earned = points::points_earned(deal.points, f.pay_amount, f.balance_deduct);
    auto updated = b.tx.query(
        "UPDATE members SET integral = integral + ?, total_consume_amount = total_consume_amount + ?, "
        "total_consume_times = total_consume_times + 1, first_consume_at = COALESCE(first_consume_at, ?), "
        "last_consume_at = ? WHERE id = ? AND integral <= ? AND total_consume_amount <= ? RETURNING integral",
        {earned, f.pay_amount + f.balance_deduct, b.now_ms, b.now_ms, member_id, core::kMaxPoints - earned,
         core::kMaxMemberTotalFen - (f.pay_amount + f.balance_deduct)});
    if (!updated) return std::unexpected(updated.error());
    if (updated->empty()) return b.refuse(core::kPointsFull);
    if (earned > 0)
      if (auto r =
              b.log_points(member_id, *order_id, "consume", earned, updated->front().integer("integral"));
          !r)
        return r;
    deal.input.member->integral = updated->front().integer("integral");
  }
  if (auto stock = take_stock(b, deal); !stock) return stock;

  result = deal_result_json(request, deal, f);
  result["order_id"] = *order_id;
  return {};
}

}  // namespace

http::ApiResult commit_deal(db::Database& db, const http::Caller& caller, const DealRequest& request,
                            std::int64_t now_ms) {
  std::optional<http::ApiError> refusal;
  nlohmann::json result;
  auto done = db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    Booking b{tx, caller, now_ms, std::nullopt};
    // Priced again inside the transaction, on what is stored right now.
    auto deal = load_deal(tx, caller.store_id, caller.brand_id, request, now_ms);
    if (!deal) {
      refusal = deal.error();
      return std::unexpected(std::string(kRefused));
    }
    auto booked = book(b, request, *deal, result);
    refusal = b.refusal;
    return booked;
  });
  if (refusal) return std::unexpected(*refusal);
  if (!done) return http::internal_error(done.error());
  return result;
}

}  // namespace tolvane::deal
