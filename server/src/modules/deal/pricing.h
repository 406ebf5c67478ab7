#pragma once
// The deal pricing rules as pure functions over data already loaded: no
// storage, no clock, so the preview, the commit and the tests price a cart
// the same way. Every amount is in fen. The rules are written down in
// server/PRICING.md.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "modules/coupon/coupon_offer.h"

namespace tolvane::deal {

struct GradeRule {
  bool has_discount = false;
  std::int64_t percent = 100;  // payable share: 95 = 9.5折
  bool balance_only = false;
  bool item_limit = false;
  std::set<std::int64_t> product_ids;  // the linked items when item_limit
  // Whether a sale by amount alone gets the discount too.
  bool quick_amounts = false;
};

struct PricedMember {
  std::int64_t id = 0;
  std::int64_t balance = 0;
  std::int64_t integral = 0;
  std::optional<GradeRule> grade;
};

struct CartItem {
  std::int64_t product_id = 0;
  int type = 1;  // 1 goods, 2 service item
  std::int64_t list_price = 0;
  std::optional<std::int64_t> member_price;
  // Set when the cashier typed a price for the line; it replaces every
  // member price and grade discount of that line.
  std::optional<std::int64_t> custom_price;
  std::int64_t number = 1;
};

using coupon::CouponOffer;

struct PointsRule {
  bool cash_enable = false;
  std::int64_t cash_rate = 100;  // points worth one yuan
};

struct DealInput {
  std::vector<CartItem> items;
  std::optional<PricedMember> member;
  std::vector<CouponOffer> coupons;  // the member's coupons that are valid now
  std::int64_t chosen_coupon = 0;
  bool use_integral = false;
  std::int64_t change_give = 0;
  PointsRule points;
};

struct PricedLine {
  std::int64_t unit_price = 0;  // charged per unit before the grade discount
  std::int64_t list_total = 0;  // what the line counts in the order total
  std::int64_t member_deduct = 0;
  std::int64_t grade_discount = 0;
  std::int64_t total = 0;  // after member price and grade discount
};

struct UsableCoupon {
  std::int64_t id = 0;
  std::int64_t discount = 0;
};

struct DealFigures {
  std::vector<PricedLine> lines;
  std::int64_t total_original_price = 0;
  std::int64_t total_deduct_price = 0;
  std::int64_t grade_discount_price = 0;
  std::vector<UsableCoupon> coupons;  // best first
  std::int64_t coupon_id = 0;
  std::int64_t coupon_discount = 0;
  std::int64_t total_price = 0;
  std::int64_t change_give = 0;
  bool integral_cash_enabled = false;
  std::int64_t max_deduct_integral = 0;
  std::int64_t max_deduct_amount = 0;
  std::int64_t use_integral = 0;
  std::int64_t integral_deduct = 0;
  std::int64_t balance_deduct = 0;
  std::int64_t pay_amount = 0;
};

// `amount` × `percent` / 100, halves rounded up.
std::int64_t apply_percent(std::int64_t amount, std::int64_t percent);

// What `coupon` takes off the cart whose priced lines are `lines`; nullopt
// when the cart misses its threshold or holds none of its items.
std::optional<std::int64_t> coupon_discount(const CouponOffer& coupon, const std::vector<CartItem>& items,
                                            const std::vector<PricedLine>& lines);

DealFigures price_deal(const DealInput& input);

}  // namespace tolvane::deal
