// The store's home against the real service: the dashboard's seven days,
// notifications and their read state, the store's information, the SMS
// balance bought through the payment provider.
#include <gtest/gtest.h>
#include <sodium.h>

#include <ctime>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "modules/sms_account/sms_balance.h"
#include "support/server_process.h"
#include "support/test_database.h"

namespace tolvane::testing {
namespace {

// Milliseconds in a day.
constexpr std::int64_t kDayMs = 86'400'000;
// Passed to the server and used by sign(), so the test's signatures match what the service checks.
constexpr const char* kPaySecret = "test-pay-secret";

// Midnight that starts today in UTC+8, and that day as text.
std::int64_t store_midnight_ms() {
  // Seconds since the epoch, scaled to milliseconds like the stored created_at values.
  std::int64_t now = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
  // Shifts into UTC+8, floors to a whole day, then shifts back. Example: 1 day + 20h UTC becomes 2
  // days + 4h, floors to 2 days, and ends at 1 day + 16h UTC, which is 00:00 in UTC+8.
  return (now + 8 * 3'600'000) / kDayMs * kDayMs - 8 * 3'600'000;
}
std::string store_date(std::int64_t ms) {
  // Adding 8 hours before gmtime_r makes the calendar fields those of UTC+8.
  std::time_t t = static_cast<std::time_t>(ms / 1000 + 8 * 3600);
  std::tm tm{};
  gmtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections.
  return fmt::format("{:04d}-{:02d}-{:02d}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Returns the HMAC-SHA256 of text under kPaySecret, as lowercase hex.
std::string sign(const std::string& text) {
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(kPaySecret),
                              std::strlen(kPaySecret));
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  crypto_auth_hmacsha256_final(&state, mac);
  // Two hex characters per byte of the 32-byte MAC, plus the terminating NUL that sodium_bin2hex
  // writes.
  char hex[sizeof mac * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
  return hex;
}

// One server and database serve every test in the suite, so state carries over between tests. The
// tests therefore check changes relative to what they read first, or rows they insert themselves.
class StoreHomeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TempDir();
    server = new ServerProcess(
        {.db = dir->path() / "store.db", .env = {{"TOLVANE_PAY_NOTIFY_SECRET", kPaySecret}}});
    owner = sign_in(*server, kOwnerMobile, kDemoPassword);
    cashier = sign_in(*server, kCashierMobile, kDemoPassword);
    db = new DbPeek(dir->path() / "store.db");
    store_id = db->integer("SELECT store_id FROM users WHERE mobile = ?", {kOwnerMobile});
  }
  static void TearDownTestSuite() {
    // Deletes in reverse order of creation, so the server stops before its directory goes away.
    delete db;
    delete server;
    delete dir;
  }

  // An order as the bookings leave it: the order row and, for stored value
  // spent, the balance ledger's movement at the same moment.
  struct Sold {
    std::int64_t at;
    int type;  // 1 a sale, 2 to 4 card sales
    // Amounts are in fen. add_order writes pay + balance + card as total_original_price and sets
    // refund from whether refund_at is present.
    int pay_fen;
    int balance_fen = 0;
    int card_fen = 0;
    std::optional<std::int64_t> refund_at = {};
  };
  // The balance log goes to the store's lowest-id member and points at MAX(id) of orders. That
  // relies on the order just inserted having the highest id.
  static void add_order(const Sold& o) {
    db->exec(fmt::format(
        "INSERT INTO orders (store_id, type, total_original_price, pay_amount, balance, card_deduct, refund, "
        "refund_at, created_at) VALUES ({}, {}, {}, {}, {}, {}, {}, {}, {})",
        store_id, o.type, o.pay_fen + o.balance_fen + o.card_fen, o.pay_fen, o.balance_fen, o.card_fen,
        o.refund_at ? 1 : 0, o.refund_at ? std::to_string(*o.refund_at) : "NULL", o.at));
    if (o.balance_fen > 0)
      db->exec(fmt::format(
          "INSERT INTO member_balance_logs (member_id, store_id, kind, amount, balance_after, order_id, "
          "created_at) SELECT MIN(id), {}, 'consume', {}, 0, (SELECT MAX(id) FROM orders), {} FROM members "
          "WHERE store_id = {}",
          store_id, -o.balance_fen, o.at, store_id));
  }

  static inline TempDir* dir = nullptr;
  static inline ServerProcess* server = nullptr;
  static inline DbPeek* db = nullptr;
  static inline std::string owner, cashier;
  static inline std::int64_t store_id = 0;
};

TEST_F(StoreHomeTest, DashboardSumsEachStoreDayWithRefundsOnTheirOwnDay) {
  const std::int64_t today = store_midnight_ms();
  // For today, money is 5000 + 3000 + 30000 + 20000 = 580.00, and card is 2000 stored value + 4500
  // redeemed = 65.00. Card sales are the type 2 and 3 orders, 300 + 200 = 500.00. Refunded is 30 +
  // 200 = 230.00, counted on its refund day.
  const std::vector<Sold> sold = {
      {today - 1000, 1, 10000},                                 // 23:59:59 yesterday
      {today, 1, 5000, 2000},                                   // 00:00:00 today, partly stored value
      {today + 3'600'000, 1, 3000, 0, 0, today + 7'200'000},    // refunded later today
      {today + 4'000'000, 1, 0, 0, 4500},                       // a card redeemed
      {today + 5'000'000, 2, 30000},                            // a card sold
      {today + 6'000'000, 3, 20000, 0, 0, today + kDayMs - 1},  // a top-up, refunded at 23:59:59.999
      {today - 2 * kDayMs + 1, 4, 8000, 0, 0, today - 1},       // extra uses, refunded yesterday
      {today - 8 * kDayMs, 2, 99900},                           // before the seven days
  };
  for (const Sold& o : sold) add_order(o);
  // Moves every member 30 days back, then the lowest-id one to a minute past today's midnight, so
  // today shows exactly one new member.
  db->exec(
      fmt::format("UPDATE members SET created_at = {} WHERE store_id = {}", today - 30 * kDayMs, store_id));
  db->exec(fmt::format(
      "UPDATE members SET created_at = {} WHERE id = (SELECT MIN(id) FROM members WHERE store_id = {})",
      today + 60'000, store_id));

  Envelope e = server->post("/api/store/dashboard/webIndex", nlohmann::json::object(), owner);
  ASSERT_EQ(e.code, 0) << e.msg;
  // Index 6 is today and index 0 is six days ago. The order from eight days back falls outside.
  ASSERT_EQ(e.data.size(), 7u);
  struct Expected {
    int index;
    std::int64_t day;
    const char *money, *card, *card_sales, *refunded;
    int orders, card_times, new_members;
  };
  // Refunds never come off what was received; they count on their own day.
  const std::vector<Expected> expected = {
      {6, today, "580.00", "65.00", "500.00", "230.00", 5, 1, 1},
      {5, today - kDayMs, "100.00", "0.00", "0.00", "80.00", 1, 0, 0},
      {4, today - 2 * kDayMs, "80.00", "0.00", "80.00", "0.00", 1, 0, 0},
      {0, today - 6 * kDayMs, "0.00", "0.00", "0.00", "0.00", 0, 0, 0},
  };
  for (const Expected& x : expected) {
    const nlohmann::json& day = e.data[static_cast<std::size_t>(x.index)];
    SCOPED_TRACE(day.dump());
    EXPECT_EQ(day["date"], store_date(x.day));
    EXPECT_EQ(day["use_money_amount"], x.money);
    EXPECT_EQ(day["use_card_amount"], x.card);
    EXPECT_EQ(day["card_sale_amount"], x.card_sales);
    EXPECT_EQ(day["refund_amount"], x.refunded);
    EXPECT_EQ(day["new_order"], x.orders);
    EXPECT_EQ(day["use_card_times"], x.card_times);
    EXPECT_EQ(day["new_member"], x.new_members);
  }
}

TEST_F(StoreHomeTest, NotificationsKeepTheirReadState) {
  for (int i = 1; i <= 3; ++i)
    db->exec(
        fmt::format("INSERT INTO notifications (store_id, title, content, type_name, created_at) VALUES "
                    "({}, '通知{}', '内容', '系统', {})",
                    store_id, i, 1700000000000 + i));
  // The unread count is read fresh on each call.
  auto unread = [] { return server->get("/api/store/notification/unread", owner).data["count"].get<int>(); };
  const int before = unread();
  // At least 3, since notifications from the demo data or earlier tests in the suite may already
  // exist.
  ASSERT_GE(before, 3);
  Envelope page = server->get("/api/store/notification/list?page=1&pageSize=2", owner);
  ASSERT_EQ(page.data["list"].size(), 2u);
  std::int64_t id = page.data["list"][0]["id"];
  ASSERT_EQ(server->post("/api/store/notification/read", {{"id", id}}, owner).code, 0);
  EXPECT_EQ(unread(), before - 1);
  ASSERT_EQ(server->post("/api/store/notification/read", {{"id", id}}, owner).code, 0);  // again: no change
  EXPECT_EQ(unread(), before - 1);
  Envelope only_unread = server->get("/api/store/notification/list?page=1&pageSize=50&only_unread=1", owner);
  EXPECT_EQ(only_unread.data["total"], before - 1);
  for (const auto& n : only_unread.data["list"]) EXPECT_NE(n["id"], id);
  Envelope all = server->get("/api/store/notification/list?page=1&pageSize=50", owner);
  // The first entry of the full list is expected to be the one just read, now flagged read.
  EXPECT_EQ(all.data["list"][0]["is_read"], true);
  EXPECT_EQ(server->post("/api/store/notification/read", {{"id", 999999}}, owner).code, 404);
  // all=1 marks every notification read, however many there are.
  ASSERT_EQ(server->post("/api/store/notification/read", {{"all", 1}}, owner).code, 0);
  EXPECT_EQ(unread(), 0);
}

TEST_F(StoreHomeTest, SendingBelowTheWarningLevelNotifiesOnce) {
  // The upsert sets the balance to one above the warning level, whether or not a settings row
  // exists.
  db->exec(fmt::format(
      "INSERT INTO sms_settings (store_id, balance) VALUES ({}, {}) ON CONFLICT (store_id) DO UPDATE "
      "SET balance = excluded.balance",
      store_id, sms_account::kLowBalance + 1));
  std::unique_ptr<db::Database> opened = open_test_database(dir->path() / "store.db");
  ASSERT_TRUE(opened);
  auto warnings = [] {
    return db->integer("SELECT COUNT(*) FROM notifications WHERE title = '短信余额不足'");
  };
  // Three spends, each in its own transaction: the balance goes from level + 1 to level - 2, yet
  // only one warning is written.
  for (int sent = 0; sent < 3; ++sent)
    ASSERT_TRUE(opened->transaction([&](db::Database& tx) -> std::expected<void, std::string> {
      auto spent = sms_account::spend_one(tx, store_id, 1);
      // Passing the error on makes the transaction report failure, which trips the ASSERT.
      if (!spent) return std::unexpected(spent.error());
      return {};
    }));
  EXPECT_EQ(db->integer("SELECT balance FROM sms_settings WHERE store_id = ?", {std::to_string(store_id)}),
            sms_account::kLowBalance - 2);
  EXPECT_EQ(warnings(), 1);
  EXPECT_EQ(db->integer("SELECT COUNT(*) FROM sms_balance_movements WHERE kind = 'send'"), 3);
}

TEST_F(StoreHomeTest, ABoughtPackageCountsOnceWhenItsSignedPaymentArrives) {
  Envelope packages = server->post("/api/store/sms-order/packages", {}, owner);
  ASSERT_EQ(packages.code, 0);
  const nlohmann::json& package = packages.data[0];
  std::int64_t balance = server->post("/api/store/setting/sms/detail", {}, owner).data["balance"];
  Envelope order = server->post("/api/store/sms-order/order",
                                {{"id", package["id"]}, {"is_app", 0}, {"payment_channel", "alipay"}}, owner);
  ASSERT_EQ(order.code, 0) << order.msg;
  std::string no = order.data["out_trade_no"];
  EXPECT_EQ(order.data["redirect_url"], fmt::format("http://127.0.0.1:{}/pay?no={}", server->port(), no));
  // The payment order holds the package price in fen, e.g. "9.90" gives 990.
  EXPECT_EQ(db->integer("SELECT amount FROM payment_orders WHERE out_trade_no = ?", {no}),
            std::llround(std::stod(package["price"].get<std::string>()) * 100));

  // A signature over different text is refused with 403 and credits nothing.
  EXPECT_EQ(server->post("/api/pay/notify", {{"out_trade_no", no}, {"sign", sign(no + "x")}}).code, 403);
  EXPECT_EQ(server->post("/api/store/setting/sms/detail", {}, owner).data["balance"], balance);
  // Both valid reports are accepted, but the balance grows by the package's count only once.
  for (int report = 0; report < 2; ++report)
    ASSERT_EQ(server->post("/api/pay/notify", {{"out_trade_no", no}, {"sign", sign(no)}}).code, 0);
  EXPECT_EQ(server->post("/api/store/setting/sms/detail", {}, owner).data["balance"],
            balance + package["number"].get<std::int64_t>());
  EXPECT_EQ(server->post("/api/store/sms-order/order", {{"id", package["id"]}}, cashier).code, 403);
}

TEST_F(StoreHomeTest, ConsumptionNoticeSwitchIsKept) {
  for (bool on : {true, false}) {
    ASSERT_EQ(server->post("/api/store/setting/sms/form", {{"consume_switch", on}}, owner).code, 0);
    EXPECT_EQ(server->post("/api/store/setting/sms/detail", {}, owner).data["consume_switch"], on);
  }
  // A string is refused with 400; only a boolean is taken for the switch.
  EXPECT_EQ(server->post("/api/store/setting/sms/form", {{"consume_switch", "yes"}}, owner).code, 400);
}

TEST_F(StoreHomeTest, StoreInformationIsCheckedSavedAndReadBack) {
  Envelope before = server->post("/api/store/detail", {}, owner);
  ASSERT_EQ(before.code, 0);
  nlohmann::json form = before.data;
  form["name"] = "新店名";
  form["contact_mobile"] = "13900001111";
  form["industry_id"] = 102;
  form["images"] = {"/uploads/a.png", "https://img.example/b.png"};
  form["introduction"] = "一家理发店";
  ASSERT_EQ(server->post("/api/store/form", form, owner).code, 0);
  Envelope after = server->post("/api/store/detail", {}, owner);
  EXPECT_EQ(after.data["name"], "新店名");
  EXPECT_EQ(after.data["industry"]["name"], "美发");
  EXPECT_EQ(after.data["images"].size(), 2u);
  EXPECT_EQ(after.data["is_main"], before.data["is_main"]);

  struct Case {
    const char* field;
    nlohmann::json value;
    const char* msg;
  };
  const Case cases[] = {
      {"name", "  ", "请输入店铺名称"},
      {"name", std::string(31 * 3, 'a').substr(0, 31), "店铺名称不能超过30个字"},
      {"contact_mobile", "139-0000", "联系电话只能是不超过11位的数字"},
      {"images", {"/1", "/2", "/3", "/4", "/5", "/6"}, "门店图片最多5张"},
      {"avatar", "javascript:alert(1)", "图片地址无效"},
      {"industry_id", 9999, "行业不存在"},
  };
  for (const Case& c : cases) {
    // Each case starts from the valid form and changes one field, so only that field's check can
    // refuse it.
    nlohmann::json bad = form;
    bad[c.field] = c.value;
    EXPECT_EQ(server->post("/api/store/form", bad, owner).msg, c.msg) << c.field;
  }
  EXPECT_EQ(server->post("/api/store/form", form, cashier).code, 403);
  // The name is still the one from the valid save, so none of the refused forms changed the store.
  EXPECT_EQ(server->post("/api/store/detail", {}, owner).data["name"], "新店名");
}

}  // namespace
}  // namespace tolvane::testing
