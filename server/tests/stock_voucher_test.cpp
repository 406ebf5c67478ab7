// Stock vouchers against the real service: by hand in and out with their
// lines, the stock never below zero (also under outbounds posted at once),
// the vouchers that sales, refunds, new products and stock edits make by
// themselves, and the change records that show them.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "deal_fixture.h"

namespace tolvane::testing {
namespace {

// Uses the fixture's goods, scarce and service products. Per the checks below, goods starts at 5
// pieces, scarce at 1, and service holds no stock.
class StockVoucherTest : public DealFixture {
 protected:
  nlohmann::json voucher(const std::string& sub_type, std::int64_t product, std::int64_t quantity,
                         const std::string& price = "0") const {
    return {{"sub_type", sub_type},
            {"date", "2026-12-17 09:30:00"},
            {"operator", "任何人"},
            {"remark", "补货"},
            {"products", {{{"product_id", product}, {"quantity", quantity}, {"price", price}}}}};
  }
  Envelope post_in(const nlohmann::json& body) const {
    return server.post("/api/store/stock/inbound", body, token);
  }
  Envelope post_out(const nlohmann::json& body) const {
    return server.post("/api/store/stock/outbound", body, token);
  }
  // Defaults give page 1 of 10 with no type filter; update() lets each query override any of them.
  nlohmann::json records(const nlohmann::json& query) const {
    nlohmann::json body = {{"page", 1}, {"pageSize", 10}, {"type", ""}};
    body.update(query);
    Envelope got = server.post("/api/store/stock/history", body, token);
    EXPECT_EQ(got.code, 0) << got.msg;
    return got.data;
  }
  nlohmann::json vouchers(const std::string& type) const {
    Envelope got =
        server.post("/api/store/stock/list", {{"type", type}, {"page", 1}, {"pageSize", 10}}, token);
    EXPECT_EQ(got.code, 0) << got.msg;
    return got.data;
  }
  // COALESCE turns "no movements yet" into 0 instead of NULL.
  std::int64_t movement_sum(std::int64_t product) const {
    return db.integer(
        fmt::format("SELECT COALESCE(SUM(amount), 0) FROM stock_movements WHERE product_id = {}", product));
  }
};

TEST_F(StockVoucherTest, AnInboundByHandRaisesTheStockAndIsListedWithItsLines) {
  // 5 pieces plus 7 gives the 12 checked next.
  Envelope posted = post_in(voucher("purchase", goods, 7, "12.50"));
  ASSERT_EQ(posted.code, 0) << posted.msg;
  EXPECT_EQ(stock(goods), 12);
  // The fixture's 5 pieces came without a movement; the voucher's 7 did not.
  EXPECT_EQ(movement_sum(goods), 7);

  nlohmann::json list = vouchers("in");
  ASSERT_GE(list["total"].get<int>(), 1);
  // Row 0 is expected to be the voucher just posted.
  const nlohmann::json& row = list["list"][0];
  EXPECT_EQ(row["sub_type"], "purchase");
  EXPECT_EQ(row["date"], "2026-12-17 09:30:00");
  EXPECT_EQ(row["remark"], "补货");
  // The signed-in user is the operator, whatever the page sent.
  EXPECT_EQ(row["operator"], *db.text("SELECT name FROM users WHERE mobile = ?", {kOwnerMobile}));
  EXPECT_EQ(row["order_no"], posted.data["order_no"]);

  Envelope detail = server.post("/api/store/stock/detail", {{"id", row["id"]}}, token);
  ASSERT_EQ(detail.code, 0) << detail.msg;
  ASSERT_EQ(detail.data["products"].size(), 1u);
  EXPECT_EQ(detail.data["products"][0]["name"], "测试洗发水");
  EXPECT_EQ(detail.data["products"][0]["quantity"], 7);
  EXPECT_EQ(detail.data["products"][0]["price"], "12.50");

  nlohmann::json history = records({{"product_id", goods}, {"type", "in"}});
  ASSERT_GE(history["list"].size(), 1u);
  const nlohmann::json& change = history["list"][0];
  EXPECT_EQ(change["transaction_type"], "in");
  EXPECT_EQ(change["quantity"], 7);
  EXPECT_EQ(change["stock_after"], 12);
  EXPECT_EQ(change["transaction"]["sub_type_text"], "采购入库");
  EXPECT_EQ(change["order_no"], posted.data["order_no"]);
}

TEST_F(StockVoucherTest, AnOutboundBeyondTheStockIsRefusedAndLeavesNothing) {
  // The refused outbound must leave the voucher count unchanged, not just the stock.
  std::int64_t vouchers_before = count("stock_vouchers");
  Envelope refused = post_out(voucher("damage", scarce, 2));
  EXPECT_NE(refused.code, 0);
  EXPECT_EQ(refused.msg, "「限量发膜」库存不足");
  EXPECT_EQ(stock(scarce), 1);
  EXPECT_EQ(count("stock_vouchers"), vouchers_before);

  // Taking exactly the remaining piece is allowed, so the stock may reach 0 but never go below it.
  Envelope taken = post_out(voucher("other_out", scarce, 1));
  ASSERT_EQ(taken.code, 0) << taken.msg;
  EXPECT_EQ(stock(scarce), 0);
  EXPECT_EQ(vouchers("out")["list"][0]["sub_type"], "other_out");
}

TEST_F(StockVoucherTest, OutboundsPostedAtOnceNeverTakeMoreThanTheStock) {
  // 5 pieces, eight cashiers taking 2 each: two of them get theirs.
  const std::string body = voucher("damage", goods, 2).dump();
  // Atomics because all eight threads count at once. A thread that gets no answer returns without
  // counting, so 2 plus 6 also checks that every request was answered.
  std::atomic<int> booked = 0, short_of_stock = 0;
  std::vector<std::thread> cashiers;
  cashiers.reserve(8);
  for (int i = 0; i < 8; ++i)
    cashiers.emplace_back([&] {
      // Each thread needs its own client, so the eight requests really run side by side.
      httplib::Client client("127.0.0.1", server.port());
      client.set_read_timeout(30, 0);
      auto answer = client.Post("/api/store/stock/outbound", {{"Authorization", "Bearer " + token}}, body,
                                "application/json");
      if (!answer) return;
      auto envelope = nlohmann::json::parse(answer->body);
      if (envelope["code"] == 0) ++booked;
      if (envelope["msg"] == "「测试洗发水」库存不足") ++short_of_stock;
    });
  // The counts are read only after every thread has joined.
  for (std::thread& t : cashiers) t.join();
  EXPECT_EQ(booked.load(), 2);
  EXPECT_EQ(short_of_stock.load(), 6);
  EXPECT_EQ(stock(goods), 1);
  // Two bookings take 5 to 3 and then to 1. A minimum stock_after of 1 shows no movement ever went
  // below what was left.
  EXPECT_EQ(
      db.integer(fmt::format("SELECT MIN(stock_after) FROM stock_movements WHERE product_id = {}", goods)),
      1);
}

TEST_F(StockVoucherTest, ASaleAndItsRefundMakeTheirOwnVouchers) {
  // Two pieces of goods and one service item: the stock goes from 5 to 3, and only the goods get a
  // stock line.
  Envelope sold = deal({{"member", {{"name", ""}, {"mobile", "-"}, {"balance", 0}}},
                        {"payment", {{"id", 1}, {"name", "现金"}}},
                        {"products", {line(goods, 2), line(service, 1)}},
                        {"submit", true}});
  ASSERT_EQ(sold.code, 0) << sold.msg;
  std::string order_number = sold.data["order"]["order_number"];
  EXPECT_EQ(stock(goods), 3);

  nlohmann::json out = vouchers("out")["list"][0];
  EXPECT_EQ(out["sub_type"], "consume_store");
  EXPECT_EQ(out["order_no"], order_number);
  Envelope detail = server.post("/api/store/stock/detail", {{"id", out["id"]}}, token);
  ASSERT_EQ(detail.data["products"].size(), 1u) << "a service item has no stock line";
  EXPECT_EQ(detail.data["products"][0]["quantity"], 2);

  // The refund puts the 2 pieces back, 3 to 5, through a return voucher tied to the same order
  // number.
  Envelope refunded = server.post("/api/store/order/refund", {{"id", sold.data["order_id"]}}, token);
  ASSERT_EQ(refunded.code, 0) << refunded.msg;
  EXPECT_EQ(stock(goods), 5);
  nlohmann::json in = vouchers("in")["list"][0];
  EXPECT_EQ(in["sub_type"], "return");
  EXPECT_EQ(in["order_no"], order_number);

  // The product's records show both, newest first, with the stock after each.
  nlohmann::json history = records({{"product_id", goods}});
  ASSERT_GE(history["list"].size(), 2u);
  EXPECT_EQ(history["list"][0]["transaction"]["sub_type_text"], "退货入库");
  EXPECT_EQ(history["list"][0]["stock_after"], 5);
  EXPECT_EQ(history["list"][1]["transaction"]["sub_type_text"], "销售出库-门店");
  EXPECT_EQ(history["list"][1]["quantity"], 2);
  EXPECT_EQ(history["list"][1]["stock_after"], 3);
  EXPECT_EQ(records({{"product_id", goods}, {"type", "out"}})["list"][0]["transaction_type"], "out");
}

TEST_F(StockVoucherTest, ANewProductAndAStockEditMakeVouchers) {
  Envelope made =
      server.post("/api/store/product/form",
                  {{"type", 1}, {"name", "新到特调护发素"}, {"price", "30"}, {"stock", 6}}, token);
  ASSERT_EQ(made.code, 0) << made.msg;
  // Relies on the product just created having the highest id.
  std::int64_t id = db.integer("SELECT MAX(id) FROM products");
  Envelope edited = server.post("/api/store/product/form", {{"id", id}, {"stock", 4}}, token);
  ASSERT_EQ(edited.code, 0) << edited.msg;

  // Creating with 6 books an init voucher. Editing the stock down to 4 books a damage voucher of 6
  // - 4 = 2, listed first because it is newer.
  nlohmann::json history = records({{"words", "特调护发素"}});
  ASSERT_EQ(history["total"], 2);
  EXPECT_EQ(history["list"][0]["transaction"]["sub_type"], "damage");
  EXPECT_EQ(history["list"][0]["quantity"], 2);
  EXPECT_EQ(history["list"][1]["transaction"]["sub_type"], "init");
  EXPECT_EQ(history["list"][1]["stock_after"], 6);
  EXPECT_EQ(history["list"][1]["product"]["name"], "新到特调护发素");
}

// Posting twice with the same key returns the first voucher's id and books it once: 5 + 3 = 8, not
// 11.
TEST_F(StockVoucherTest, TheSameBookingKeyBooksOneVoucher) {
  nlohmann::json body = voucher("purchase", goods, 3);
  body["booking_key"] = "voucher-0123456789abcdef";
  std::int64_t before = count("stock_vouchers");
  Envelope first = post_in(body);
  Envelope again = post_in(body);
  ASSERT_EQ(first.code, 0) << first.msg;
  ASSERT_EQ(again.code, 0) << again.msg;
  EXPECT_EQ(again.data["id"], first.data["id"]);
  EXPECT_EQ(count("stock_vouchers"), before + 1);
  EXPECT_EQ(stock(goods), 8);
}

TEST_F(StockVoucherTest, BadVouchersAreRefusedWithTheirReason) {
  std::int64_t other_store = add_product(1, "别家商品", 100, "NULL", 5);
  // Moves the product to the lowest-id store that is not the test's store, so it belongs to
  // another store.
  db.exec(
      fmt::format("UPDATE products SET store_id = (SELECT MIN(id) FROM stores WHERE id <> {}) WHERE id = {}",
                  store_id, other_store));
  nlohmann::json no_lines = voucher("purchase", goods, 1);
  no_lines["products"] = nlohmann::json::array();
  nlohmann::json long_remark = voucher("purchase", goods, 1);
  long_remark["remark"] = std::string(51, 'a');
  struct Case {
    const char* name;
    bool inbound;
    nlohmann::json body;
    const char* msg;
  };
  // Each case is refused on its own. For the negative price only a nonzero code is checked (msg is
  // nullptr). A service item and another store's product both read as not found.
  const std::vector<Case> cases = {
      {"a method made by bookings only", true, voucher("return", goods, 1), "入库方式不正确"},
      {"an outbound method on the inbound", true, voucher("damage", goods, 1), "入库方式不正确"},
      {"no lines", true, no_lines, "请添加至少一个产品"},
      {"a quantity of 0", false, voucher("damage", goods, 0), "请输入有效的出库数量"},
      {"a negative price", true, voucher("purchase", goods, 1, "-1"), nullptr},
      {"a remark of 51 characters", true, long_remark, "备注不能超过50个字符"},
      {"a service item", true, voucher("purchase", service, 1), "产品不存在"},
      {"another store's product", true, voucher("purchase", other_store, 1), "产品不存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Envelope got = c.inbound ? post_in(c.body) : post_out(c.body);
    EXPECT_NE(got.code, 0);
    if (c.msg) {
      EXPECT_EQ(got.msg, c.msg);
    }
  }
  // After every refusal, neither product's stock has moved.
  EXPECT_EQ(stock(goods), 5);
  EXPECT_EQ(stock(service), 0);
}

TEST_F(StockVoucherTest, ACashierWithoutTheStockKeysSeesNoVouchers) {
  std::string cashier = sign_in(server, kCashierMobile, kDemoPassword);
  EXPECT_EQ(server.post("/api/store/stock/inbound", voucher("purchase", goods, 1), cashier).code, 403);
  EXPECT_EQ(server.post("/api/store/stock/list", {{"type", "out"}}, cashier).code, 403);
  ASSERT_EQ(post_in(voucher("purchase", goods, 1)).code, 0);
  std::int64_t id = db.integer("SELECT MAX(id) FROM stock_vouchers");
  EXPECT_EQ(server.post("/api/store/stock/detail", {{"id", id}}, cashier).code, 403);
  EXPECT_EQ(stock(goods), 6);
}

}  // namespace
}  // namespace tolvane::testing
