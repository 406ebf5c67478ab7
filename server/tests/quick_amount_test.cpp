// Quick amount ("快捷收款") against the real service: the amount priced with
// the member's advantages (the grade's discount only where its rule allows
// quick amounts, coupon, points, stored balance), booked once per key as an
// order of its own kind, and refunded.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "deal_fixture.h"

namespace tolvane::testing {
namespace {

// Builds on DealFixture, whose member, coupon, brand, token and counting helpers the tests below
// use.
class QuickAmountTest : public DealFixture {
 protected:
  // A 9折 grade for the fixture's member with the given rules.
  void grade(bool quick_amounts, bool item_limit = false) const {
    // `discount` 90 is the 9折 rate; `fast_consume_discount` controls whether the grade applies to
    // quick amounts, and `item_limit` limits it to linked items.
    db.exec(fmt::format(
        "INSERT INTO member_grade (brand_id, name, has_discount, discount, fast_consume_discount, "
        "item_limit, created_at) VALUES ({}, '测试等级', 1, 90, {}, {}, 0)",
        brand_id, quick_amounts ? 1 : 0, item_limit ? 1 : 0));
    // Takes the grade just inserted as the one with the largest id.
    db.exec(fmt::format("UPDATE members SET grade_id = (SELECT MAX(id) FROM member_grade) WHERE id = {}",
                        member));
  }
  // A member body carries `member_ref("30.00")`, the 30.00 balance the counter shows; a walk-in
  // gets an empty name and a "-" mobile. `submit` is false, so by default the call only prices.
  nlohmann::json amount(const std::string& price, bool as_member = true) const {
    return {{"member",
             as_member ? member_ref("30.00") : nlohmann::json{{"name", ""}, {"mobile", "-"}, {"balance", 0}}},
            {"name", "快捷收款"},
            {"price", price},
            {"image", ""},
            {"original_price", price},
            {"staffs", nlohmann::json::array()},
            {"payment", {{"id", 1}, {"name", "现金"}}},
            {"submit", false},
            {"use_integral", 0},
            {"coupon_id", 0},
            {"images", nlohmann::json::array()},
            {"remark", ""}};
  }
  // An empty `as` means the owner's token.
  Envelope quick(const nlohmann::json& body, const std::string& as = {}) const {
    return server.post("/api/store/deal/fastConsume", body, as.empty() ? token : as);
  }
};

TEST_F(QuickAmountTest, TheAmountIsPricedWithTheMembersAdvantages) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool as_member;
    nlohmann::json extra;
    const char* grade_discount;
    const char* coupon_discount;
    const char* integral_deduct;
    const char* balance_deduct;
    const char* pay_amount;
  };
  const std::vector<Case> cases = {
      {"a walk-in pays the amount", [] {}, false, {}, "0.00", "0.00", "0.00", "0.00", "100.00"},
      {"a grade that allows quick amounts",
       [this] { grade(true); },
       true,
       {},
       "10.00",
       "0.00",
       "0.00",
       "30.00",
       "60.00"},
      {"a grade that does not", [this] { grade(false); }, true, {}, "0.00", "0.00", "0.00", "30.00", "70.00"},
      {"a grade for linked items only",
       [this] { grade(true, true); },
       true,
       {},
       "0.00",
       "0.00",
       "0.00",
       "30.00",
       "70.00"},
      {"a coupon", [] {}, true, {{"coupon_id", -1}}, "0.00", "10.00", "0.00", "30.00", "60.00"},
      {"points", [] {}, true, {{"use_integral", 1}}, "0.00", "0.00", "5.00", "30.00", "65.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one member, so each starts by clearing the grade a previous case set.
    db.exec(fmt::format("UPDATE members SET grade_id = NULL WHERE id = {}", member));
    c.arrange();
    nlohmann::json body = amount("100", c.as_member);
    // A -1 in `extra` becomes the fixture's coupon id; any other value is set as given.
    for (auto& [field, value] : c.extra.items()) body[field] = value == -1 ? nlohmann::json(coupon) : value;
    Envelope priced = quick(body);
    ASSERT_EQ(priced.code, 0) << priced.msg;
    EXPECT_EQ(priced.data["total_original_price"], "100.00");
    EXPECT_EQ(priced.data["grade_discount_price"], c.grade_discount);
    EXPECT_EQ(priced.data["coupon_discount"], c.coupon_discount);
    EXPECT_EQ(priced.data["integral_deduct"], c.integral_deduct);
    EXPECT_EQ(priced.data["balance_deduct"], c.balance_deduct);
    EXPECT_EQ(priced.data["pay_amount"], c.pay_amount);
  }
  // Pricing with `submit` false books nothing.
  EXPECT_EQ(count("orders"), 0);
}

TEST_F(QuickAmountTest, ACommitBooksAQuickAmountOrderOnceAndItsRefundGivesBack) {
  grade(true);
  nlohmann::json body = amount("88.80");
  body["submit"] = true;
  body["use_integral"] = 1;
  // The booking key makes a repeat of this exact request return the first order.
  body["booking_key"] = "quick-amount-0123456789";
  // Booking here is done with the cashier's token; the refund below uses the owner's.
  std::string cashier = sign_in(server, kCashierMobile, kDemoPassword);
  Envelope booked = quick(body, cashier);
  ASSERT_EQ(booked.code, 0) << booked.msg;
  // Sending the same body and key again gives the same order id, and only one order exists.
  Envelope again = quick(body, cashier);
  ASSERT_EQ(again.code, 0) << again.msg;
  EXPECT_EQ(again.data["order_id"], booked.data["order_id"]);
  EXPECT_EQ(count("orders"), 1);
  // 88.80 less 8.88 grade discount, 5.00 of points and the 30.00 balance.
  EXPECT_EQ(booked.data["pay_amount"], "44.92");
  // Balances are read in hundredths; the 30.00 balance is fully spent.
  EXPECT_EQ(member_value("balance"), 0);
  // 500 spent; 44 earned on the 44.92 paid and 30 on the balance spent.
  EXPECT_EQ(member_value("integral"), 74);

  // The order is of the quick-amount kind and has a single line carrying the full 88.80, before
  // any advantage.
  const nlohmann::json& order = booked.data["order"];
  EXPECT_EQ(order["type_name"], "快捷收款");
  ASSERT_EQ(order["products"].size(), 1u);
  EXPECT_EQ(order["products"][0]["product_name"], "快捷收款");
  EXPECT_EQ(order["products"][0]["price"], "88.80");
  // No stock movement is linked to any order, since the line is no stocked product.
  EXPECT_EQ(count("stock_movements WHERE order_id IS NOT NULL"), 0);

  Envelope refunded = server.post("/api/store/order/refund", {{"id", booked.data["order_id"]}}, token);
  ASSERT_EQ(refunded.code, 0) << refunded.msg;
  // The refund restores the 30.00 balance (3000) and the 500 points, undoing both the points spent
  // and the 74 earned.
  EXPECT_EQ(member_value("balance"), 3000);
  EXPECT_EQ(member_value("integral"), 500);
}

TEST_F(QuickAmountTest, AnAmountThatIsNoSaleIsRefused) {
  // Zero, negative, above 1000000.00 and non-numeric amounts are each refused even when submitted.
  for (const char* price : {"0", "-5", "1000000.01", "abc"}) {
    SCOPED_TRACE(price);
    nlohmann::json body = amount(price);
    body["submit"] = true;
    EXPECT_NE(quick(body).code, 0);
  }
  // Pricing alone also refuses 0 with a specific message.
  EXPECT_EQ(quick(amount("0")).msg, "请输入正确的收款金额");
  EXPECT_EQ(count("orders"), 0);
}

}  // namespace
}  // namespace tolvane::testing
