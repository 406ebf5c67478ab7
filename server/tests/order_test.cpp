// The order list, detail, refund, delete and cloud print against the real
// service: refunds give back exactly what the sale took, once.
#include <httplib.h>

#include <ctime>
#include <iomanip>
#include <set>
#include <sstream>
#include <thread>

#include "db/list_total.h"
#include "deal_fixture.h"

namespace tolvane::testing {
namespace {

// Endpoint that binds a cloud printer to the signed-in store. Printing refuses until a printer is
// bound there.
constexpr const char* kPrinterBind = "/api/store/setting/printer/form";

// Adds order helpers on top of DealFixture. The fields a to d hold the ids that add_listed_orders
// writes.
class OrderTest : public DealFixture {
 protected:
  // A sale of goods and a service paid with balance, points, a coupon and
  // cash; answers the order id.
  std::int64_t book_full_sale(const std::string& with_token) const {
    // Two units of goods, one of scarce and one service, so the sale moves the stock of all three
    // products together with the member's money and points.
    nlohmann::json body = {{"member", member_ref("30.00")},
                           {"payment", {{"id", 1}, {"name", "现金"}}},
                           {"products", {line(goods, 2), line(scarce, 1), line(service, 1)}},
                           {"use_integral", 1},
                           {"coupon_id", coupon},
                           {"submit", true}};
    Envelope booked = server.post("/api/store/deal/normal", body, with_token);
    EXPECT_EQ(booked.code, 0) << booked.msg;
    // Answers 0 when the sale fails, so callers' ASSERT_GT(id, 0) stops the test early.
    return booked.data.value("order_id", std::int64_t{0});
  }

  // Posts {"id": id} to an order action. For example, "refund" goes to /api/store/order/refund.
  Envelope call(const std::string& what, std::int64_t id, const std::string& with_token) const {
    return server.post("/api/store/order/" + what, {{"id", id}}, with_token);
  }

  // Everything a sale moves, to compare before and after a refund.
  std::vector<std::int64_t> movable_state() const {
    // The coupon id is bound as a text parameter in the queries below.
    std::string c = std::to_string(coupon);
    return {member_value("balance"),
            member_value("integral"),
            member_value("total_consume_amount"),
            member_value("total_consume_times"),
            db.integer("SELECT status FROM member_coupons WHERE id = ?", {c}),
            db.integer(
                "SELECT COALESCE(order_id, 0) + COALESCE(used_at, 0) + discount_amount FROM member_coupons "
                "WHERE id = ?",
                {c}),
            stock(goods),
            stock(scarce),
            stock(service),
            db.integer("SELECT SUM(sales_count) FROM products")};
  }

  // Deletes the cashier's grant of one permission key from the database before signing in.
  std::string sign_in_cashier_without(const std::string& key) const {
    db.exec(
        "DELETE FROM user_permissions WHERE permission = ? AND user_id = (SELECT id FROM users WHERE "
        "mobile = ?)",
        {key, kCashierMobile});
    return sign_in(server, kCashierMobile, kDemoPassword);
  }

  // Orders written straight into the database at chosen local times, for
  // the list's searches and ranges: one deleted, one of the branch store.
  void add_listed_orders() {
    // a and b sit at the first and last second of 10 March, c at midnight of the 11th and d one
    // second before the 10th. This tests the edges of a day range.
    a = add_order(store_id, "2026031000000001", "张三", "13911112222", "2026-03-10 00:00:00");
    b = add_order(store_id, "2026031000000002", "李四", "13933334444", "2026-03-10 23:59:59");
    c = add_order(store_id, "2026031100000003", "张小明", "", "2026-03-11 00:00:00");
    // The name holds the LIKE wildcards '_' and '%', to show that typed wildcards match literally.
    d = add_order(store_id, "2026030900000004", "王_五%", "13955556666", "2026-03-09 23:59:59");
    std::int64_t deleted =
        add_order(store_id, "2026031000000005", "张三", "13911112222", "2026-03-10 12:00:00");
    // Soft-deleted through deleted_at, so it must never appear in a list.
    db.exec(fmt::format("UPDATE orders SET deleted_at = 1 WHERE id = {}", deleted));
    std::int64_t branch = db.integer("SELECT id FROM stores WHERE name = 'Tolvane 分店'");
    // Belongs to the branch store, so it must not appear in this store's list even though its
    // fields match searches for 张三.
    add_order(branch, "2026031000000006", "张三", "13911112222", "2026-03-10 12:00:00");
    // Gives b one product line of 2 units at 500, which the list-shape test expects to see in b's
    // row.
    db.exec(fmt::format(
        "INSERT INTO order_products (order_id, product_id, type, product_name, price, "
        "original_price, number, total_price, sort) VALUES ({}, {}, 1, '测试洗发水', 500, 500, 2, "
        "1000, 1)",
        b, goods));
  }

