// The pricing rules as a table: one cart of a goods item with a member price
// and a service item without, priced for a walk-in customer and for members
// with every grade rule, coupon, points setting, order discount and balance.
#include <gtest/gtest.h>

#include <functional>

#include "modules/deal/pricing.h"

namespace tolvane::deal {
namespace {

// These ids matter only where grade links and coupon scopes name them; the 999 used elsewhere
// names an item outside this cart.
constexpr std::int64_t kGoods = 11;    // 100.00, member price 80.00
constexpr std::int64_t kService = 22;  // 50.00, no member price

// One goods line at 100.00 with a member price of 80.00 and one service line at 50.00 without,
// each once and with no custom price. That makes 15000 fen at list prices and 13000 for any
// member.
DealInput base_cart() {
  DealInput in;
  in.items = {{kGoods, 1, 10000, 8000, std::nullopt, 1}, {kService, 2, 5000, std::nullopt, std::nullopt, 1}};
  return in;
}

// Member 7 has no grade. Balance and points default to zero, so they enter only the cases that set
// them.
PricedMember member(std::int64_t balance = 0, std::int64_t integral = 0) {
  return {7, balance, integral, std::nullopt};
}

// A grade that charges `percent` % of the price on every item, whatever the member's balance, with
// no linked items.
GradeRule grade(std::int64_t percent) {
  return {true, percent, false, false, {}};
}

// A type 2 coupon that takes `fen` off once the covered total reaches `min_amount`, with no cap
// and covering every item.
CouponOffer deduction(std::int64_t id, std::int64_t fen, std::int64_t min_amount) {
  return {id, 2, fen, min_amount, 0, true, {}};
}

// The fields follow the deductions in the order the cases show them applied: member price, grade,
// coupon, order discount, points, then balance, leaving what is paid.
struct Expect {
  std::int64_t original, member_deduct, grade, coupon_id, coupon, total_price, change, integral_deduct,
      use_integral, balance, pay;
};

struct Case {
  const char* name;
  std::function<void(DealInput&)> setup;
  Expect expect;
};

TEST(DealPricing, RulesTable) {
  const std::vector<Case> cases = {
      {"walk-in pays list prices", [](DealInput&) {}, {15000, 0, 0, 0, 0, 15000, 0, 0, 0, 0, 15000}},
      {"member price for members",
       [](DealInput& in) { in.member = member(); },
       {15000, 2000, 0, 0, 0, 13000, 0, 0, 0, 0, 13000}},
      {"member price times quantity",
       [](DealInput& in) {
         in.member = member();
         // Three goods at 100.00 plus the service make 35000; the member deduction is 3 × 2000 =
         // 6000, leaving 29000.
         in.items[0].number = 3;
       },
       {35000, 6000, 0, 0, 0, 29000, 0, 0, 0, 0, 29000}},
      {"grade discount on items without member price",
       [](DealInput& in) {
         in.member = member();
         // The goods line has a member price, so the grade skips it and takes 10 % of the 5000
         // service, which is 500.
         in.member->grade = grade(90);
       },
       {15000, 2000, 500, 0, 0, 12500, 0, 0, 0, 0, 12500}},
      {"grade discount rounds half fen up",
       [](DealInput& in) {
         in.member = member();
         in.member->grade = grade(95);
         // 9.5095 yuan becomes 951 fen, so the grade takes 50 fen: 11001 − 2000 − 50 = 8951.
         in.items[1].list_price = 1001;  // 10.01 × 95 % = 9.5095
       },
       {11001, 2000, 50, 0, 0, 8951, 0, 0, 0, 0, 8951}},
      {"grade without discount",
       [](DealInput& in) {
         in.member = member();
         in.member->grade = GradeRule{false, 90, false, false, {}};
       },
       {15000, 2000, 0, 0, 0, 13000, 0, 0, 0, 0, 13000}},
      {"balance-only grade and no balance",
       [](DealInput& in) {
         in.member = member();
         // The third flag makes the grade depend on a balance, and a zero balance leaves the grade
         // unused.
         in.member->grade = GradeRule{true, 90, true, false, {}};
       },
       {15000, 2000, 0, 0, 0, 13000, 0, 0, 0, 0, 13000}},
      {"balance-only grade with a balance",
       [](DealInput& in) {
         // With a 1000 fen balance, the 500 grade discount applies and the balance then covers
         // 1000 of the 12500, leaving 11500 to pay.
         in.member = member(1000);
         in.member->grade = GradeRule{true, 90, true, false, {}};
       },
       {15000, 2000, 500, 0, 0, 12500, 0, 0, 0, 1000, 11500}},
      {"grade limited to an item not in the cart",
       [](DealInput& in) {
         in.member = member();
         in.member->grade = GradeRule{true, 90, false, true, {kGoods}};
       },
       {15000, 2000, 0, 0, 0, 13000, 0, 0, 0, 0, 13000}},
      {"grade limited to a linked item",
       [](DealInput& in) {
         in.member = member();
         // With the item limit on, only the linked service is discounted: 20 % of 5000 is 1000.
         in.member->grade = GradeRule{true, 80, false, true, {kService}};
       },
       {15000, 2000, 1000, 0, 0, 12000, 0, 0, 0, 0, 12000}},
      {"custom price replaces member price and grade",
       [](DealInput& in) {
         in.member = member();
         in.member->grade = grade(50);
         // The custom prices become the original total of 12000, and neither the member price nor
         // the 50 % grade is taken off.
         in.items[0].custom_price = 9000;
         in.items[1].custom_price = 3000;
       },
       {12000, 0, 0, 0, 0, 12000, 0, 0, 0, 0, 12000}},
      {"deduction coupon at its threshold",
       [](DealInput& in) {
         in.member = member();
         in.coupons = {deduction(5, 2000, 13000)};
         // The threshold is compared with the 13000 left after member price, so 13000 qualifies
         // and 13001 does not.
         in.chosen_coupon = 5;
       },
       {15000, 2000, 0, 5, 2000, 11000, 0, 0, 0, 0, 11000}},
      {"threshold counts the discounted cart",
       [](DealInput& in) {
         in.member = member();
         in.coupons = {deduction(5, 2000, 13001)};
         in.chosen_coupon = 5;
       },
       {15000, 2000, 0, 0, 0, 13000, 0, 0, 0, 0, 13000}},
      {"listed but not chosen",
       [](DealInput& in) {
         in.member = member();
         in.coupons = {deduction(5, 2000, 0)};
       },
       {15000, 2000, 0, 0, 0, 13000, 0, 0, 0, 0, 13000}},
      {"no coupon for a walk-in",
       [](DealInput& in) {
         in.coupons = {deduction(5, 2000, 0)};
         in.chosen_coupon = 5;
       },
       {15000, 0, 0, 0, 0, 15000, 0, 0, 0, 0, 15000}},
      {"discount coupon on its scope only",
       [](DealInput& in) {
         in.member = member();
         // A type 1 coupon of 80 charges 80 % of what it covers; with `false` and a scope list it
         // covers only the service, so 20 % of 5000 is 1000.
         in.coupons = {{6, 1, 80, 0, 0, false, {kService}}};
         in.chosen_coupon = 6;
       },
       {15000, 2000, 0, 6, 1000, 12000, 0, 0, 0, 0, 12000}},
      {"scope threshold counts only the covered items",
       [](DealInput& in) {
         in.member = member();
         // Only the covered 5000 counts toward the 6000 threshold, so the coupon is not applied.
         in.coupons = {{6, 2, 1000, 6000, 0, false, {kService}}};
         in.chosen_coupon = 6;
       },
       {15000, 2000, 0, 0, 0, 13000, 0, 0, 0, 0, 13000}},
      {"deduction never above the covered items",
       [](DealInput& in) {
         in.member = member();
         in.coupons = {{6, 2, 50000, 0, 0, false, {kService}}};
         in.chosen_coupon = 6;
       },
       {15000, 2000, 0, 6, 5000, 8000, 0, 0, 0, 0, 8000}},
      {"discount coupon cap",
       [](DealInput& in) {
         in.member = member();
         // Half of 13000 would be 6500; the fifth field caps the coupon at 1500.
         in.coupons = {{6, 1, 50, 0, 1500, true, {}}};
         in.chosen_coupon = 6;
       },
       {15000, 2000, 0, 6, 1500, 11500, 0, 0, 0, 0, 11500}},
      {"points pay cash at the store's rate",
       [](DealInput& in) {
         in.member = member(0, 1234);
         // At 100 points a yuan, each point is one fen.
         in.points = {true, 100};
         in.use_integral = true;
       },
       {15000, 2000, 0, 0, 0, 13000, 0, 1234, 1234, 0, 11766}},
      {"points in whole fen, rounded for the store",
       [](DealInput& in) {
         in.member = member(0, 10);
         // 10 points at 3 a yuan are 3.33 yuan; the deduction is 333 fen and all 10 points are
         // spent.
         in.points = {true, 3};
         in.use_integral = true;
       },
       {15000, 2000, 0, 0, 0, 13000, 0, 333, 10, 0, 12667}},
      {"points never above what is due",
       [](DealInput& in) {
         in.member = member(0, 1000000);
         in.points = {true, 100};
         in.use_integral = true;
         // The order discount comes off first, leaving 10000, which uses exactly 10000 of the
         // member's points.
         in.change_give = 3000;
       },
       {15000, 2000, 0, 0, 0, 13000, 3000, 10000, 10000, 0, 0}},
      {"points offered but switched off",
       [](DealInput& in) {
         in.member = member(0, 1234);
         in.points = {true, 100};
       },
       {15000, 2000, 0, 0, 0, 13000, 0, 0, 0, 0, 13000}},
      {"points switched on while cash is disabled",
       [](DealInput& in) {
         in.member = member(0, 1234);
         // `in.points` keeps its default, which this case treats as points cash being disabled.
         in.use_integral = true;
       },
       {15000, 2000, 0, 0, 0, 13000, 0, 0, 0, 0, 13000}},
      {"order discount",
       [](DealInput& in) { in.change_give = 2550; },
       {15000, 0, 0, 0, 0, 15000, 2550, 0, 0, 0, 12450}},
      {"order discount clamped to the total after coupon",
       [](DealInput& in) {
         in.member = member(5000);
         in.coupons = {deduction(5, 2000, 0)};
         in.chosen_coupon = 5;
         // After the 2000 coupon, 11000 is due, so the order discount is cut to 11000 and the 5000
         // balance is left untouched.
         in.change_give = 99900;
       },
       {15000, 2000, 0, 5, 2000, 11000, 11000, 0, 0, 0, 0}},
      {"balance partly covering",
       [](DealInput& in) { in.member = member(3000); },
       {15000, 2000, 0, 0, 0, 13000, 0, 0, 0, 3000, 10000}},
      {"balance fully covering",
       [](DealInput& in) { in.member = member(100000); },
       {15000, 2000, 0, 0, 0, 13000, 0, 0, 0, 13000, 0}},
      {"balance after coupon, discount and points",
       [](DealInput& in) {
         in.member = member(100000, 500);
         in.points = {true, 100};
         in.use_integral = true;
         in.coupons = {deduction(5, 2000, 0)};
         in.chosen_coupon = 5;
         // 13000 − 2000 coupon − 1000 order discount − 500 points leaves 9500, all taken from the
         // balance.
         in.change_give = 1000;
       },
       {15000, 2000, 0, 5, 2000, 11000, 1000, 500, 500, 9500, 0}},
      {"empty cart", [](DealInput& in) { in.items.clear(); }, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // Each case starts from a fresh base cart and changes only what its setup names; SCOPED_TRACE
  // labels any failure with the case name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DealInput in = base_cart();
    c.setup(in);
    DealFigures f = price_deal(in);
    const Expect& e = c.expect;
    EXPECT_EQ(f.total_original_price, e.original);
    EXPECT_EQ(f.total_deduct_price, e.member_deduct);
    EXPECT_EQ(f.grade_discount_price, e.grade);
    EXPECT_EQ(f.coupon_id, e.coupon_id);
    EXPECT_EQ(f.coupon_discount, e.coupon);
    EXPECT_EQ(f.total_price, e.total_price);
    EXPECT_EQ(f.change_give, e.change);
    EXPECT_EQ(f.integral_deduct, e.integral_deduct);
    EXPECT_EQ(f.use_integral, e.use_integral);
    EXPECT_EQ(f.balance_deduct, e.balance);
    EXPECT_EQ(f.pay_amount, e.pay);
    // The figures always add up to what the customer pays.
    EXPECT_EQ(f.total_original_price - f.total_deduct_price - f.grade_discount_price - f.coupon_discount -
                  f.change_give - f.integral_deduct - f.balance_deduct,
              f.pay_amount);
  }
}

TEST(DealPricing, UsableCouponsAreListedBestFirstWithWhatEachTakesOff) {
  DealInput in = base_cart();
  in.member = member();
  // Coupon 3's threshold is out of reach and coupon 4 covers only item 999, so only coupons 1 and
  // 2 are listed. Coupon 2's 3900 comes before coupon 1's 1000, and since none is chosen,
  // `coupon_id` stays 0.
  in.coupons = {deduction(1, 1000, 0),
                {2, 1, 70, 0, 0, true, {}},
                deduction(3, 2000, 99999),
                {4, 2, 800, 0, 0, false, {999}}};
  DealFigures f = price_deal(in);
  ASSERT_EQ(f.coupons.size(), 2u);
  EXPECT_EQ(f.coupons[0].id, 2);
  EXPECT_EQ(f.coupons[0].discount, 3900);  // 30 % of 130.00
  EXPECT_EQ(f.coupons[1].id, 1);
  EXPECT_EQ(f.coupons[1].discount, 1000);
  EXPECT_EQ(f.coupon_id, 0);
  // Points offered cover what is due, in the store's rate.
  in.member->integral = 250;
  // 250 points at 50 a yuan make 5 yuan, or 500 fen. These maxima are reported even though
  // `use_integral` is off.
  in.points = {true, 50};
  f = price_deal(in);
  EXPECT_TRUE(f.integral_cash_enabled);
  EXPECT_EQ(f.max_deduct_amount, 500);
  EXPECT_EQ(f.max_deduct_integral, 250);
}

}  // namespace
}  // namespace tolvane::deal
