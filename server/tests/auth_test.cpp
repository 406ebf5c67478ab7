// Sign-in, the user record, sign-out and token lifetime.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/server_process.h"

namespace tolvane::testing {
namespace {

// A fresh folder and server for each test keep one test's sessions away from the others. dir is
// declared first because server reads its path.
class AuthTest : public ::testing::Test {
 protected:
  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
};

TEST_F(AuthTest, SignInAcceptsOnlyTheRightPassword) {
  struct Case {
    std::string mobile, password;
    int code;
    std::string msg;
  };
  // The owner signs in with and without surrounding spaces on the mobile. A wrong password and an
  // unknown number share one message, while an empty password has its own.
  for (const Case& c : std::vector<Case>{
           {kOwnerMobile, kDemoPassword, 0, "ok"},
           {" 13800000000 ", kDemoPassword, 0, "ok"},
           {kOwnerMobile, "tolvane124", 400, "手机号或密码错误"},
           {"13900000000", kDemoPassword, 400, "手机号或密码错误"},
           {kOwnerMobile, "", 400, "请输入手机号和密码"},
       }) {
    SCOPED_TRACE(c.mobile + " / " + c.password);
    Envelope reply = server.post("/api/store/auth/login", {{"mobile", c.mobile}, {"password", c.password}});
    // Every outcome answers HTTP 200; success or failure lives in the envelope's code.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.code, c.code);
    EXPECT_EQ(reply.msg, c.msg);
    if (c.code == 0) {
      // value() with a default of "" turns a missing token into length 0, so the check fails
      // instead of throwing.
      EXPECT_GE(reply.data.value("token", "").size(), 32u);
    }
  }
}

TEST_F(AuthTest, TokensAreStoredOnlyAsHashes) {
  std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
  DbPeek db(dir.path() / "store.db");
  // The raw token matches no stored token_hash, while the single sign-in made exactly one session
  // row.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sessions WHERE token_hash = ?", {token}), 0);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sessions"), 1);
}

TEST_F(AuthTest, InfoDescribesTheSignedInUserAndStore) {
  std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
  Envelope info = server.post("/api/store/auth/info", {}, token);
  ASSERT_EQ(info.code, 0) << info.msg;
  EXPECT_EQ(info.data["mobile"], kOwnerMobile);
  EXPECT_EQ(info.data["name"], "演示店长");
  EXPECT_EQ(info.data["is_brand_admin"], true);
  EXPECT_EQ(info.data["role"], "owner");
  EXPECT_EQ(info.data["store"]["name"], "Tolvane 旗舰店");
  // Only the presence of these fields is checked, not their values.
  for (const char* field : {"id", "avatar", "job", "created_at", "mobile_verified_at", "is_admin"})
    EXPECT_TRUE(info.data.contains(field)) << field;
}

TEST_F(AuthTest, RequestsWithoutAValidTokenAnswer401) {
  std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
  // An empty string, a made-up string and a real token with one extra character each answer 401
  // inside HTTP 200.
  for (const std::string& bad : {std::string(), std::string("nonsense"), token + "0"}) {
    Envelope info = server.post("/api/store/auth/info", {}, bad);
    EXPECT_EQ(info.status, 200);
    EXPECT_EQ(info.code, 401) << bad;
    EXPECT_FALSE(info.msg.empty());
  }
}

TEST_F(AuthTest, LogoutRevokesOnlyThatToken) {
  std::string first = sign_in(server, kOwnerMobile, kDemoPassword);
  std::string second = sign_in(server, kOwnerMobile, kDemoPassword);
  ASSERT_EQ(server.post("/api/store/auth/logout", {}, first).code, 0);
  EXPECT_EQ(server.post("/api/store/auth/info", {}, first).code, 401);
  // A second logout with the revoked token is itself refused, while the other session keeps
  // working.
  EXPECT_EQ(server.post("/api/store/auth/logout", {}, first).code, 401);
  EXPECT_EQ(server.post("/api/store/auth/info", {}, second).code, 0);
}

TEST_F(AuthTest, CashierHoldsFewerKeysAndSeesASmallerMenu) {
  std::string owner = sign_in(server, kOwnerMobile, kDemoPassword);
  std::string cashier = sign_in(server, kCashierMobile, kDemoPassword);
  EXPECT_EQ(server.get("/api/store/menu/permission/keys", owner).data, nlohmann::json({"*"}));
  nlohmann::json keys = server.get("/api/store/menu/permission/keys", cashier).data;
  // The cashier holds trade:quick but not the wildcard the owner has.
  EXPECT_NE(std::find(keys.begin(), keys.end(), "trade:quick"), keys.end());
  EXPECT_EQ(std::find(keys.begin(), keys.end(), "*"), keys.end());

  // Gathers top-level names and one level of children; deeper levels are not visited.
  auto names = [](const nlohmann::json& menu) {
    std::set<std::string> all;
    for (const auto& item : menu) {
      all.insert(item["name"].get<std::string>());
      for (const auto& child : item["children"]) all.insert(child["name"].get<std::string>());
    }
    return all;
  };
  nlohmann::json owner_menu = server.get("/api/store/menu/list", owner).data;
  nlohmann::json cashier_menu = server.get("/api/store/menu/list", cashier).data;
  std::set<std::string> owner_names = names(owner_menu), cashier_names = names(cashier_menu);
  for (const char* page :
       {"Dashboard", "QuickOrder", "Member", "Setting", "StockInbound", "Coupon", "ProfitStats"})
    EXPECT_TRUE(owner_names.contains(page)) << page;
  for (const char* page : {"Dashboard", "QuickOrder", "Member"})
    EXPECT_TRUE(cashier_names.contains(page)) << page;
  // Besides the leaf pages, the cashier's menu also lacks the two layout parents that group
  // settings and marketing.
  for (const char* page :
       {"Setting", "StockInbound", "Coupon", "ProfitStats", "SettingLayout", "MarketingLayout"})
    EXPECT_FALSE(cashier_names.contains(page)) << page;

  // Each top-level owner item needs a title, an icon name starting with icon-, and an order field.
  for (const auto& item : owner_menu) {
    EXPECT_FALSE(item["title"].get<std::string>().empty());
    EXPECT_TRUE(item["meta"]["icon"].get<std::string>().starts_with("icon-"));
    EXPECT_TRUE(item["meta"].contains("order"));
  }
}

class TokenExpiryTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Shortens the token lifetime to two seconds so expiry shows within the test.
  ServerProcess server{{.db = dir.path() / "store.db", .env = {{"TOLVANE_TOKEN_TTL_SECONDS", "2"}}}};
};

TEST_F(TokenExpiryTest, TokenStopsWorkingAfterItsLifetime) {
  std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
  auto signed_at = std::chrono::steady_clock::now();
  Envelope info = server.post("/api/store/auth/info", {}, token);
  // Only meaningful when the check ran well inside the lifetime.
  if (std::chrono::steady_clock::now() - signed_at < std::chrono::seconds(1)) {
    EXPECT_EQ(info.code, 0) << info.msg;
  }
  Envelope later;
  // Polls up to 100 times at 100 ms, about ten seconds, stopping at the first non-zero code; a
  // token still valid after that fails the checks below.
  for (int i = 0; i < 100; ++i) {
    later = server.post("/api/store/auth/info", {}, token);
    if (later.code != 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(later.code, 401);
  EXPECT_EQ(later.msg, "登录已过期，请重新登录");
}

}  // namespace
}  // namespace tolvane::testing
