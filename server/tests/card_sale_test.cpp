// Card sale at the counter: each kind of card sold into the member's held
// cards and balance, top-ups and extra uses, the points, purchase totals and
// staff commissions each sale books, refunds that take back exactly what the
// sale gave, validity days, booking keys and two counters at once.
#include <gtest/gtest.h>

#include <thread>

#include "card_sale_fixture.h"
#include "core/money.h"
#include "db/migrations.h"
#include "db/sqlite_database.h"
#include "modules/booking/booking_keys.h"

namespace tolvane::testing {
namespace {

using CardSaleTest = CardSaleFixture;

// Sells each kind below its price, at 99.50, and checks the held card and the order. It then sells
// a stored-value card, which changes the balance instead of adding a card.
TEST_F(CardSaleTest, EachKindBecomesAHeldCard) {
  std::int64_t gold = db.integer("SELECT id FROM member_grade WHERE name = '金卡会员'");
  struct Case {
    std::string name;
    nlohmann::json card;
    std::function<void(const nlohmann::json& held)> check;
  };
  // The balance is in hundredths; the three cards below must leave it as it is.
  std::int64_t balance_before = member_value("balance");
  for (const Case& c : std::vector<Case>{
           {"count card",
            {{"type", 1}, {"products", {uses(service, 10)}}, {"price", "400"}},
            [&](const nlohmann::json& held) {
              EXPECT_EQ(held["type_name"], "次卡");
              EXPECT_EQ(held["products"][0]["product"]["name"], "测试剪发");
              EXPECT_EQ(held["products"][0]["current_number"], 10);
              EXPECT_EQ(held["valid_type"], 1);
              EXPECT_EQ(held["valid_time"], "");
            }},
           {"shared-count card",
            {{"type", 2},
             {"products", {uses(service, 2), uses(goods, 1)}},
             {"products_count", 12},
             {"price", "300"}},
            [&](const nlohmann::json& held) {
              EXPECT_EQ(held["current_number"], 12);
              EXPECT_EQ(held["origin_number"], 12);
              EXPECT_EQ(held["products"][0]["origin_number"], 2);  // taken per use
              EXPECT_EQ(held["products"].size(), 2u);
            }},
           {"time card",
            {{"type", 4},
             {"products", {uses(service, 0, 2), uses(goods, 3)}},
             {"price", "199"},
             {"valid_days", 30}},
            [&](const nlohmann::json& held) {
              // Thirty valid days opened today end on today(29), because today counts as the first
              // day.
              EXPECT_EQ(held["valid_type"], 2);
              EXPECT_EQ(held["valid_from"], today());
              EXPECT_EQ(held["valid_time"], today(29));
              EXPECT_EQ(held["valid"], 1);
              EXPECT_EQ(held["products"][0]["number_type"], 2);
              EXPECT_EQ(held["products"][1]["current_number"], 3);
            }},
       }) {
    SCOPED_TRACE(c.name);
    nlohmann::json card = c.card;
    // Naming each template after its case lets the held card and the order line be matched to it.
    card["name"] = c.name;
    std::int64_t id = make_card(card);
    // The cashier may sell below the list price; the order books what was charged.
    Envelope sold = sell(card_sale(id, "99.5"));
    ASSERT_EQ(sold.code, 0) << sold.msg;
    EXPECT_EQ(sold.data["pay_amount"], "99.50");
    // The card just sold is first in the list.
    nlohmann::json held = held_cards()[0];
    EXPECT_EQ(held["name"], c.name);
    EXPECT_EQ(held["finished"], 0);
    c.check(held);
    Envelope order = server.post("/api/store/order/detail", {{"id", sold.data["order_id"]}}, token);
    EXPECT_EQ(order.data["type_name"], "办卡");
    EXPECT_EQ(order.data["pay_amount"], "99.50");
    EXPECT_EQ(order.data["products"][0]["product_name"], c.name);
  }
  EXPECT_EQ(member_value("balance"), balance_before);

  // A stored-value card is money on the balance, paid and given apart, and its grade.
  std::int64_t stored = make_card({{"type", 3},
                                   {"name", "储值1000"},
                                   {"charge_money", "1000"},
                                   {"gift_money", "100"},
                                   {"grade_id", gold},
                                   {"price", "1000"}});
  std::int64_t recharged = member_value("total_recharge_amount");
  Envelope sold = sell(card_sale(stored, "1000"));
  ASSERT_EQ(sold.code, 0) << sold.msg;
  // The 30.00 already held, plus 1000 paid and 100 given, makes 1130.00.
  EXPECT_EQ(sold.data["member"]["balance"], "1130.00");
  EXPECT_EQ(member_value("balance"), balance_before + 110000);
  EXPECT_EQ(member_value("grade_id"), gold);
  // Only the 1000 paid counts as recharged; the 100 given is logged apart as card_gift.
  EXPECT_EQ(member_value("total_recharge_amount"), recharged + 100000);
  EXPECT_EQ(db.integer("SELECT amount FROM member_balance_logs WHERE kind = 'card_charge'"), 100000);
  EXPECT_EQ(db.integer("SELECT amount FROM member_balance_logs WHERE kind = 'card_gift'"), 10000);
  // Three cards come from the loop; the stored-value sale adds none.
  EXPECT_EQ(held_cards().size(), 3u);  // its money is the balance, not a card of its own
  Envelope templates = server.post("/api/store/card/list", {{"type", 3}}, token);
  EXPECT_EQ(templates.data["list"][0]["sales_count"], 1);
  // A template with a sale can no longer be deleted.
  EXPECT_EQ(server.post("/api/store/card/destroy", {{"id", stored}}, token).msg,
            "该卡项已售出 1 张，不能删除");
}

TEST_F(CardSaleTest, TopUpAndExtraUses) {
  // A preview credits 500 for 450 received but leaves the balance at 3000.
  Envelope preview = sell(top_up("500", "450", false));
  ASSERT_EQ(preview.code, 0) << preview.msg;
  EXPECT_EQ(preview.data["pay_amount"], "450.00");
  EXPECT_EQ(preview.data["products"][0]["original_price"], "500.00");
  EXPECT_EQ(member_value("balance"), 3000);

  Envelope topped = sell(top_up("500", "450"));
  ASSERT_EQ(topped.code, 0) << topped.msg;
  // Booking credits the full 500, logged as 450 recharge received and 50 recharge_gift.
  EXPECT_EQ(member_value("balance"), 3000 + 50000);
  EXPECT_EQ(db.integer("SELECT amount FROM member_balance_logs WHERE kind = 'recharge'"), 45000);
  EXPECT_EQ(db.integer("SELECT amount FROM member_balance_logs WHERE kind = 'recharge_gift'"), 5000);
  EXPECT_EQ(
      server.post("/api/store/order/detail", {{"id", topped.data["order_id"]}}, token).data["type_name"],
      "充值");
  // Received above the amount, empty amounts, and an amount over the order limit are each refused
  // without moving the balance.
  EXPECT_EQ(sell(top_up("100", "120")).msg, "实收金额不能大于充值金额");
  EXPECT_EQ(sell(top_up("", "120")).msg, "请输入充值金额和实收金额");
  EXPECT_EQ(sell(top_up("999999999.99", "999999999.99")).msg, "订单金额过大，单笔订单不能超过 1000000 元");
  EXPECT_EQ(member_value("balance"), 3000 + 50000);

  // Extra uses with no card chosen become a held card named 快捷充次 holding the 3 uses, logged as one
  // add_times movement of 3.
  Envelope added = sell(add_uses(service, 3, "120"));
  ASSERT_EQ(added.code, 0) << added.msg;
  nlohmann::json held = held_cards()[0];
  EXPECT_EQ(held["name"], "快捷充次");
  EXPECT_EQ(held["products"][0]["current_number"], 3);
  EXPECT_EQ(db.integer("SELECT SUM(amount) FROM held_card_logs WHERE kind = 'add_times'"), 3);
  nlohmann::json none = add_uses(service, 3, "120");
  none["times_form"]["products"] = nlohmann::json::array();
  EXPECT_EQ(sell(none).msg, "请选择充值项目");

  nlohmann::json walk_in = top_up("100", "100");
  // A dash as the mobile counts as no member.
  walk_in["member"] = {{"name", ""}, {"mobile", "-"}};
  EXPECT_EQ(sell(walk_in).msg, "请选择会员");
  // A typed mobile is enough: the customer becomes a member holding the money.
  walk_in["member"] = {{"name", ""}, {"mobile", "13955550000"}};
  Envelope typed = sell(walk_in);
  ASSERT_EQ(typed.code, 0) << typed.msg;
  EXPECT_GT(typed.data["member"].value("id", 0), 0);
  // The new member holds the 100.00 top-up, which is 10000 in hundredths.
  EXPECT_EQ(db.integer("SELECT balance FROM members WHERE mobile = '13955550000'"), 10000);

  std::string cashier = sign_in(server, kCashierMobile, kDemoPassword);
  // A cashier may preview a top-up but is refused with 403 when booking it.
  EXPECT_EQ(sell(top_up("100", "100", false), cashier).code, 0);
  EXPECT_EQ(sell(top_up("100", "100"), cashier).code, 403);
}

// Each sale credits one staff member. The case figures are the points, spending, purchase count
// and commission the sale adds, and the refund must bring them all back.
TEST_F(CardSaleTest, PointsPurchasesAndCommissionsAndTheirRefund) {
  // Card sales earn at their own rate: 2 yuan a point, not the 7 of a purchase.
  ASSERT_EQ(save_points_rules({{"apply_card", 2}, {"consume", 7}, {"deduct_card", 7}}).code, 0);
  std::int64_t job = server.post("/api/store/job/form", {{"name", "技师"}}, token).data.value("id", 0);
  std::int64_t staff = server
                           .post("/api/store/staff/form",
                                 {{"name", "李娜"}, {"mobile", "13911112222"}, {"job_id", job}}, token)
                           .data.value("id", 0);
  std::int64_t count =
      make_card({{"type", 1}, {"name", "剪发5次"}, {"products", {uses(service, 5)}}, {"price", "200"}});
  std::int64_t stored = make_card(
      {{"type", 3}, {"name", "储值500"}, {"charge_money", "500"}, {"gift_money", "50"}, {"price", "500"}});
  auto rules = [&](std::int64_t kind, std::int64_t item, nlohmann::json rule) {
    rule["job_id"] = job;
    Envelope saved =
        server.post("/api/store/commission/form",
                    {{"configurable_type", kind}, {"configurable_id", item}, {"configs", {rule}}}, token);
    ASSERT_EQ(saved.code, 0) << saved.msg;
  };
  // Sets a fixed 20.00 for the count card, 3 % for the stored-value card, and 10 % under kind 3,
  // item 1.
  rules(4, count, {{"type", 1}, {"fixed_amount", "20"}});
  rules(4, stored, {{"type", 2}, {"rate", "3"}});
  rules(3, 1, {{"type", 2}, {"rate", "10"}});
  struct Case {
    std::string name;
    nlohmann::json sale;
    // Points are whole at 2 yuan each, rounded down: 181 gives 90, and the top-up's 279 received
    // gives 139. The count card and extra uses are purchases, adding their received amount (18100
    // is 181.00) and one to the count; the other two add neither.
    std::int64_t points, spent, purchases, commission;  // what the sale adds
  };
  // Commissions are in hundredths: the fixed 20.00 is 2000, 3 % of 500 is 1500, 10 % of the 300
  // credited is 3000 rather than 2790, and the extra uses' 1500 is 15.00 on 150.
  for (const Case& c : std::vector<Case>{
           // The card template's rule on the price charged.
           {"count card sold below its price", card_sale(count, "181"), 90, 18100, 1, 2000},
           // Balance money is a purchase only when spent.
           {"stored-value card", card_sale(stored, "500"), 250, 0, 0, 1500},
           // Quick amounts' rule on the amount credited, as the staff dialog shows it.
           {"top-up", top_up("300", "279"), 139, 0, 0, 3000},
           {"extra uses", add_uses(service, 4, "150"), 75, 15000, 1, 1500},
       }) {
    SCOPED_TRACE(c.name);
    nlohmann::json body = c.sale;
    // Credits the one staff member on the sale.
    body["staffs"] = {{{"id", staff}, {"is_appoint", 0}}};
    // Reads points, total spent, purchase count and balance before and after, so only this sale's
    // change is compared.
    auto figures = [&] {
      return std::vector<std::int64_t>{member_value("integral"), member_value("total_consume_amount"),
                                       member_value("total_consume_times"), member_value("balance")};
    };
    std::vector<std::int64_t> before = figures();
    Envelope sold = sell(body);
    ASSERT_EQ(sold.code, 0) << sold.msg;
    // The order id as text, for the SQL below.
    std::string order = sold.data["order_id"].dump();
    std::vector<std::int64_t> after = figures();
    EXPECT_EQ(after[0] - before[0], c.points);
    EXPECT_EQ(after[1] - before[1], c.spent);
    EXPECT_EQ(after[2] - before[2], c.purchases);
    nlohmann::json line =
        server.post("/api/store/order/detail", {{"id", sold.data["order_id"]}}, token).data["products"][0];
    ASSERT_EQ(line["staffs"].size(), 1u);
    EXPECT_EQ(line["staffs"][0]["staff_id"], staff);
    EXPECT_EQ(line["staffs"][0]["commission"], core::format_yuan(c.commission));
    // Each ledger moved by exactly what the order's own movements say.
    auto order_sum = [&](const std::string& table, const std::string& column = "amount") {
      return db.integer(
          fmt::format("SELECT COALESCE(SUM({}), 0) FROM {} WHERE order_id = {}", column, table, order));
    };
    // The balance log for the order matches the balance change, whatever the kind.
    EXPECT_EQ(order_sum("member_balance_logs"), after[3] - before[3]);
    EXPECT_EQ(order_sum("member_integral_logs"), c.points);
    EXPECT_EQ(order_sum("member_consume_logs"), c.spent);
    EXPECT_EQ(order_sum("staff_commissions", "commission"), c.commission);

    Envelope back = refund(sold.data["order_id"]);
    ASSERT_EQ(back.code, 0) << back.msg;
    // The refund returns all four figures to their values before the sale.
    EXPECT_EQ(figures(), before);
    // The refund's reversing rows cancel the sale's, so each order sum comes to 0.
    for (const char* table : {"member_balance_logs", "member_integral_logs", "member_consume_logs"})
      EXPECT_EQ(order_sum(table), 0) << table;
    EXPECT_EQ(order_sum("staff_commissions", "commission"), 0);
    // Exactly one refund commission row is written for the order.
    EXPECT_EQ(
        db.integer("SELECT COUNT(*) FROM staff_commissions WHERE kind = 'refund' AND order_id = " + order),
        1);
  }
}

// Each kind is sold and refunded at once, and must leave balance, recharge total, grade and the
// number of held cards as before; a second refund is refused.
TEST_F(CardSaleTest, RefundTakesBackWhatTheSaleGave) {
  std::int64_t gold = db.integer("SELECT id FROM member_grade WHERE name = '金卡会员'");
  std::int64_t count =
      make_card({{"type", 1}, {"name", "剪发5次"}, {"products", {uses(service, 5)}}, {"price", "200"}});
  std::int64_t stored = make_card({{"type", 3},
                                   {"name", "储值500"},
                                   {"charge_money", "500"},
                                   {"gift_money", "50"},
                                   {"grade_id", gold},
                                   {"price", "500"}});
  struct Case {
    std::string name;
    nlohmann::json sale;
  };
  for (const Case& c : std::vector<Case>{{"count card", card_sale(count, "200")},
                                         {"stored-value card", card_sale(stored, "500")},
                                         {"top-up", top_up("300", "280")},
                                         {"extra uses", add_uses(service, 4, "150")}}) {
    SCOPED_TRACE(c.name);
    std::int64_t balance = member_value("balance"), recharged = member_value("total_recharge_amount");
    // A member without a grade reads as 0, so a null grade can still be compared.
    std::int64_t grade = member_value("COALESCE(grade_id, 0)");
    std::size_t cards = held_cards().size();
    Envelope sold = sell(c.sale);
    ASSERT_EQ(sold.code, 0) << sold.msg;
    Envelope back = refund(sold.data["order_id"]);
    ASSERT_EQ(back.code, 0) << back.msg;
    EXPECT_EQ(member_value("balance"), balance);
    EXPECT_EQ(member_value("total_recharge_amount"), recharged);
    EXPECT_EQ(member_value("COALESCE(grade_id, 0)"), grade);
    EXPECT_EQ(held_cards().size(), cards);
    EXPECT_EQ(refund(sold.data["order_id"]).msg, "该订单已退单，不能重复退单");
  }
  // Every use bought and taken back is a movement; they add up to nothing.
  EXPECT_EQ(db.integer("SELECT SUM(amount) FROM held_card_logs"), 0);

  // Once a use is taken, or the money spent, the sale is not refunded.
  Envelope used = sell(card_sale(count, "200"));
  // The card just sold, first in the list.
  std::int64_t card = held_cards()[0]["id"];
  // Takes a use by hand: the first product drops to 4 and a use log of -1 is written. The refund
  // is therefore refused, and the uses stay at 4.
  db.exec("UPDATE held_card_items SET current_number = 4 WHERE held_card_id = " + std::to_string(card));
  db.exec(
      "INSERT INTO held_card_logs (held_card_id, store_id, kind, amount, number_after, created_at) VALUES (" +
      std::to_string(card) + ", " + std::to_string(store_id) + ", 'use', -1, 4, 0)");
  EXPECT_EQ(refund(used.data["order_id"]).msg, "「剪发5次」已使用，不能退单");
  EXPECT_EQ(held_cards()[0]["products"][0]["current_number"], 4);

  Envelope spent = sell(card_sale(stored, "500"));
  // Sets the balance to 1.00, far below the 550.00 this sale credited.
  db.exec("UPDATE members SET balance = 100 WHERE id = " + std::to_string(member));
  EXPECT_EQ(refund(spent.data["order_id"]).msg, "会员余额已使用，余额不足以退回，不能退单");
  EXPECT_EQ(member_value("balance"), 100);
  // The order is not marked refunded.
  EXPECT_EQ(db.integer("SELECT refund FROM orders WHERE id = " + spent.data["order_id"].dump()), 0);
}

TEST_F(CardSaleTest, ValidityDays) {
  // A day card with one valid day; its window is then moved by hand to check how valid is worked
  // out.
  std::int64_t day = make_card({{"type", 4},
                                {"name", "日卡"},
                                {"products", {uses(service, 0, 2)}},
                                {"price", "10"},
                                {"valid_days", 1}});
  ASSERT_EQ(sell(card_sale(day, "10")).code, 0);
  nlohmann::json held = held_cards()[0];
  // Opened today with one day: today is its first and last valid day.
  EXPECT_EQ(held["valid_from"], today());
  EXPECT_EQ(held["valid_time"], today());
  EXPECT_EQ(held["valid"], 1);
  std::string card = held["id"].dump();
  struct Case {
    int from, until, valid;
  };
  // Each case is from, until, valid, in days from today. A window ending today is still valid, one
  // that ended yesterday or starts tomorrow is not, and one spanning today is.
  for (const Case& c : std::vector<Case>{{-30, 0, 1}, {-30, -1, 0}, {1, 30, 0}, {-1, 1, 1}}) {
    SCOPED_TRACE(c.until);
    db.exec("UPDATE held_cards SET valid_from = ?, valid_until = ? WHERE id = " + card,
            {today(c.from), today(c.until)});
    EXPECT_EQ(held_cards()[0]["valid"], c.valid);
  }
}

TEST_F(CardSaleTest, BookingKeysAndTwoCounters) {
  // With a key, the same body resent answers the first order and credits 100.00 only once, making
  // 13000.
  nlohmann::json body = top_up("100", "100");
  body["booking_key"] = "checkout-0001-aaaa";
  Envelope first = sell(body);
  ASSERT_EQ(first.code, 0) << first.msg;
  Envelope again = sell(body);
  ASSERT_EQ(again.code, 0) << again.msg;
  EXPECT_EQ(again.data["order_id"], first.data["order_id"]);
  EXPECT_EQ(member_value("balance"), 3000 + 10000);
  // The same key with a different amount is refused as used, and the key short is refused by its
  // format.
  body["amount_form"]["amount"] = "200";
  EXPECT_EQ(sell(body).msg, "该单据已用于另一笔办卡，请重新开单");
  body["booking_key"] = "short";
  EXPECT_EQ(sell(body).msg, "单据标识格式不正确");

  // Two counters top up the same member at once; the same key sent twice
  // at once by one of them still books once.
  std::vector<std::thread> counters;
  // Sized up front, so each thread writes only its own slot.
  std::vector<Envelope> answers(6);
  for (int i = 0; i < 6; ++i)
    counters.emplace_back([&, i] {
      nlohmann::json b = top_up("50", "50");
      // i % 3 gives three keys, each sent by two threads.
      b["booking_key"] = "counter-" + std::to_string(i % 3) + "-key-000000";
      answers[i] = sell(b);
    });
  for (std::thread& t : counters) t.join();
  for (const Envelope& a : answers) EXPECT_EQ(a.code, 0) << a.msg;
  // Three distinct keys credit 50.00 each, 15000 in all.
  EXPECT_EQ(member_value("balance"), 3000 + 10000 + 3 * 5000);
  // One type 3 order from the keyed top-up above, plus one per distinct key, makes 4.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM orders WHERE type = 3"), 4);
}

// Keys booked before card sales shared the bookings table keep answering
// repeats: the upgrade moves them over with their fingerprints, and leaves a
// key another booking of the store already holds with that booking.
TEST(CardSaleBookingUpgrade, OldKeysAnswerFromTheSharedTable) {
  // A fresh database file is built with the migrations before 170, seeded with rows in the old
  // layout, then upgraded with all of them.
  TempDir dir;
  auto opened = db::SqliteDatabase::open((dir.path() / "old.db").string());
  ASSERT_TRUE(opened) << opened.error();
  db::Database& db = **opened;
  std::vector<db::Migration> older;
  for (const db::Migration& m : db::embedded_migrations())
    if (m.version < 170) older.push_back(m);
  ASSERT_TRUE(db::apply_migrations(db, older));
  // Seeds order 7; a deal booking holding held-by-a-sale-0001 with fingerprint D and no order; and
  // two old card-sale rows for order 7, one of them on that same key.
  for (const char* sql : {
           "INSERT INTO brands (id, name, created_at) VALUES (1, 'b', 0)",
           "INSERT INTO stores (id, brand_id, name, created_at) VALUES (1, 1, 's', 0)",
           "INSERT INTO orders (id, store_id, type, total_original_price, pay_amount, created_at) VALUES "
           "(7, 1, 3, 100, 100, 1234)",
           "INSERT INTO bookings (store_id, booking_key, kind, fingerprint, order_id, answer, created_at) "
           "VALUES (1, 'held-by-a-sale-0001', 'deal', 'D', NULL, '{}', 5)",
           "INSERT INTO card_sale_bookings (store_id, booking_key, request_hash, order_id) VALUES "
           "(1, 'old-card-sale-0001', 'H', 7), (1, 'held-by-a-sale-0001', 'H', 7)",
       })
    ASSERT_TRUE(db.query(sql)) << sql;
  ASSERT_TRUE(db::apply_migrations(db, db::embedded_migrations()));

  // The moved key answers its old hash H with order 7.
  auto moved = booking::find_booking(db, 1, "old-card-sale-0001", "H");
  ASSERT_TRUE(moved && *moved);
  EXPECT_EQ((*moved)->order_id, 7);
  // The same key with another fingerprint is refused as reused.
  auto other = booking::find_booking(db, 1, "old-card-sale-0001", "another sale");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().text, booking::kKeyReused);
  // The colliding key stays with the deal booking, still without an order.
  auto kept = booking::find_booking(db, 1, "held-by-a-sale-0001", "D");
  ASSERT_TRUE(kept && *kept);
  EXPECT_FALSE((*kept)->order_id);
  // The old card-sale table no longer answers a query after the upgrade.
  EXPECT_FALSE(db.query("SELECT 1 FROM card_sale_bookings"));
}

}  // namespace
}  // namespace tolvane::testing
