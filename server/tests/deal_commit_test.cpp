// Booking a normal deal against the real service: what a commit writes, that
// a refusal half way books nothing, that two cashiers cannot spend one
// balance twice, and that bad carts are refused with a clear message.
#include <httplib.h>

#include <atomic>
#include <thread>

#include "deal_fixture.h"

namespace tolvane::testing {
namespace {

using DealCommit = DealFixture;

// The config lists four payment types, with id 1 for cash and id 3 for paying from the balance.
// Without a token it answers 401.
TEST_F(DealCommit, ConfigListsThePaymentTypesWithTheBalancePayment) {
  Envelope config = server.get("/api/common/config", token);
  ASSERT_EQ(config.code, 0) << config.msg;
  const nlohmann::json& types = config.data["payment_types"];
  ASSERT_EQ(types.size(), 4u);
  EXPECT_EQ(types[0], (nlohmann::json{{"id", 1}, {"name", "现金"}}));
  EXPECT_EQ(types[2], (nlohmann::json{{"id", 3}, {"name", "余额支付"}}));
  EXPECT_EQ(server.get("/api/common/config").code, 401);
}

// The same body is first previewed and then committed, so the preview's figures can be compared
// with what the commit stores.
TEST_F(DealCommit, PreviewPricesStoredDataAndCommitBooksEveryMovement) {
  nlohmann::json body = {{"member", member_ref("30.00")},
                         {"payment", {{"id", 1}, {"name", "现金"}}},
                         // The counter's price of an ordinary line is only shown; the stored one counts.
                         {"products", {line(goods, 2), line(service, 1)}},
                         {"submit", false},
                         {"use_integral", 1},
                         {"change_give", "5.5"},
                         {"coupon_id", coupon},
                         {"images", {"/uploads/1/a.png"}},
                         {"remark", "少剪一点"}};
  // scarce is added at a custom price of 15.00. With is_custom_price the counter's price is taken,
  // unlike on ordinary lines.
  body["products"].push_back({{"id", scarce}, {"price", "15.00"}, {"number", 1}, {"is_custom_price", true}});
  Envelope preview = deal(body);
  ASSERT_EQ(preview.code, 0) << preview.msg;
  const nlohmann::json& p = preview.data;
  // Worked example: 265 − 40 member deduction (goods 100 → 80, twice) = 225; − 10 coupon = 215; −
  // 5.50 order discount = 209.50; − 5.00 for 500 points = 204.50; − 30.00 balance = 174.50 to pay.
  EXPECT_EQ(p["total_original_price"], "265.00");  // 2 × 100 + 50 + 15 (custom)
  EXPECT_EQ(p["total_deduct_price"], "40.00");
  EXPECT_EQ(p["coupon_id"], coupon);
  EXPECT_EQ(p["coupon_discount"], "10.00");
  ASSERT_EQ(p["coupons"].size(), 1u);
  EXPECT_EQ(p["coupons"][0]["value_text"], "10元");
  EXPECT_EQ(p["coupons"][0]["threshold_text"], "无门槛");
  EXPECT_EQ(p["coupons"][0]["scope_text"], "全部项目可用");
  EXPECT_EQ(p["coupons"][0]["discount"], "10.00");
  EXPECT_EQ(p["total_price"], "215.00");
  EXPECT_EQ(p["change_give"], "5.50");
  EXPECT_EQ(p["integral_cash_enabled"], true);
  EXPECT_EQ(p["use_integral"], 500);
  EXPECT_EQ(p["integral_deduct"], "5.00");
  EXPECT_EQ(p["balance_deduct"], "30.00");
  EXPECT_EQ(p["pay_amount"], "174.50");
  EXPECT_EQ(p["member"]["balance"], "30.00");
  // The first line's price already has the member's 20.00 taken off each goods.
  EXPECT_EQ(p["products"][0]["price"], "80.00");
  // A preview writes nothing and returns no order id.
  EXPECT_FALSE(p.contains("order_id"));
  EXPECT_EQ(count("orders"), 0);

  body["submit"] = true;
  Envelope booked = deal(body);
  ASSERT_EQ(booked.code, 0) << booked.msg;
  std::int64_t order_id = booked.data.value("order_id", 0);
  ASSERT_GT(order_id, 0);
  EXPECT_EQ(booked.data["pay_amount"], "174.50");
  // The commit spent the whole 30.00 balance.
  EXPECT_EQ(booked.data["member"]["balance"], "0.00");

  std::string where = fmt::format(" FROM orders WHERE id = {}", order_id);
  EXPECT_EQ(db.integer("SELECT store_id" + where), store_id);
  // Money is stored in cents: 265.00 as 26500, 5.50 as 550 and 174.50 as 17450.
  EXPECT_EQ(db.integer("SELECT total_original_price" + where), 26500);
  EXPECT_EQ(db.integer("SELECT deduct_amount" + where), 4000);
  EXPECT_EQ(db.integer("SELECT coupon_discount" + where), 1000);
  EXPECT_EQ(db.integer("SELECT change_give" + where), 550);
  EXPECT_EQ(db.integer("SELECT integral_deduct" + where), 500);
  EXPECT_EQ(db.integer("SELECT balance" + where), 3000);
  EXPECT_EQ(db.integer("SELECT pay_amount" + where), 17450);
  EXPECT_EQ(db.text("SELECT payment_name" + where), "现金");
  EXPECT_EQ(db.text("SELECT coupon_name" + where), "测试券");
  EXPECT_EQ(db.text("SELECT operator_name" + where), "演示店长");
  EXPECT_EQ(db.text("SELECT remark" + where), "少剪一点");
  EXPECT_EQ(db.text("SELECT images" + where), R"(["/uploads/1/a.png"])");
  EXPECT_EQ(db.integer(fmt::format("SELECT COUNT(*) FROM order_products WHERE order_id = {}", order_id)), 3);
  // The first line (sort 1) is two goods at 80.00, 16000 cents.
  EXPECT_EQ(db.integer(fmt::format("SELECT total_price FROM order_products WHERE order_id = {} AND sort = 1",
                                   order_id)),
            16000);

  EXPECT_EQ(member_value("balance"), 0);
  // 500 points spent; 174 earned on the cash and 30 on the balance.
  EXPECT_EQ(member_value("integral"), 204);
  EXPECT_EQ(member_value("total_consume_times"), 1);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM member_balance_logs WHERE kind = 'consume' AND amount = -3000"),
            1);
  EXPECT_EQ(member_moves("member_integral_logs"), 2);
  // The coupon copy is marked used (status 1) and tied to the new order.
  EXPECT_EQ(db.integer(fmt::format("SELECT status FROM member_coupons WHERE id = {}", coupon)), 1);
  EXPECT_EQ(db.integer(fmt::format("SELECT order_id FROM member_coupons WHERE id = {}", coupon)), order_id);
  // goods goes 5 → 3 and scarce 1 → 0; service stays at 0.
  EXPECT_EQ(stock(goods), 3);
  EXPECT_EQ(stock(scarce), 0);
  EXPECT_EQ(stock(service), 0);

