// Points follow the rule in force when a payment is booked: a changed rate
// earns by the new rule from then on and leaves earlier points as earned.
#include <gtest/gtest.h>

#include "deal_fixture.h"

namespace tolvane::testing {
namespace {

class PointsRulesTest : public DealFixture {
 protected:
  Envelope save_rules(std::int64_t consume, std::int64_t deduct_card) const {
    return server.post("/api/store/setting/integral/form",
                       {{"is_enable", 1},
                        {"apply_card", 1},
                        {"consume", consume},
                        {"deduct_card", deduct_card},
                        {"wemall", 1},
                        {"cash_enable", 1},
                        {"cash_rate", 100}},
                       token);
  }
  std::int64_t sell(std::int64_t product, const std::string& balance) const {
    Envelope e = deal({{"member", member_ref(balance)},
                       {"payment", {{"id", 1}, {"name", "现金"}}},
                       {"products", {line(product, 1)}},
                       {"submit", true}});
    EXPECT_EQ(e.code, 0) << e.msg;
    return e.data.value("order_id", std::int64_t{0});
  }
  std::int64_t earned_by(std::int64_t order) const {
    return db.integer(fmt::format(
        "SELECT COALESCE(SUM(amount), 0) FROM member_integral_logs WHERE kind = 'consume' AND order_id = {}",
        order));
  }
};

TEST_F(PointsRulesTest, AChangedRateEarnsOnLaterPaymentsOnly) {
  // 80.00 at the member price: 30.00 from the balance and 50.00 in cash, at
  // one point a yuan each.
  std::int64_t first = sell(goods, "30.00");
  EXPECT_EQ(earned_by(first), 80);
  std::int64_t before = member_value("integral");

  ASSERT_EQ(save_rules(10, 0).code, 0);
  std::int64_t second = sell(service, "0.00");  // 50.00 in cash at ten yuan a point
  EXPECT_EQ(earned_by(second), 5);
  EXPECT_EQ(earned_by(first), 80);
  EXPECT_EQ(member_value("integral"), before + 5);

  // Every saved rule is kept with its time, the fixture's and this one.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM points_rules_history"), 2);
  EXPECT_EQ(db.integer("SELECT consume FROM points_rules_history ORDER BY id DESC LIMIT 1"), 10);

  ASSERT_EQ(save_rules(0, 0).code, 0);
  EXPECT_EQ(earned_by(sell(service, "0.00")), 0);
}

}  // namespace
}  // namespace tolvane::testing
