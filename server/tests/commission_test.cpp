// Commission rules and what they give: the arithmetic as a table of cases,
// then the rules screen's routes and the counter's calculation against a
// real service.
#include <gtest/gtest.h>

#include "modules/commission/commission_ledger.h"
#include "modules/commission/commission_math.h"
#include "modules/commission/staff_credits.h"
#include "support/server_process.h"

namespace tolvane::testing {
namespace {

using commission::Credit;
using commission::Line;
using commission::Rule;
using commission::Share;

// `rate` is in hundredths of a percent: 1000 is 10 % and 1250 is 12.5 %, as the case names read.
Rule percent(std::int64_t rate, bool deduct_cost = false) {
  return {.type = commission::kPercentage, .rate = rate, .deduct_cost = deduct_cost};
}
// `fen` is paid per unit: 500 over three units gives 1500.
Rule fixed(std::int64_t fen) {
  return {.type = commission::kFixed, .fixed_amount = fen};
}
// Sets the designation reward on a copy. Its value uses the units of its type: `kPercentage` 500
// is 5 % of the performance, `kFixed` 200 is ¥2 per unit.
Rule with_reward(Rule rule, std::int64_t type, std::int64_t value) {
  rule.appoint_type = type;
  rule.appoint_value = value;
  return rule;
}

// Checks `share_line` alone, without a server. Each case is one line, its staff credits and the
// store's reward switch.
TEST(CommissionMathTest, SharesFollowTheRules) {
  struct Case {
    const char* name;
    // The line is {amount in fen, units, cost per unit in fen}. The cost case traces as 20000 −
    // 6000 × 2 = 8000, and 10 % of that is 800.
    Line line;
    // One credit per staff member: an optional rule plus whether that staff member was designated.
    // `nullopt` means the staff member's position has no rule.
    std::vector<Credit> credits;
    bool reward_on;
    std::vector<Share> expected;  // performance, commission (reward included), reward
  };
  // Worked numbers: 999 × 12.5 % = 124.875 → 125. The reward adds 5 % of 20000 = 1000 to 2000.
  // With two staff, 10001 splits 5001/5000, and 10 % of 5001 → 500. A fixed 300 on one unit is
  // halved to 150, while a fixed reward of 100 over two units stays 200.
  const std::vector<Case> cases = {
      {"10 % of ¥200.00", {20000, 2, 0}, {{percent(1000)}}, false, {{20000, 2000, 0}}},
      {"12.5 % rounds half up", {999, 1, 0}, {{percent(1250)}}, false, {{999, 125, 0}}},
      {"¥5 per unit, three units", {30000, 3, 0}, {{fixed(500)}}, false, {{30000, 1500, 0}}},
      {"cost deducted first", {20000, 2, 6000}, {{percent(1000, true)}}, false, {{20000, 800, 0}}},
      {"cost above the sale leaves nothing", {5000, 1, 6000}, {{percent(1000, true)}}, false, {{5000, 0, 0}}},
      {"cost never touches a fixed rule", {20000, 2, 6000}, {{fixed(300)}}, false, {{20000, 600, 0}}},
      {"no rule for the position", {20000, 1, 0}, {{std::nullopt}}, false, {{20000, 0, 0}}},
      {"designated: 5 % reward of the performance",
       {20000, 1, 0},
       {{with_reward(percent(1000), commission::kPercentage, 500), true}},
       true,
       {{20000, 3000, 1000}}},
      {"designated: ¥2 reward per unit",
       {20000, 4, 0},
       {{with_reward(percent(1000), commission::kFixed, 200), true}},
       true,
       {{20000, 2800, 800}}},
      {"reward switched off for the store",
       {20000, 1, 0},
       {{with_reward(percent(1000), commission::kPercentage, 500), true}},
       false,
       {{20000, 2000, 0}}},
      {"reward only for the designated one",
       {20000, 1, 0},
       {{with_reward(percent(1000), commission::kPercentage, 500), false}},
       true,
       {{20000, 2000, 0}}},
      {"two staff split the line, the first takes the odd fen",
       {10001, 1, 0},
       {{percent(1000)}, {fixed(300)}},
       false,
       {{5001, 500, 0}, {5000, 150, 0}}},
      {"two staff, one designated",
       {20000, 2, 0},
       {{with_reward(percent(1000), commission::kFixed, 100), true}, {percent(2000)}},
       true,
       {{10000, 1200, 200}, {10000, 2000, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Share> got = commission::share_line(c.line, c.credits, c.reward_on);
    // Asserted, not expected, so the index loop below never reads past either vector.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].performance, c.expected[i].performance) << i;
      EXPECT_EQ(got[i].commission, c.expected[i].commission) << i;
      EXPECT_EQ(got[i].appoint_commission, c.expected[i].appoint_commission) << i;
    }
  }
}

class CommissionRoutesTest : public ::testing::Test {
 protected:
  // Every test gets a fresh server and database. Setup signs in as owner, creates two positions,
  // one staff member in the first position, and a service priced 200 with cost 60.
  void SetUp() override {
    owner = sign_in(server, kOwnerMobile, kDemoPassword);
    ASSERT_FALSE(owner.empty());
    job = post("/api/store/job/form", {{"name", "技师"}}).data.value("id", 0);
    other_job = post("/api/store/job/form", {{"name", "前台"}}).data.value("id", 0);
    staff = post("/api/store/staff/form", {{"name", "李娜"}, {"mobile", "13911112222"}, {"job_id", job}})
                .data.value("id", 0);
    service = post("/api/store/product/form",
                   {{"type", 2}, {"name", "精油护理"}, {"price", "200"}, {"cost_price", "60"}})
                  .data.value("id", 0);
    // A failed creation leaves its id at 0, which makes the product 0.
    ASSERT_GT(job * other_job * staff * service, 0);
  }
  Envelope post(const std::string& path, const nlohmann::json& body) const {
    return server.post(path, body, owner);
  }
  // In these tests `configurable_type` 2 is a service item, 3 the quick-amount pseudo item with id
  // 1, 4 a card, and 1 goods.
  Envelope save_rules(std::int64_t kind, std::int64_t item, nlohmann::json configs) const {
    return post("/api/store/commission/form",
                {{"configurable_type", kind}, {"configurable_id", item}, {"configs", std::move(configs)}});
  }
  // Two units at a real price of 180 instead of 200, credited to the one staff member, designated
  // or not.
  Envelope calc_service(bool designated) const {
    nlohmann::json line = {{"id", service},
                           {"type", 2},
                           {"price", 200},
                           {"real_price", 180},
                           {"number", 2},
                           {"is_custom_price", 1},
                           {"staffs", {{{"id", staff}, {"is_appoint", designated ? 1 : 0}}}}};
    return post("/api/store/commission/calc", {{"type", "consume"}, {"member_id", 0}, {"products", {line}}});
  }

  // Declared before `server` and `db`, so the directory exists before either opens the file and is
  // removed only after both are gone.
  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
  DbPeek db{dir.path() / "store.db"};
  std::string owner;
  std::int64_t job = 0, other_job = 0, staff = 0, service = 0;
};

TEST_F(CommissionRoutesTest, SavedRulesPriceTheCountersCalculation) {
  // Without any rule, the staff member still gets a row, with zero amounts.
  EXPECT_EQ(calc_service(false).data,
            nlohmann::json::parse(R"([{"id":)" + std::to_string(staff) +
                                  R"(,"commission":"0.00","appoint_commission":"0.00"}])"));
  // On this route type 1 is a fixed amount and type 2 a percentage. Rates are plain percents (10),
  // amounts are in yuan. `appoint_type` 1 with "5" is ¥5 per unit, so two units give 10.00.
  Envelope saved = save_rules(2, service,
                              {{{"job_id", job},
                                {"type", 2},
                                {"rate", 10},
                                {"deduct_cost", true},
                                {"appoint_type", 1},
                                {"appoint_value", "5"}},
                               {{"job_id", other_job}, {"type", 1}, {"fixed_amount", 3}}});
  ASSERT_EQ(saved.code, 0) << saved.msg;
  // Lists the ids of items of this kind that have rules.
  EXPECT_EQ(post("/api/store/commission/configured", {{"type", 2}}).data, nlohmann::json::array({service}));
  nlohmann::json configs =
      post("/api/store/commission/detail",
           {{"configurable_type", 2}, {"configurable_id", service}, {"configs", nlohmann::json::array()}})
          .data["configs"];
  ASSERT_EQ(configs.size(), 2U);
  EXPECT_EQ(configs[0]["job"]["name"], "技师");
  // A rate saved as 10 reads back as the number 10.0.
  EXPECT_EQ(configs[0]["rate"], 10.0);
  EXPECT_EQ(configs[0]["deduct_cost"], true);

  // (180 × 2 − 60 × 2) × 10 % = 24; the ¥5-per-unit reward only once switched on.
  EXPECT_EQ(calc_service(true).data[0]["commission"], "24.00");
  // Turns the store's designation reward on. Before this, a designated sale earned only the 24.00.
  ASSERT_EQ(post("/api/store/commission/appointForm", {{"enabled", true}}).code, 0);
  EXPECT_EQ(post("/api/store/commission/appointDetail", {}).data["enabled"], true);
  EXPECT_EQ(calc_service(true).data[0]["commission"], "34.00");
  EXPECT_EQ(calc_service(true).data[0]["appoint_commission"], "10.00");
  EXPECT_EQ(calc_service(false).data[0]["commission"], "24.00");
}

// The configurable list puts newest items first, so a page of two holds the new item and then the
// setup's service.
TEST_F(CommissionRoutesTest, ItemsJustAddedAreOnTheFirstPage) {
  std::int64_t newer =
      post("/api/store/product/form", {{"type", 2}, {"name", "足疗"}, {"price", "90"}}).data.value("id", 0);
  ASSERT_GT(newer, 0);
  nlohmann::json first =
      post("/api/store/commission/configurable", {{"type", 2}, {"page", 1}, {"pageSize", 2}}).data;
  ASSERT_EQ(first["list"].size(), 2u);
  EXPECT_EQ(first["list"][0]["id"], newer);
  EXPECT_EQ(first["list"][1]["id"], service);
  EXPECT_GE(first["total"].get<int>(), 2);
}

TEST_F(CommissionRoutesTest, QuickAmountAndCardSalesUseTheirOwnItems) {
  // A rate given as the string "2.5" is accepted. 300 × 2.5 % = 7.50.
  ASSERT_EQ(save_rules(3, 1, {{{"job_id", job}, {"type", 2}, {"rate", "2.5"}}}).code, 0);
  Envelope quick =
      post("/api/store/commission/calc",
           {{"type", "fast-stored"}, {"amount", 300}, {"staffs", {{{"id", staff}, {"is_appoint", 0}}}}});
  EXPECT_EQ(quick.data[0]["commission"], "7.50");
  // The quick amount shows up as a single pseudo item with price "-".
  nlohmann::json pseudo = post("/api/store/commission/configurable", {{"type", 3}}).data;
  EXPECT_EQ(pseudo["list"], nlohmann::json::parse(R"([{"id":1,"name":"快速消费","price":"-"}])"));

  std::int64_t card =
      post(
          "/api/store/card/form",
          {{"type", 3}, {"name", "储值卡"}, {"price", "1000"}, {"charge_money", "1000"}, {"gift_money", "0"}})
          .data.value("id", 0);
  ASSERT_GT(card, 0);
  // A fixed 20 for this card. One card sold gives 20.00.
  ASSERT_EQ(save_rules(4, card, {{{"job_id", job}, {"type", 1}, {"fixed_amount", 20}}}).code, 0);
  Envelope sold = post("/api/store/commission/openCard", {{"card", {{"id", card}, {"price", 1000}}},
                                                          {"staffs", {{{"id", staff}, {"is_appoint", 0}}}}});
  EXPECT_EQ(sold.data[0]["commission"], "20.00");
}

TEST_F(CommissionRoutesTest, AQuickAmountCreditsItsStaffByThePseudoItemsRule) {
  ASSERT_EQ(save_rules(3, 1, {{{"job_id", job}, {"type", 2}, {"rate", "2.5"}}}).code, 0);
  nlohmann::json sale = {{"submit", true},
                         {"booking_key", "quick-amount-staff-0001"},
                         {"member", {{"name", "散客"}, {"mobile", "-"}}},
                         {"price", "300.00"},
                         {"payment", {{"id", 1}}},
                         {"staffs", {{{"id", staff}, {"is_appoint", 0}}}}};
  Envelope sold = post("/api/store/deal/fastConsume", sale);
  ASSERT_EQ(sold.code, 0) << sold.msg;
  nlohmann::json shown = sold.data["order"]["products"][0]["staffs"];
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0]["staff_id"], staff);
  EXPECT_EQ(shown[0]["performance"], "300.00");
  EXPECT_EQ(shown[0]["commission"], "7.50");
  // The credits are part of what the key books.
  sale["staffs"] = nlohmann::json::array();
  EXPECT_NE(post("/api/store/deal/fastConsume", sale).code, 0);

  ASSERT_EQ(post("/api/store/order/refund", {{"id", sold.data["order_id"]}}).code, 0);
  // After the refund, the booked rows and their reversals sum to zero.
  EXPECT_EQ(db.integer("SELECT SUM(commission) FROM staff_commissions"), 0);
}

TEST_F(CommissionRoutesTest, RulesAreChecked) {
  struct Case {
    std::int64_t kind;
    std::int64_t item;
    nlohmann::json config;
    std::string msg;
  };
  // The quick amount accepts only a percentage rule and no reward type. Rates over 100 or with
  // three decimals are refused, as are negative amounts, an unknown position and a type other than
  // 1 or 2.
  const std::vector<Case> cases = {
      {3, 1, {{"job_id", job}, {"type", 1}, {"fixed_amount", 3}}, "快速消费只能按比例计算"},
      {3, 1, {{"job_id", job}, {"type", 2}, {"appoint_type", 1}}, "快速消费只能按比例计算"},
      {2, service, {{"job_id", job}, {"type", 2}, {"rate", 100.5}}, "提成比例不能超过100%"},
      {2, service, {{"job_id", job}, {"type", 2}, {"rate", "1.234"}}, "提成比例最多两位小数"},
      {2, service, {{"job_id", job}, {"type", 1}, {"fixed_amount", -1}}, "提成金额格式不正确"},
      {2, service, {{"job_id", job + 1000}, {"type", 2}}, "岗位不存在"},
      {2, service, {{"job_id", job}, {"type", 3}}, "参数 type 格式错误，应为 1 或 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    Envelope refused = save_rules(c.kind, c.item, {c.config});
    EXPECT_EQ(refused.code, 400);
    EXPECT_EQ(refused.msg, c.msg);
  }
  // A goods item of another kind, or an unknown one, is not found.
  EXPECT_EQ(save_rules(1, service, nlohmann::json::array()).code, 404);
  // None of the refused saves stored a rule.
  EXPECT_EQ(post("/api/store/commission/configured", {{"type", 2}}).data, nlohmann::json::array());
}

// Calls the ledger functions directly. The sale is posted without staff, so only `book_line`
// writes commission rows.
TEST_F(CommissionRoutesTest, TheLedgerBooksCreditsPerLineAndAReversalTakesThemBackOnce) {
  ASSERT_EQ(save_rules(2, service, {{{"job_id", job}, {"type", 2}, {"rate", 10}}}).code, 0);
  Envelope sold =
      post("/api/store/deal/normal", {{"submit", true},
                                      {"member", {{"name", "散客"}, {"mobile", "-"}}},
                                      {"products", {{{"id", service}, {"price", 200}, {"number", 1}}}}});
  ASSERT_EQ(sold.code, 0) << sold.msg;
  std::int64_t order_id = sold.data["order_id"];
  std::int64_t line_id =
      db.integer("SELECT id FROM order_products WHERE order_id = ?", {std::to_string(order_id)});
  std::int64_t store_id = db.integer("SELECT store_id FROM orders WHERE id = ?", {std::to_string(order_id)});
  commission::Booking booking{store_id, std::nullopt, order_id, 1};
  // A fresh handle per call: the peek reopens the file for each.
  auto store = [&]() -> db::Database& { return db.database(); };

  auto credits = commission::read_staff_credits(
      nlohmann::json::parse(R"([{"id":)" + std::to_string(staff) + R"(,"is_appoint":0}])"));
  ASSERT_TRUE(credits);
  // Finds the rule for the staff member's position on this service: 10 % of 20000 = 2000.
  auto shares =
      commission::credit_line(store(), store_id, commission::kService, service, {20000, 1, 0}, *credits);
  ASSERT_TRUE(shares);
  ASSERT_TRUE(commission::book_line(store(), booking, line_id, *shares));
  // Returns each line's staff rows, keyed by line id.
  auto staffs = commission::staffs_by_line(store(), order_id);
  ASSERT_TRUE(staffs);
  EXPECT_EQ((*staffs)[line_id],
            nlohmann::json::parse(R"([{"staff_id":)" + std::to_string(staff) +
                                  R"(,"staff_name":"李娜","performance":"200.00","commission":"20.00",)"
                                  R"("appoint_commission":"0.00","is_manual":0,"is_appoint":0}])"));

  auto earned = [&] {
    return db.integer("SELECT COALESCE(SUM(commission), 0) FROM staff_commissions WHERE staff_id = ?",
                      {std::to_string(staff)});
  };
  EXPECT_EQ(earned(), 2000);
  ASSERT_TRUE(commission::reverse_order(store(), booking));
  // The second reversal succeeds but adds nothing. The count of 2 is one booked row plus one
  // reversal row.
  ASSERT_TRUE(commission::reverse_order(store(), booking));
  EXPECT_EQ(earned(), 0);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM staff_commissions"), 2);
  // Someone who is no employee of the store is not credited.
  auto stranger = commission::read_staff_credits(nlohmann::json::parse(R"([{"id":999999}])"));
  ASSERT_TRUE(stranger);
  auto refused =
      commission::credit_line(store(), store_id, commission::kService, service, {20000, 1, 0}, *stranger);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().msg, "员工不存在");
}

TEST_F(CommissionRoutesTest, ACounterSaleBooksItsStaffAndARefundTakesItBackOnce) {
  ASSERT_EQ(save_rules(2, service, {{{"job_id", job}, {"type", 2}, {"rate", 10}}}).code, 0);
  std::int64_t typist =
      post("/api/store/staff/form", {{"name", "王芳"}, {"mobile", "13911113333"}, {"job_id", other_job}})
          .data.value("id", 0);
  ASSERT_GT(typist, 0);
  // Every sale uses the same booking key. Only the typed manual commission of the second staff
  // member varies.
  auto sale = [&](const std::string& typed) {
    nlohmann::json staffs = {{{"id", staff}, {"is_appoint", 0}, {"is_manual", 0}, {"commission", 0}},
                             {{"id", typist}, {"is_appoint", 0}, {"is_manual", 1}, {"commission", typed}}};
    return nlohmann::json{
        {"submit", true},
        {"booking_key", "counter-sale-0000000001"},
        {"member", {{"name", "散客"}, {"mobile", "-"}}},
        {"products", {{{"id", service}, {"price", 200}, {"number", 2}, {"staffs", staffs}}}}};
  };
  // ¥400 over two staff gives each a performance of 200.00. The typist's position has no rule, so
  // the typed amount stands.
  Envelope sold = post("/api/store/deal/normal", sale("15.5"));
  ASSERT_EQ(sold.code, 0) << sold.msg;
  std::int64_t order_id = sold.data["order_id"];
  // ¥400 over two: the rule's 10 % of ¥200 for one, the typed ¥15.50 for the other.
  nlohmann::json shown = post("/api/store/order/detail", {{"id", order_id}}).data["products"][0]["staffs"];
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[0]["staff_id"], staff);
  EXPECT_EQ(shown[0]["staff_name"], "李娜");
  EXPECT_EQ(shown[0]["performance"], "200.00");
  EXPECT_EQ(shown[0]["commission"], "20.00");
  EXPECT_EQ(shown[1]["staff_id"], typist);
  EXPECT_EQ(shown[1]["performance"], "200.00");
  EXPECT_EQ(shown[1]["commission"], "15.50");
  EXPECT_EQ(shown[1]["is_manual"], 1);
  // The sale's own answer shows the same staff rows as the order detail.
  EXPECT_EQ(sold.data["order"]["products"][0]["staffs"], shown);