  // An order booked at a local time, with its amounts of no interest here.
  std::int64_t add_order(std::int64_t store, const std::string& number, const std::string& name,
                         const std::string& mobile, const std::string& local_time) const {
    // Parses the text as local time. tm_isdst = -1 lets mktime decide daylight saving, and the
    // epoch seconds become milliseconds.
    std::tm parts{};
    std::istringstream(local_time) >> std::get_time(&parts, "%Y-%m-%d %H:%M:%S");
    parts.tm_isdst = -1;
    std::int64_t created_ms = static_cast<std::int64_t>(std::mktime(&parts)) * 1000;
    db.exec(
        fmt::format("INSERT INTO orders (store_id, type, order_number, member_name, member_mobile, "
                    "total_original_price, pay_amount, created_at) VALUES ({}, 1, ?, ?, ?, 1000, 1000, {})",
                    store, created_ms),
        {number, name, mobile});
    // The highest id is taken as the row this call just inserted.
    return db.integer("SELECT MAX(id) FROM orders");
  }

  Envelope list(const nlohmann::json& query, const std::string& with_token) const {
    return server.post("/api/store/order/list", query, with_token);
  }

  // Keeps the server's row order, so comparisons also check newest-first sorting.
  static std::vector<std::int64_t> ids(const Envelope& e) {
    std::vector<std::int64_t> out;
    for (const nlohmann::json& row : e.data["list"]) out.push_back(row["id"]);
    return out;
  }

