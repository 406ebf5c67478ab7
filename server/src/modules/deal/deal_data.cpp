/*
 * Loads everything pricing needs for one deal request. Products for the request lines come from a
 * single IN query and become CartItems in line order, while the running cart total is checked
 * against kMaxOrderFen. With a member, one joined statement brings the grade, the points rules and
 * the held coupons. Without one, only the store's points settings are read. deal.input.items and
 * deal.products run parallel to request.lines, index for index, and that alignment is what later
 * line-by-line code uses.
 */
#include "modules/deal/deal_data.h"

#include <map>

#include <nlohmann/json.hpp>

#include "core/amount_bounds.h"

namespace tolvane::deal {

namespace {

// A product row as pricing uses it, with `shown` holding the name, first image and stock shown for
// the line.
struct ProductRow {
  int type = 1;
  std::int64_t price = 0;
  std::optional<std::int64_t> member_price;
  LineProduct shown;
};

std::string first_image(const std::string& images) {
  // Parsing without exceptions gives a discarded value on malformed JSON; that is not an array, so
  // the result is an empty string.
  auto list = nlohmann::json::parse(images, nullptr, false);
  if (list.is_array() && !list.empty() && list[0].is_string()) return list[0].get<std::string>();
  return {};
}

core::Result<std::map<std::int64_t, ProductRow>> load_products(db::Database& db, std::int64_t store_id,
                                                               const DealRequest& request) {
  std::map<std::int64_t, ProductRow> found;
  // Quick amounts and empty carts carry no products, so no query runs.
  if (request.lines.empty() || request.quick_amount) return found;
  std::string sql =
      "SELECT id, type, name, images, price, member_price, stock FROM products "
      "WHERE store_id = ? AND deleted_at IS NULL AND id IN (";
  db::Params params{store_id};
  // One placeholder per line; for example, three lines give "id IN (?, ?, ?)", and a repeated
  // product id simply matches once.
  for (std::size_t i = 0; i < request.lines.size(); ++i) {
    sql += i ? ", ?" : "?";
    params.emplace_back(request.lines[i].product_id);
  }
  sql += ")";
  auto rows = db.query(sql, params);
  if (!rows) return core::storage_failure(rows.error());
  for (const db::Row& row : *rows) {
    ProductRow p;
    p.type = static_cast<int>(row.integer("type"));
    p.price = row.integer("price");
    if (!row.is_null("member_price")) p.member_price = row.integer("member_price");
    p.shown = {row.text("name"), first_image(row.text("images")), row.integer("stock")};
    found.emplace(row.integer("id"), std::move(p));
  }
  return found;
}

// One statement brings the member with grade, the store's points rules and
// one row per coupon the member holds here: a preview runs on every change
// of the cart, so statements are what it costs.
core::Result<void> load_member(db::Database& db, std::int64_t store_id, std::int64_t brand_id,
                               std::int64_t member_id, std::int64_t now_ms, LoadedDeal& deal) {
  // The bound values follow the placeholder order: one store id for the points join, then the
  // store id and the time twice for the held-coupon join, then the member id and brand id for the
  // WHERE clause. The result has one row per held copy, ordered by copy id, or a single row with
  // null coupon columns.
  auto rows = db.query(
      std::string("SELECT m.name, m.mobile, m.avatar, m.balance, m.integral, g.id AS grade_id, "
                  "g.has_discount, g.discount, g.balance_only, g.item_limit, g.fast_consume_discount, ") +
          points::kPointsColumns + ", " + coupon::kHeldCouponColumns +
          " FROM members m LEFT JOIN member_grade g ON g.id = m.grade_id AND g.deleted_at IS NULL " +
          points::kPointsJoin + " " + coupon::kHeldCouponJoin +
          " WHERE m.id = ? AND m.brand_id = ? AND m.deleted_at IS NULL ORDER BY mc.id",
      {store_id, store_id, now_ms, now_ms, member_id, brand_id});
  if (!rows) return core::storage_failure(rows.error());
  // No row means the member is deleted or not in this brand.
  if (rows->empty()) return core::missing("会员不存在");
  // The member and grade columns repeat on every row, so the first row is enough.
  const db::Row& m = rows->front();
  PricedMember priced{member_id, m.integer("balance"), m.integer("integral"), std::nullopt};
  if (!m.is_null("grade_id")) {
    // The empty braces are the grade's product set, filled just below and only when the grade
    // limits items.
    GradeRule grade{m.integer("has_discount") != 0,
                    m.integer("discount"),
                    m.integer("balance_only") != 0,
                    m.integer("item_limit") != 0,
                    {},
                    m.integer("fast_consume_discount") != 0};
    if (grade.item_limit) {
      auto items =
          db.query("SELECT product_id FROM member_grade_items WHERE grade_id = ?", {m.integer("grade_id")});
      if (!items) return core::storage_failure(items.error());
      for (const db::Row& item : *items) grade.product_ids.insert(item.integer("product_id"));
    }
    priced.grade = std::move(grade);
  }
  deal.member_name = m.text("name");
  deal.member_mobile = m.text("mobile");
  deal.member_avatar = m.text("avatar");
  // This starts as the stored balance; charging the member later overwrites it with the balance
  // after the deduction.
  deal.member_balance = priced.balance;
  deal.input.member = std::move(priced);
  deal.points = points::read_points_settings(m);
  auto coupons = coupon::read_held_coupons(db, *rows);
  if (!coupons) return core::storage_failure(coupons.error());
  deal.coupons = std::move(*coupons);
  // The offers go into the pricing input in the same order as deal.coupons.
  for (const coupon::HeldCoupon& held : deal.coupons) deal.input.coupons.push_back(held.offer);
  return {};
}

}  // namespace

core::Result<LoadedDeal> load_deal(db::Database& db, std::int64_t store_id, std::int64_t brand_id,
                                   const DealRequest& request, std::int64_t now_ms) {
  LoadedDeal deal;
  auto products = load_products(db, store_id, request);
  if (!products) return std::unexpected(products.error());
  // Every later figure (discounts, coupons, points, balance) is at most the
  // cart's list total, so bounding that keeps all of pricing in range.
  std::int64_t cart_fen = 0;
  for (const RequestLine& line : request.lines) {
    // Each quick-amount line becomes product 0 of type 2, with its price as the list price and a
    // quantity of 1.
    if (request.quick_amount) {
      // The amount is the line: no product, no stock, no member price.
      deal.input.items.push_back(CartItem{0, 2, line.price, std::nullopt, std::nullopt, 1});
      deal.products.push_back({"快捷收款", "", 0});
      continue;
    }
    auto it = products->find(line.product_id);
    // Any unknown, deleted or other-store product refuses the whole deal.
    if (it == products->end()) return core::missing("项目不存在");
    const ProductRow& p = it->second;
    CartItem item{line.product_id, p.type, p.price, p.member_price, std::nullopt, line.number};
    // A custom price replaces the list price in the bound below and in pricing.
    if (line.is_custom_price) item.custom_price = line.price;
    // Worked example: a custom price of 1500 fen × 3 gives 4500 fen added to the total. An
    // overflow in either the multiplication or the sum yields nullopt and is refused just like a
    // total above kMaxOrderFen.
    auto line_fen = core::checked_mul(item.custom_price.value_or(item.list_price), item.number);
    auto sum = line_fen ? core::checked_add(cart_fen, *line_fen) : std::nullopt;
    if (!sum || *sum > core::kMaxOrderFen) return core::refuse(core::kOrderTooLarge);
    cart_fen = *sum;
    deal.input.items.push_back(item);
    deal.products.push_back(p.shown);
  }
  if (request.member_id) {
    if (auto loaded = load_member(db, store_id, brand_id, *request.member_id, now_ms, deal); !loaded)
      return std::unexpected(loaded.error());
    // A grade discounts quick amounts only where its rule says so.
    std::optional<GradeRule>& grade = deal.input.member->grade;
    // Dropping the grade makes pricing treat the member as having no grade for this quick amount.
    if (request.quick_amount && grade && !grade->quick_amounts) grade.reset();
  } else {
    // Without a member the store's points rules are still needed, for the points cash settings
    // below.
    auto points = points::load_points_settings(db, store_id);
    if (!points) return core::storage_failure(points.error());
    deal.points = *points;
  }
  // Pricing receives only whether points pay as cash, and at what rate.
  deal.input.points = {deal.points.cash_enable != 0, deal.points.cash_rate};
  deal.input.chosen_coupon = request.coupon_id;
  deal.input.use_integral = request.use_integral;
  deal.input.change_give = request.change_give;
  return deal;
}

}  // namespace tolvane::deal