  // A retry books nothing new; the same key with other credits is another sale.
  EXPECT_EQ(post("/api/store/deal/normal", sale("15.5")).data["order_id"], order_id);
  EXPECT_NE(post("/api/store/deal/normal", sale("16")).code, 0);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM staff_commissions"), 2);

  auto earned = [&](std::int64_t who) {
    return db.integer("SELECT COALESCE(SUM(commission), 0) FROM staff_commissions WHERE staff_id = ?",
                      {std::to_string(who)});
  };
  // 2000 + 1550 fen.
  EXPECT_EQ(earned(staff) + earned(typist), 3550);
  Envelope refunded = post("/api/store/order/refund", {{"id", order_id}});
  ASSERT_EQ(refunded.code, 0) << refunded.msg;
  // A second refund of the same order is refused.
  EXPECT_NE(post("/api/store/order/refund", {{"id", order_id}}).code, 0);
  EXPECT_EQ(earned(staff), 0);
  EXPECT_EQ(earned(typist), 0);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM staff_commissions WHERE kind = 'refund'"), 2);

  // Someone who is no employee of the store refuses the sale.
  nlohmann::json stranger = sale("1");
  // Dropped so this body is not matched against the earlier sale's key.
  stranger.erase("booking_key");
  stranger["products"][0]["staffs"] = {{{"id", 999999}}};
  std::int64_t orders = db.integer("SELECT COUNT(*) FROM orders");
  Envelope refused = post("/api/store/deal/normal", stranger);
  EXPECT_EQ(refused.msg, "员工不存在");
  // The refused sale left no order behind.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM orders"), orders);
}

}  // namespace
}  // namespace tolvane::testing