  std::int64_t a = 0, b = 0, c = 0, d = 0;
};

// Receipts print the number as a Code 39 barcode that fits 58 mm paper with
// eleven characters or fewer.
TEST_F(OrderTest, OrderNumbersCountTheStoresDayAndStayShort) {
  // Books a memberless cash sale of one service and reads the new order's number back through
  // detail.
  auto sell = [&] {
    nlohmann::json body = {
        {"payment", {{"id", 1}, {"name", "现金"}}}, {"products", {line(service, 1)}}, {"submit", true}};
    Envelope booked = deal(body);
    EXPECT_EQ(booked.code, 0) << booked.msg;
    return call("detail", booked.data.value("order_id", std::int64_t{0}), token)
        .data.value("order_number", std::string());
  };
  std::string first = sell();
  std::string second = sell();
  // Ten characters: a six-character day prefix followed by a four-digit place that starts at 0001.
  ASSERT_EQ(first.size(), 10u) << first;
  std::string day = first.substr(0, 6);
  EXPECT_EQ(first, day + "0001");
  EXPECT_EQ(second, day + "0002");
  // Another store's day does not count; past 9999 the place grows a digit.
  // The places come from the stores' day counters, which a busy day filled.
  std::int64_t branch = db.integer("SELECT id FROM stores WHERE name = 'Tolvane 分店'");
  // A branch counter already at 50000 must not affect this store's numbering.
  db.exec(
      fmt::format("INSERT INTO order_day_counters (store_id, day, last_place) VALUES ({}, ?, 50000)", branch),
      {day});
  // Sets this store's counter to 9999 for the day. The next place becomes 10000, making the number
  // eleven characters long, which is still within the barcode limit.
  db.exec(fmt::format("UPDATE order_day_counters SET last_place = 9999 WHERE store_id = {} AND day = ?",
                      store_id),
          {day});
  EXPECT_EQ(sell(), day + "10000");
  EXPECT_EQ(sell(), day + "10001");
}

TEST_F(OrderTest, RefundGivesBackBalancePointsCouponAndStockExactly) {
  // Taken before booking, so the refund must restore exactly this state.
  std::vector<std::int64_t> before = movable_state();
  std::int64_t id = book_full_sale(token);
  ASSERT_GT(id, 0);
  // If the sale had changed nothing, the equality check after the refund would prove nothing.
  ASSERT_NE(movable_state(), before);
  ASSERT_GT(db.integer("SELECT COUNT(*) FROM member_integral_logs WHERE kind = 'consume'"), 0);

  Envelope refunded = call("refund", id, token);
  ASSERT_EQ(refunded.code, 0) << refunded.msg;
  EXPECT_EQ(movable_state(), before);
  // Amounts are kept in hundredths (1000 lists as "10.00"). 3000 is the 30.00 of balance given
  // back, and balance_after 3000 shows the starting balance restored.
  EXPECT_EQ(db.integer("SELECT amount FROM member_balance_logs WHERE kind = 'refund'"), 3000);
  EXPECT_EQ(db.integer("SELECT balance_after FROM member_balance_logs WHERE kind = 'refund'"), 3000);
  // The 500 points the sale deducted are logged as given back.
  EXPECT_EQ(db.integer("SELECT amount FROM member_integral_logs WHERE kind = 'refund_deduct'"), 500);

  Envelope detail = call("detail", id, token);
  ASSERT_EQ(detail.code, 0) << detail.msg;
  EXPECT_EQ(detail.data["refund"], 1);
  EXPECT_EQ(detail.data["status_name"], "已退单");
  // Nineteen characters is the "YYYY-MM-DD HH:MM:SS" form.
  EXPECT_EQ(detail.data["refund_at"].get<std::string>().size(), 19u);

  // A repeat refund is refused with 400 and moves nothing.
  Envelope twice = call("refund", id, token);
  EXPECT_EQ(twice.code, 400);
  EXPECT_EQ(twice.msg, "该订单已退单，不能重复退单");
  EXPECT_EQ(movable_state(), before);

  // The coupon is offered again.
  Envelope preview =
      deal({{"member", member_ref("30.00")}, {"products", {line(goods, 1)}}, {"submit", false}});
  ASSERT_EQ(preview.code, 0) << preview.msg;
  EXPECT_EQ(preview.data["coupons"].size(), 1u);
}

// Nothing is paid from the balance, and the sale earns 80 points. The points are then lowered to
// 30 as if spent, so the refund can take back only 30 (logged as -30). No refund_deduct row
// appears, since the sale deducted no points.
TEST_F(OrderTest, EarnedPointsAlreadySpentAreTakenBackOnlyDownToZero) {
  Envelope booked = deal({{"member", member_ref("0")},
                          {"payment", {{"id", 1}, {"name", "现金"}}},
                          {"products", {line(goods, 1)}},
                          {"submit", true}});
  ASSERT_EQ(booked.code, 0) << booked.msg;
  ASSERT_EQ(member_value("integral"), 580);  // 500 + 80 earned
  db.exec(fmt::format("UPDATE members SET integral = 30 WHERE id = {}", member));
  ASSERT_EQ(call("refund", booked.data["order_id"], token).code, 0);
  EXPECT_EQ(member_value("integral"), 0);
  EXPECT_EQ(db.integer("SELECT amount FROM member_integral_logs WHERE kind = 'refund_consume'"), -30);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM member_integral_logs WHERE kind = 'refund_deduct'"), 0);
}

TEST_F(OrderTest, ConcurrentRefundsOfOneOrderGiveBackOnce) {
  std::int64_t id = book_full_sale(token);
  ASSERT_GT(id, 0);
  // Sized before the threads start, so each lambda's reference to its own element stays valid.
  std::vector<Envelope> answers(4);
  std::vector<std::thread> cashiers;
  for (Envelope& answer : answers) cashiers.emplace_back([&] { answer = call("refund", id, token); });
  // All threads must finish before the answers are read.
  for (std::thread& t : cashiers) t.join();
  std::multiset<std::string> outcomes;
  for (const Envelope& e : answers) outcomes.insert(e.code == 0 ? "ok" : e.msg);
  EXPECT_EQ(outcomes,
            (std::multiset<std::string>{"ok", "该订单已退单，不能重复退单", "该订单已退单，不能重复退单",
                                        "该订单已退单，不能重复退单"}));
  // A second give-back would show up here as a doubled balance, an extra log row or higher stock.
  EXPECT_EQ(member_value("balance"), 3000);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM member_balance_logs WHERE kind = 'refund'"), 1);
  EXPECT_EQ(stock(goods), 5);
}

// Destroying is refused until the order is refunded. Afterwards the order vanishes from the list
// and from every action, while its row stays with deleted_at set.
TEST_F(OrderTest, OnlyARefundedOrderIsDeletedAndThenGone) {
  std::int64_t id = book_full_sale(token);
  Envelope early = call("destroy", id, token);
  EXPECT_EQ(early.code, 400);
  EXPECT_EQ(early.msg, "只能删除已退单的订单");
  ASSERT_EQ(call("refund", id, token).code, 0);
  ASSERT_EQ(call("destroy", id, token).code, 0);
  EXPECT_EQ(server.post("/api/store/order/list", {}, token).data["total"], 0);
  for (const char* what : {"detail", "destroy", "refund", "print"}) {
    Envelope gone = call(what, id, token);
    EXPECT_EQ(gone.code, 404) << what;
    EXPECT_EQ(gone.msg, "订单不存在") << what;
  }
  EXPECT_EQ(db.integer(fmt::format("SELECT deleted_at IS NOT NULL FROM orders WHERE id = {}", id)), 1);
}

TEST_F(OrderTest, AnotherStoresOrderIsNotFound) {
  std::int64_t id = book_full_sale(token);
  // The owner's session is switched to the branch store, which gets its own printer so that print
  // can fail only because the order is not found.
  std::string branch = sign_in(server, kOwnerMobile, kDemoPassword);
  std::int64_t branch_id = db.integer("SELECT id FROM stores WHERE name = 'Tolvane 分店'");
  ASSERT_EQ(server.post("/api/store/account/switch-store", {{"store_id", branch_id}}, branch).code, 0);
  ASSERT_EQ(server.post(kPrinterBind, {{"name", "分店"}, {"sn", "B1"}}, branch).code, 0);
  for (const char* what : {"detail", "refund", "destroy", "print"})
    EXPECT_EQ(call(what, id, branch).code, 404) << what;
  EXPECT_EQ(server.post("/api/store/order/list", {}, branch).data["total"], 0);
  // No job was recorded, and the balance the sale spent is still 0 because no refund went through.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM print_jobs"), 0);
  EXPECT_EQ(member_value("balance"), 0);
}

TEST_F(OrderTest, DetailIsForOrderDetailHoldersAndTheOrdersOwnOperator) {
  std::int64_t owners = book_full_sale(token);
  // The cashier lacks order:detail but may still view orders they booked themselves.
  std::string cashier = sign_in_cashier_without("order:detail");
  Envelope own = server.post("/api/store/deal/normal",
                             {{"member", member_ref("0")},
                              {"products", {line(service, 1)}},
                              {"payment", {{"id", 1}, {"name", "现金"}}},
                              {"submit", true}},
                             cashier);
  ASSERT_EQ(own.code, 0) << own.msg;

  Envelope mine = call("detail", own.data["order_id"], cashier);
  ASSERT_EQ(mine.code, 0) << mine.msg;
  EXPECT_EQ(mine.data["operator"]["name"], "演示收银员");
  // Without member:phone the member's mobile is masked.
  EXPECT_EQ(mine.data["member"]["mobile"], "****");
  // Another operator's order needs the order:detail key.
  Envelope others = call("detail", owners, cashier);
  EXPECT_EQ(others.code, 403);
  EXPECT_EQ(others.msg, "没有操作权限");

  Envelope full = call("detail", owners, token);
  ASSERT_EQ(full.code, 0) << full.msg;
  EXPECT_EQ(full.data["member"]["mobile"], "13900000009");
  // One line each for goods, scarce and service. Their staffs list is an empty array rather than
  // missing.
  EXPECT_EQ(full.data["products"].size(), 3u);
  EXPECT_EQ(full.data["products"][0]["staffs"], nlohmann::json::array());
  EXPECT_EQ(full.data["balance"], "30.00");
  EXPECT_EQ(full.data["coupon_name"], "测试券");

  // Refunding is its own key, which the cashier does not hold.
  EXPECT_EQ(call("refund", owners, cashier).code, 403);
}

TEST_F(OrderTest, CloudPrintNeedsABoundPrinterAndRecordsTheJob) {
  std::int64_t id = book_full_sale(token);
  // Without a bound printer, the request fails before any job row is written.
  Envelope refused = call("print", id, token);
  EXPECT_EQ(refused.code, 400);
  EXPECT_EQ(refused.msg, "请先设置云打印机");
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM print_jobs"), 0);

  ASSERT_EQ(server.post(kPrinterBind, {{"name", "前台"}, {"sn", "FP-1"}}, token).code, 0);
  ASSERT_EQ(call("print", id, token).code, 0);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM print_jobs"), 1);
  // The job records the order, the store, the bound printer and the user who printed.
  EXPECT_EQ(db.integer("SELECT order_id FROM print_jobs"), id);
  EXPECT_EQ(db.integer("SELECT store_id FROM print_jobs"), store_id);
  EXPECT_EQ(db.integer("SELECT printer_id FROM print_jobs"), db.integer("SELECT id FROM cloud_printers"));
  EXPECT_EQ(db.integer("SELECT user_id FROM print_jobs"),
            db.integer("SELECT id FROM users WHERE mobile = ?", {kOwnerMobile}));
}

TEST_F(OrderTest, ListSearchesAndDateRangesFindTheRightOrdersNewestFirst) {
  // The deleted order and the branch order must be left out, so four rows remain. Newest first,
  // they are c, b, a, d.
  add_listed_orders();
  nlohmann::json march_10 = {"2026-03-10", "2026-03-10"};
  struct Case {
    nlohmann::json query;
    std::vector<std::int64_t> expected;
  };
  const Case cases[] = {
      {nlohmann::json::object(), {c, b, a, d}},
      {{{"searchType", "order_no"}, {"words", "00000002"}}, {b}},
      {{{"searchType", "order_no"}, {"words", " 20260310 "}}, {b, a}},
      {{{"searchType", "mobile"}, {"words", "3333"}}, {b}},
      {{{"searchType", "mobile"}, {"words", "139"}}, {b, a, d}},
      {{{"searchType", "name"}, {"words", "张"}}, {c, a}},
      // One or two characters match anywhere too.
      {{{"searchType", "name"}, {"words", "小明"}}, {c}},
      {{{"searchType", "name"}, {"words", "三"}}, {a}},
      {{{"searchType", "name"}, {"words", "赵"}}, {}},
      {{{"searchType", "order_no"}, {"words", "4"}}, {d}},
      {{{"searchType", "order_no"}, {"words", "09"}}, {d}},
      {{{"searchType", "order_no"}, {"words", "02"}}, {c, b, a, d}},
      {{{"searchType", "mobile"}, {"words", "44"}}, {b}},
      {{{"searchType", "mobile"}, {"words", "9"}}, {b, a, d}},
      // Wildcards typed by the user are plain characters.
      {{{"searchType", "name"}, {"words", "_"}}, {d}},
      {{{"searchType", "name"}, {"words", "%"}}, {d}},
      {{{"searchType", "name"}, {"words", ""}}, {c, b, a, d}},
      // A range covers its first day from midnight and its last day whole.
      {{{"created_at", march_10}}, {b, a}},
      {{{"created_at", {"2026-03-11", "2026-03-11"}}}, {c}},
      {{{"created_at", {"2026-03-09", "2026-03-10"}}}, {b, a, d}},
      {{{"created_at", nlohmann::json::array()}}, {c, b, a, d}},
      {{{"searchType", "name"}, {"words", "张"}, {"created_at", march_10}}, {a}},
      {{{"searchType", "order_no"}, {"words", "00"}, {"created_at", march_10}}, {b, a}},
      {{{"searchType", "mobile"}, {"words", "139"}, {"created_at", {"2026-03-09", "2026-03-10"}}}, {b, a, d}},
  };
  for (const Case& k : cases) {
    Envelope e = list(k.query, token);
    ASSERT_EQ(e.code, 0) << k.query.dump() << e.msg;
    EXPECT_EQ(ids(e), k.expected) << k.query.dump();
    // With fewer matches than a page, total is the exact number of matching rows.
    EXPECT_EQ(e.data["total"], k.expected.size()) << k.query.dump();
  }
}

TEST_F(OrderTest, ShortDigitSearchesCountAmongTheNewestOrdersAndPageOnToOlderOnes) {
  // Twelve older orders holding "77", the newest first in the list.
  std::vector<std::int64_t> old;
  // Each order is inserted at the front, so old ends newest first: OLD-11 at 10:11 leads.
  for (int i = 0; i < 12; ++i)
    old.insert(old.begin(), add_order(store_id, fmt::format("OLD-{}", i), "", "13977770000",
                                      fmt::format("2026-03-01 10:{:02d}:00", i)));
  // More newer orders than the counting bound, none holding "77".
  db.exec(fmt::format(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {}) "
      "INSERT INTO orders (store_id, type, order_number, member_name, member_mobile, total_original_price, "
      "pay_amount, created_at) SELECT {}, 1, 'N' || i, '', '', 0, 0, {} + i FROM n",
      db::kCountBound, store_id, std::int64_t{1'800'000'000'000}));
  // The pager leads on while pages are full and stops at the short one.
  Envelope first = list({{"searchType", "mobile"}, {"words", "77"}}, token);
  // The recursive CTE wrote kCountBound orders with created_at from 1,800,000,000,001 ms onward.
  // All are newer than the OLD ones, and none matches "77".
  ASSERT_EQ(first.code, 0) << first.msg;
  // A full page of 10 reports total 11 and total_more, one past what was shown, so a second page
  // is offered.
  EXPECT_EQ(ids(first), std::vector<std::int64_t>(old.begin(), old.begin() + 10));
  EXPECT_EQ(first.data["total"], 11);
  EXPECT_EQ(first.data["total_more"], true);
  Envelope second = list({{"searchType", "mobile"}, {"words", "77"}, {"page", 2}}, token);
  ASSERT_EQ(second.code, 0) << second.msg;
  // The short second page of 2 ends the search, so total is exact at 12 (10 + 2).
  EXPECT_EQ(ids(second), std::vector<std::int64_t>(old.begin() + 10, old.end()));
  EXPECT_EQ(second.data["total"], 12);
  EXPECT_EQ(second.data["total_more"], false);
}

TEST_F(OrderTest, ListRowsHaveTheListShapeAndPagesAreBounded) {
  add_listed_orders();
  Envelope one = list({{"searchType", "order_no"}, {"words", "2026031000000002"}}, token);
  ASSERT_EQ(one.code, 0) << one.msg;
  // pay_amount 1000 shows as "10.00", created_at comes back in local time and type 1 comes with
  // its name.
  EXPECT_EQ(one.data["list"][0], (nlohmann::json{{"id", b},
                                                 {"member", {{"name", "李四"}, {"mobile", "13933334444"}}},
                                                 {"type", 1},
                                                 {"type_name", "项目消费"},
                                                 {"products",
                                                  {{{"id", db.integer("SELECT MAX(id) FROM order_products")},
                                                    {"product_name", "测试洗发水"},
                                                    {"number", 2}}}},
                                                 {"pay_amount", "10.00"},
                                                 {"created_at", "2026-03-10 23:59:59"},
                                                 {"status_name", "已完成"},
                                                 {"refund", 0}}));

  // Four orders at three a page leave only the oldest, d, on page 2, while total still counts all
  // four.
  Envelope second = list({{"page", 2}, {"pageSize", 3}}, token);
  EXPECT_EQ(ids(second), std::vector<std::int64_t>{d});
  EXPECT_EQ(second.data["total"], 4);
  // Page size is capped at 100.
  EXPECT_EQ(list({{"pageSize", 100000}}, token).data["pageSize"], 100);
}

TEST_F(OrderTest, BadListQueriesAreRefused) {
  struct Case {
    nlohmann::json query;
    const char* msg;
  };
  // The cases cover an unknown searchType, an impossible date (30 February), a one-element range,
  // a range that includes a time, and a string instead of an array.
  const Case cases[] = {
      {{{"searchType", "phone"}, {"words", "1"}}, "搜索类型错误"},
      {{{"created_at", {"2026-02-30", "2026-03-01"}}}, "开单时间范围格式错误"},
      {{{"created_at", {"2026-03-01"}}}, "开单时间范围格式错误"},
      {{{"created_at", {"2026-03-01 00:00:00", "2026-03-02"}}}, "开单时间范围格式错误"},
      {{{"created_at", "2026-03-01"}}, "开单时间范围格式错误"},
  };
  for (const Case& k : cases) {
    Envelope e = list(k.query, token);
    EXPECT_EQ(e.code, 400) << k.query.dump();
    EXPECT_EQ(e.msg, k.msg) << k.query.dump();
  }
}

TEST_F(OrderTest, ListMobilesAreMaskedAndNotSearchableWithoutThePhoneKey) {
  add_listed_orders();
  // The plain cashier lacks the member:phone key.
  std::string cashier = sign_in(server, kCashierMobile, kDemoPassword);
  // c and a match. c has no mobile, so it stays empty, and a's mobile is masked.
  Envelope e = list({{"searchType", "name"}, {"words", "张"}}, cashier);
  ASSERT_EQ(e.code, 0) << e.msg;
  EXPECT_EQ(e.data["list"][0]["member"]["mobile"], "");  // a walk-in without a mobile
  EXPECT_EQ(e.data["list"][1]["member"]["mobile"], "****");
  // Searching by mobile without the key is refused outright, so digits cannot be probed to guess a
  // masked number.
  Envelope probe = list({{"searchType", "mobile"}, {"words", "1391111"}}, cashier);
  EXPECT_EQ(probe.code, 403);
  EXPECT_EQ(probe.msg, "没有查看手机号的权限");
}

}  // namespace
}  // namespace tolvane::testing