  // The coupon is spent: the next preview no longer lists it.
  body["submit"] = false;
  // Previewing again after the commit offers no coupon and selects none (coupon_id 0).
  Envelope again = deal(body);
  ASSERT_EQ(again.code, 0) << again.msg;
  EXPECT_TRUE(again.data["coupons"].empty());
  EXPECT_EQ(again.data["coupon_id"], 0);
}

TEST_F(DealCommit, ARefusalHalfWayBooksNothing) {
  std::int64_t balance = member_value("balance");
  std::int64_t integral = member_value("integral");
  std::int64_t balance_logs = count("member_balance_logs");
  // Everything before the last line's stock would be booked: the order, the
  // balance, the points, the coupon and the first line's stock.
  nlohmann::json body = {{"member", member_ref("30.00")},
                         {"payment", {{"id", 1}, {"name", "现金"}}},
                         {"products", {line(goods, 2), line(scarce, 2)}},
                         {"use_integral", 1},
                         {"coupon_id", coupon},
                         {"submit", true}};
  // scarce has 1 in stock and 2 are asked for, so the commit fails at the last line. The checks
  // below show that the order, balance, points, coupon and the first line's stock were all rolled
  // back.
  Envelope refused = deal(body);
  EXPECT_EQ(refused.code, 400);
  EXPECT_EQ(refused.msg, "「限量发膜」库存不足");
  EXPECT_EQ(count("orders"), 0);
  EXPECT_EQ(count("order_products"), 0);
  EXPECT_EQ(member_value("balance"), balance);
  EXPECT_EQ(member_value("integral"), integral);
  EXPECT_EQ(count("member_balance_logs"), balance_logs);
  EXPECT_EQ(member_moves("member_integral_logs"), 0);
  EXPECT_EQ(db.integer(fmt::format("SELECT status FROM member_coupons WHERE id = {}", coupon)), 0);
  EXPECT_EQ(stock(goods), 5);
  EXPECT_EQ(stock(scarce), 1);

  // Paying from the balance when it does not cover the sale is refused too.
  body["products"] = {line(goods, 1)};
  // One goods at the member price of 80.00, paid from a balance of only 30.00, is refused.
  body["payment"] = {{"id", 3}, {"name", "余额支付"}};
  refused = deal(body);
  EXPECT_EQ(refused.code, 400);
  EXPECT_EQ(refused.msg, "会员余额不足");
  EXPECT_EQ(count("orders"), 0);
  EXPECT_EQ(member_value("balance"), balance);

  // A balance the counter showed but that is no longer there is not spent.
  db.exec(fmt::format("UPDATE members SET balance = 1000 WHERE id = {}", member));
  body["payment"] = {{"id", 1}, {"name", "现金"}};
  refused = deal(body);
  EXPECT_EQ(refused.msg, "会员余额不足");
  EXPECT_EQ(member_value("balance"), 1000);
  EXPECT_EQ(count("orders"), 0);
}

TEST_F(DealCommit, TwoCashiersCannotSpendOneBalanceTwice) {
  // Worked example: service 50.00 − 20.00 order discount = 30.00 a sale. Three sales take 90.00 of
  // 100.00 and leave 10.00 (1000 cents); a fourth does not fit.
  db.exec(fmt::format("UPDATE members SET balance = 10000 WHERE id = {}", member));
  // Each sale is 30.00 paid from the balance: 100.00 affords three.
  nlohmann::json body = {{"member", member_ref("100.00")},
                         {"payment", {{"id", 3}, {"name", "余额支付"}}},
                         {"products", {line(service, 1)}},
                         {"change_give", 20},
                         {"submit", true}};
  constexpr int kCashiers = 8;
  // Eight commits are fired at once against one server port, and the answers are sorted into
  // booked, short of balance and other.
  Tally tally = commit_at_once(body, kCashiers, {server.port()});
  EXPECT_EQ(tally.booked, 3);
  EXPECT_EQ(tally.short_of_balance, kCashiers - 3);
  EXPECT_EQ(tally.other, 0);
  EXPECT_EQ(member_value("balance"), 1000);
  EXPECT_EQ(count("orders"), 3);
  // One consume log per booked sale and none for the refused ones.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM member_balance_logs WHERE kind = 'consume'"), 3);
}

TEST_F(DealCommit, BadCartsAreRefusedCleanly) {
  std::int64_t branch =
      db.integer("SELECT MAX(id) FROM stores WHERE brand_id = ?", {std::to_string(brand_id)});
  // The product is added to the brand's highest-numbered store; the case below expects it to be
  // unknown to this sale.
  db.exec(
      fmt::format("INSERT INTO products (store_id, type, name, price, created_at, updated_at) "
                  "VALUES ({}, 2, '分店项目', 100, 0, 0)",
                  branch));
  std::int64_t branch_product = db.integer("SELECT MAX(id) FROM products");
  // A separate brand with its own store and member, for the cases that cross brands.
  db.exec("INSERT INTO brands (name, created_at) VALUES ('别家品牌', 0)");
  std::int64_t other_brand = db.integer("SELECT MAX(id) FROM brands");
  db.exec(
      fmt::format("INSERT INTO stores (brand_id, name, created_at) VALUES ({}, '别家店', 0)", other_brand));
  std::int64_t stranger = add_member(other_brand, "13900000010", 100000, 0);
  std::int64_t expired = give_coupon(member, 2, 500, 0, -1);

  struct Case {
    std::string name;
    nlohmann::json patch;
    int code;
    std::string msg;
  };
  std::vector<Case> cases = {
      {"unknown product", {{"products", {line(999999, 1)}}}, 404, "项目不存在"},
      {"another store's product", {{"products", {line(branch_product, 1)}}}, 404, "项目不存在"},
      {"negative quantity", {{"products", {line(goods, -1)}}}, 400, "数量必须为正整数"},
      {"zero quantity", {{"products", {line(goods, 0)}}}, 400, "数量必须为正整数"},
      {"fractional quantity", {{"products", {{{"id", goods}, {"number", 1.5}}}}}, 400, "数量必须为正整数"},
      {"custom price with three decimals",
       {{"products", {{{"id", goods}, {"number", 1}, {"price", "1.999"}, {"is_custom_price", true}}}}},
       400,
       "售价最多两位小数"},
      {"negative order discount", {{"change_give", -5}}, 400, "订单优惠格式不正确"},
      {"another brand's member", {{"member", {{"id", stranger}, {"name", "x"}}}}, 404, "会员不存在"},
      {"unknown payment type", {{"payment", {{"id", 99}, {"name", "x"}}}}, 400, "收款方式不存在"},
      {"expired coupon", {{"coupon_id", expired}}, 400, "所选优惠券不可用"},
      {"another member's coupon", {{"coupon_id", give_coupon(stranger, 2, 500, 0)}}, 400, "所选优惠券不可用"},
      {"empty cart", {{"products", nlohmann::json::array()}}, 400, "请先选择项目"},
      {"remark over 150", {{"remark", std::string(151, 'x')}}, 400, "备注最多 150 个字"},
      {"absurd custom prices and quantities",
       {{"products",
         nlohmann::json::array(
             {{{"id", goods}, {"number", 99999}, {"price", "999999999.99"}, {"is_custom_price", true}}})}},
       400,
       "订单金额过大，单笔订单不能超过 1000000 元"},
      {"a price over the order bound",
       {{"products", {{{"id", goods}, {"number", 1}, {"price", "1000000.01"}, {"is_custom_price", true}}}}},
       400,
       "订单金额过大，单笔订单不能超过 1000000 元"},
      {"lines that add up over the bound",
       {{"products", nlohmann::json::array()}},
       400,
       "订单金额过大，单笔订单不能超过 1000000 元"},
  };
  // Fills the last case with 200 lines of 99999 × 0.06 = 5999.94 each. Each line alone stays under
  // the bound, but together they come to 1199988.00, over 1000000.
  for (int i = 0; i < 200; ++i)
    cases.back().patch["products"].push_back(
        {{"id", service}, {"number", 99999}, {"price", "0.06"}, {"is_custom_price", true}});
  // Each case patches a valid one-goods cash sale, so only the patched field can cause the
  // refusal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json body = {{"member", member_ref("30.00")},
                           {"payment", {{"id", 1}, {"name", "现金"}}},
                           {"products", {line(goods, 1)}},
                           {"submit", true}};
    body.update(c.patch);
    Envelope refused = deal(body);
    EXPECT_EQ(refused.code, c.code);
    EXPECT_EQ(refused.msg, c.msg);
  }
  // No case booked an order. Without a token the deal endpoint answers 401.
  EXPECT_EQ(count("orders"), 0);
  EXPECT_EQ(server.post("/api/store/deal/normal", {{"products", {line(goods, 1)}}}).code, 401);

  // A walk-in sale needs no member and keeps the typed name.
  Envelope walk_in = deal({{"member", {{"name", "路人甲"}, {"mobile", "-"}, {"balance", 0}}},
                           {"payment", {{"id", 2}, {"name", "微信支付"}}},
                           {"products", {line(goods, 1)}},
                           {"coupon_id", 0},
                           {"use_integral", 1},
                           {"submit", true}});
  ASSERT_EQ(walk_in.code, 0) << walk_in.msg;
  // With no member, goods sells at its full 100.00 and nothing is taken off for points or a
  // coupon.
  EXPECT_EQ(walk_in.data["pay_amount"], "100.00");
  EXPECT_FALSE(walk_in.data["member"].contains("id"));
  EXPECT_EQ(db.text("SELECT member_name FROM orders"), "路人甲");
  // member_id stays NULL while the typed name is kept on the order.
  EXPECT_EQ(db.integer("SELECT member_id IS NULL FROM orders"), 1);
}

}  // namespace
}  // namespace tolvane::testing

