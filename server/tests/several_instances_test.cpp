// Two service instances on one database behave as one service: a token from
// one works on the other, and sales spread over both never spend more than
// the member's balance. Runs on SQLite (one file, two processes) and in the
// PostgreSQL run of the suite.
#include <thread>

#include "card_sale_fixture.h"

namespace tolvane::testing {
namespace {

class SeveralInstances : public CardSaleFixture {
 protected:
  ServerProcess second{{.db = dir.path() / "store.db", .demo = false}};

  // What the fixture's member's movements in `table` add up to.
  std::int64_t member_moves_sum(const std::string& table) const {
    return db.integer(
        fmt::format("SELECT COALESCE(SUM(amount), 0) FROM {} WHERE member_id = {}", table, member));
  }

  nlohmann::json balance_sale() const {
    return {{"member", member_ref("100.00")},
            {"payment", {{"id", 3}, {"name", "余额支付"}}},
            {"products", {line(service, 1)}},
            {"change_give", 20},
            {"submit", true}};
  }
};

TEST_F(SeveralInstances, SignedInOnOneSellsOnTheOther) {
  Envelope sold = second.post(
      "/api/store/deal/normal",
      {{"payment", {{"id", 1}, {"name", "现金"}}}, {"products", {line(goods, 1)}}, {"submit", true}}, token);
  ASSERT_EQ(sold.code, 0) << sold.msg;
  Envelope listed = server.post("/api/store/order/list", {{"page", 1}, {"pageSize", 10}}, token);
  ASSERT_EQ(listed.code, 0) << listed.msg;
  ASSERT_EQ(listed.data["list"].size(), 1u);
  EXPECT_EQ(stock(goods), 4);
  // Signing out on one ends the session on both.
  ASSERT_EQ(second.post("/api/store/auth/logout", {}, token).code, 0);
  EXPECT_EQ(server.post("/api/store/order/list", {{"page", 1}}, token).code, 401);
}

TEST_F(SeveralInstances, SixteenCommitsOverTwoInstancesSpendOnlyWhatTheBalanceAffords) {
  db.exec(fmt::format("UPDATE members SET balance = 10000 WHERE id = {}", member));
  // Each sale is 30.00 from the balance: 100.00 affords three.
  constexpr int kCommits = 16;
  Tally tally = commit_at_once(balance_sale(), kCommits, {server.port(), second.port()});
  EXPECT_EQ(tally.booked, 3);
  EXPECT_EQ(tally.short_of_balance, kCommits - 3);
  EXPECT_EQ(tally.other, 0);
  EXPECT_EQ(member_value("balance"), 1000);
  EXPECT_EQ(count("orders"), 3);
  EXPECT_EQ(db.integer("SELECT SUM(amount) FROM member_balance_logs WHERE kind = 'consume'"), -9000);
}

TEST_F(SeveralInstances, TheSameBookingKeySentToBothInstancesBooksOnce) {
  // A counter that lost its answers sends the same top-up again and again,
  // and the proxy hands the copies to either instance.
  nlohmann::json body = top_up("100", "100");
  body["booking_key"] = "checkout-two-instances-0001";
  std::int64_t before = member_value("balance");
  std::vector<Envelope> answers(8);
  std::vector<std::thread> copies;
  for (std::size_t i = 0; i < answers.size(); ++i)
    copies.emplace_back(
        [&, i] { answers[i] = (i % 2 ? second : server).post("/api/store/deal/applyCard", body, token); });
  for (std::thread& t : copies) t.join();
  for (const Envelope& a : answers) {
    ASSERT_EQ(a.code, 0) << a.msg;
    EXPECT_EQ(a.data["order_id"], answers[0].data["order_id"]);
  }
  EXPECT_EQ(count("orders"), 1);
  EXPECT_EQ(member_value("balance"), before + 10000);
}

TEST_F(SeveralInstances, SalesAndRefundsOfOneMemberOverBothInstancesAllGoThroughAndAddUp) {
  db.exec(fmt::format("UPDATE products SET stock = 100 WHERE id IN ({}, {})", goods, scarce));
  // No points: the purchase totals are then the first of the member's values
  // a sale moves, read and written back by every sale and refund.
  ASSERT_EQ(save_points_rules({{"is_enable", 0}}).code, 0);
  // The lines name the later product first; a refund gives the goods back
  // in the order the sale took them, so neither waits on the other's row.
  const nlohmann::json sale = {{"member", member_ref("0.00")},
                               {"payment", {{"id", 1}, {"name", "现金"}}},
                               {"products", {line(scarce, 1), line(goods, 2)}},
                               {"submit", true}};
  constexpr int kRefunds = 6, kSales = 8;
  std::vector<std::int64_t> earlier;
  for (int i = 0; i < kRefunds; ++i) {
    Envelope sold = deal(sale);
    ASSERT_EQ(sold.code, 0) << sold.msg;
    earlier.push_back(sold.data["order_id"].get<std::int64_t>());
  }
  const std::int64_t paid =
      db.integer(fmt::format("SELECT pay_amount FROM orders WHERE id = {}", earlier[0]));
  ASSERT_GT(paid, 0);

  // New sales and refunds of the earlier ones at the same moment, over both.
  std::vector<Envelope> answers(kRefunds + kSales);
  std::vector<std::thread> cashiers;
  for (std::size_t i = 0; i < answers.size(); ++i)
    cashiers.emplace_back([&, i] {
      const ServerProcess& on = i % 2 ? second : server;
      answers[i] = i < kRefunds ? on.post("/api/store/order/refund", {{"id", earlier[i]}}, token)
                                : on.post("/api/store/deal/normal", sale, token);
    });
  for (std::thread& t : cashiers) t.join();
  for (const Envelope& a : answers) EXPECT_EQ(a.code, 0) << a.msg;

  EXPECT_EQ(member_value("total_consume_times"), kSales);
  EXPECT_EQ(member_value("total_consume_amount"), kSales * paid);
  EXPECT_EQ(member_value("total_consume_amount"), member_moves_sum("member_consume_logs"));
  EXPECT_EQ(stock(scarce), 100 - kSales);
  EXPECT_EQ(stock(goods), 100 - 2 * kSales);
}

}  // namespace
}  // namespace tolvane::testing
