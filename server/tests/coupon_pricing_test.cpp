// Coupon kinds × thresholds × scopes on one member's cart: a goods item at
// its member price 80.00 and two service items at 50.00 (180.00 in all).
// Each kind and scope is priced with no threshold, with the threshold at
// exactly what the covered lines come to (usable) and one fen above (not).
#include <gtest/gtest.h>

#include <string>

#include "modules/deal/pricing.h"

namespace tolvane::deal::coupon_cases {
namespace {

constexpr std::int64_t kGoods = 11;
constexpr std::int64_t kService = 22;
constexpr std::int64_t kElsewhere = 33;  // an item not in the cart

DealInput member_cart() {
  DealInput in;
  in.items = {{kGoods, 1, 10000, 8000, std::nullopt, 1}, {kService, 2, 5000, std::nullopt, std::nullopt, 2}};
  in.member = PricedMember{7, 0, 0, std::nullopt};
  return in;
}

std::string fmt_trace(const char* kind, const char* scope, std::int64_t threshold) {
  return std::string(kind) + " on " + scope + ", threshold " + std::to_string(threshold);
}

struct Kind {
  const char* name;
  int type;
  std::int64_t value, cap;
};
struct Scope {
  const char* name;
  bool all_items;
  std::set<std::int64_t> items;
  std::int64_t base;  // what the covered lines come to
};

TEST(CouponPricing, KindsThresholdsScopes) {
  const std::vector<Kind> kinds = {
      {"20.00 off", 2, 2000, 0},
      {"250.00 off, more than any base", 2, 25000, 0},
      {"7.8折", 1, 78, 0},
      {"5折 capped at 45.00", 1, 50, 4500},
  };
  const std::vector<Scope> scopes = {
      {"all items", true, {}, 18000},
      {"the service", false, {kService}, 10000},
      {"the goods", false, {kGoods}, 8000},
      {"both", false, {kGoods, kService}, 18000},
      {"an item not in the cart", false, {kElsewhere}, 0},
  };
  // What each kind takes off each scope's base (nullopt: not usable).
  const std::vector<std::vector<std::optional<std::int64_t>>> off = {
      {2000, 2000, 2000, 2000, std::nullopt},
      {18000, 10000, 8000, 18000, std::nullopt},
      {3960, 2200, 1760, 3960, std::nullopt},
      {4500, 4500, 4000, 4500, std::nullopt},
  };
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    for (std::size_t s = 0; s < scopes.size(); ++s) {
      const Scope& scope = scopes[s];
      for (std::int64_t threshold : {std::int64_t{0}, scope.base, scope.base + 1}) {
        SCOPED_TRACE(fmt_trace(kinds[k].name, scope.name, threshold));
        DealInput in = member_cart();
        in.coupons = {
            {5, kinds[k].type, kinds[k].value, threshold, kinds[k].cap, scope.all_items, scope.items}};
        in.chosen_coupon = 5;
        DealFigures f = price_deal(in);
        std::optional<std::int64_t> want = threshold > scope.base ? std::nullopt : off[k][s];
        EXPECT_EQ(f.coupon_id, want ? 5 : 0);
        EXPECT_EQ(f.coupon_discount, want.value_or(0));
        EXPECT_EQ(f.coupons.size(), want ? 1u : 0u);
        EXPECT_EQ(f.total_price, 18000 - want.value_or(0));
        EXPECT_EQ(f.pay_amount, f.total_price);
      }
    }
  }
}

}  // namespace
}  // namespace tolvane::deal::coupon_cases