namespace tolvane::testing {
namespace {

TEST_F(DealCommit, PointsNearThe64BitEdgeNeitherWrapNorOverflow) {
  // A member holding absurdly many points: what they may pay with stays
  // within the sale, and a sale that would push them past the bound is
  // refused instead of turning the stored figure into a real.
  db.exec(fmt::format("UPDATE members SET integral = 92233720368547758 WHERE id = {}", member));
  // Previews a single service line of 50.00 with points switched on.
  nlohmann::json body = {{"member", member_ref("0")},
                         {"payment", {{"id", 1}, {"name", "现金"}}},
                         {"products", {line(service, 1)}},
                         {"use_integral", 1},
                         {"submit", false}};
  Envelope preview = deal(body);
  ASSERT_EQ(preview.code, 0) << preview.msg;
  // Worked example: the deduction is capped at the sale's 50.00, which at 100 points per yuan is
  // 5000 points, however many points are held.
  EXPECT_EQ(preview.data["max_deduct_amount"], "50.00");
  EXPECT_EQ(preview.data["integral_deduct"], "50.00");
  EXPECT_EQ(preview.data["max_deduct_integral"], 5000);

  db.exec(fmt::format("UPDATE members SET integral = 1000000000000 WHERE id = {}", member));
  // Points cash-out is switched off and use_integral set to 0, so the sale only earns points.
  // Because the earning would push the total past the bound, the whole sale is refused.
  ASSERT_EQ(save_points_rules({{"cash_enable", 0}}).code, 0);
  body["use_integral"] = 0;
  body["submit"] = true;
  Envelope booked = deal(body);
  EXPECT_EQ(booked.code, 400);
  EXPECT_EQ(booked.msg, "会员积分已达上限");
  EXPECT_EQ(count("orders"), 0);
  // Unchanged, and still a whole number (SQLite would have turned an
  // overflowing sum into a real).
  EXPECT_EQ(db.text(fmt::format("SELECT integral FROM members WHERE id = {}", member)), "1000000000000");

  // A cash_rate far above 10000 is refused when the rules are saved.
  Envelope absurd_rate = server.post("/api/store/setting/integral/form",
                                     {{"is_enable", 1},
                                      {"apply_card", 1},
                                      {"consume", 1},
                                      {"deduct_card", 1},
                                      {"wemall", 1},
                                      {"cash_enable", 1},
                                      {"cash_rate", 100000000000000}},
                                     token);
  EXPECT_EQ(absurd_rate.msg, "积分比例不能超过 10000");
}

}  // namespace
}  // namespace tolvane::testing
