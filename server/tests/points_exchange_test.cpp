// Points exchange: a member takes an exchangeable product for its points,
// booked once per key as an order of its own with the points and the goods'
// stock moved through their ledgers; a refusal books nothing, and a refund
// gives points and goods back.
#include <gtest/gtest.h>

#include "deal_fixture.h"

namespace tolvane::testing {
namespace {

class PointsExchangeTest : public DealFixture {
 protected:
  void SetUp() override {
    DealFixture::SetUp();
    // The member holds 500 points; goods (5 in stock), the scarce goods (1)
    // and the service item cost 120 points each.
    db.exec(fmt::format("UPDATE products SET integral_switch = 1, integral = 120 WHERE id IN ({}, {}, {})",
                        goods, scarce, service));
  }
  Envelope exchange(std::int64_t who, std::int64_t product, std::int64_t number,
                    const std::string& key = "") const {
    nlohmann::json body = {{"member", {{"id", who}}}, {"product_id", product}, {"number", number}};
    if (!key.empty()) body["booking_key"] = key;
    return server.post("/api/store/deal/exchangeIntegral", body, token);
  }
  std::int64_t exchanges() const { return db.integer("SELECT COUNT(*) FROM orders WHERE type = 7"); }
};

TEST_F(PointsExchangeTest, BooksPointsAndStockOncePerKeyAndARefundGivesThemBack) {
  const std::string key = "exchange-key-0001";
  Envelope first = exchange(member, goods, 2, key);
  ASSERT_EQ(first.code, 0) << first.msg;
  std::int64_t order_id = first.data["order_id"];
  EXPECT_EQ(first.data["integral"], 240);
  EXPECT_EQ(first.data["integral_after"], 260);
  EXPECT_EQ(member_value("integral"), 260);
  EXPECT_EQ(stock(goods), 3);
  // The points record the member profile lists, and the stock's out movement.
  EXPECT_EQ(db.integer(fmt::format("SELECT amount FROM member_integral_logs WHERE member_id = {} AND kind = "
                                   "'exchange' AND order_id = {}",
                                   member, order_id)),
            -240);
  EXPECT_EQ(db.integer(fmt::format("SELECT amount FROM stock_movements WHERE product_id = {} AND kind = "
                                   "'point_exchange' AND order_id = {}",
                                   goods, order_id)),
            -2);
  // ... on an outbound voucher of its own method, which the stock screens list.
  EXPECT_EQ(
      db.integer(fmt::format("SELECT COUNT(*) FROM stock_movements m JOIN stock_vouchers v ON v.id = "
                             "m.voucher_id WHERE m.order_id = {} AND v.direction = 'out' AND v.sub_type = "
                             "'point_exchange'",
                             order_id)),
      1);

  // A repeat under the key answers the first booking and books nothing.
  Envelope again = exchange(member, goods, 2, key);
  ASSERT_EQ(again.code, 0) << again.msg;
  EXPECT_EQ(again.data["order_id"], order_id);
  EXPECT_EQ(member_value("integral"), 260);
  EXPECT_EQ(stock(goods), 3);
  EXPECT_EQ(exchanges(), 1);
  EXPECT_EQ(exchange(member, goods, 1, key).msg, "该笔结算已提交过，内容与首次提交不同，请重新结算");

  // A service item keeps no stock: only the points move.
  ASSERT_EQ(exchange(member, service, 1).code, 0);
  EXPECT_EQ(member_value("integral"), 140);
  EXPECT_EQ(db.integer(fmt::format("SELECT COUNT(*) FROM stock_movements WHERE product_id = {}", service)),
            0);

  Envelope order = server.post("/api/store/order/detail", {{"id", order_id}}, token);
  ASSERT_EQ(order.code, 0) << order.msg;
  EXPECT_EQ(order.data["products"][0]["type_name"], "积分兑换");

  // The refund gives the points and the goods back; an exchange was never a
  // purchase, so the member's purchase count stays.
  std::int64_t purchases = member_value("total_consume_times");
  ASSERT_EQ(server.post("/api/store/order/refund", {{"id", order_id}}, token).code, 0);
  EXPECT_EQ(member_value("integral"), 380);
  EXPECT_EQ(stock(goods), 5);
  EXPECT_EQ(member_value("total_consume_times"), purchases);
}

TEST_F(PointsExchangeTest, RefusalsBookNothing) {
  std::int64_t plain = add_product(1, "不可兑换", 1000, "NULL", 9);
  ASSERT_EQ(register_store(server, db, "13900000002", "另一家店", "secret99").code, 0);
  std::int64_t other_brand = db.integer(
      "SELECT s.brand_id FROM stores s JOIN users u ON u.store_id = s.id WHERE u.mobile = '13900000002'");
  std::int64_t stranger = add_member(other_brand, "13900000077", 0, 100000);
  struct Case {
    std::string name;
    std::int64_t member, product, number;
    std::string msg;
  };
  for (const Case& c : std::vector<Case>{
           {"too few points", member, goods, 5, "会员积分不足"},
           {"no stock", member, scarce, 2, "「限量发膜」库存不足"},
           {"not exchangeable", member, plain, 1, "「不可兑换」不可积分兑换"},
           {"another brand's member", stranger, goods, 1, "会员不存在"},
           {"unknown product", member, plain + 1000, 1, "产品不存在"},
           {"no member", 0, goods, 1, "请选择会员"},
           {"none", member, goods, 0, "兑换数量需在 1 到 999 之间"},
           {"too many", member, service, 1000, "兑换数量需在 1 到 999 之间"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exchange(c.member, c.product, c.number).msg, c.msg);
  }
  EXPECT_EQ(member_value("integral"), 500);
  EXPECT_EQ(stock(goods), 5);
  EXPECT_EQ(stock(scarce), 1);
  EXPECT_EQ(exchanges(), 0);
  EXPECT_EQ(member_moves("member_integral_logs"), 0);
}

}  // namespace
}  // namespace tolvane::testing
