// Password guessing: failures are counted per mobile and per address in the
// database, registered or not, and a right password does not get through
// once the mobile is locked.
#include <gtest/gtest.h>

#include "support/server_process.h"

namespace tolvane::testing {
namespace {

class LoginThrottleTest : public ::testing::Test {
 protected:
  Envelope login(const std::string& mobile, const std::string& password) const {
    return server.post("/api/store/auth/login", {{"mobile", mobile}, {"password", password}});
  }

  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
  DbPeek db{dir.path() / "store.db"};
};

TEST_F(LoginThrottleTest, FiveWrongPasswordsLockTheMobileRegisteredOrNot) {
  for (const std::string mobile : {kOwnerMobile, "13988887777"}) {
    SCOPED_TRACE(mobile);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(login(mobile, "wrong-" + std::to_string(i)).msg, "手机号或密码错误");
    Envelope locked = login(mobile, kDemoPassword);
    EXPECT_EQ(locked.code, 429);
    EXPECT_EQ(locked.msg, "密码错误次数过多，请15分钟后再试");
  }
  // Another account from the same address still signs in.
  EXPECT_FALSE(sign_in(server, kCashierMobile, kDemoPassword).empty());
  // Once the failures leave the window the right password works again.
  db.exec("UPDATE login_failures SET failed_at = failed_at - 16 * 60 * 1000");
  EXPECT_EQ(login(kOwnerMobile, kDemoPassword).code, 0);
}

TEST_F(LoginThrottleTest, ARightPasswordClearsTheMobilesCount) {
  for (int i = 0; i < 4; ++i) login(kOwnerMobile, "wrong");
  ASSERT_EQ(login(kOwnerMobile, kDemoPassword).code, 0);
  for (int i = 0; i < 4; ++i) login(kOwnerMobile, "wrong");
  EXPECT_EQ(login(kOwnerMobile, kDemoPassword).code, 0);
}

TEST_F(LoginThrottleTest, ThirtyFailuresFromOneAddressLockTheAddress) {
  for (int i = 0; i < 30; ++i) login("1390000" + std::to_string(1000 + i), "wrong");
  Envelope locked = login(kCashierMobile, kDemoPassword);
  EXPECT_EQ(locked.code, 429);
  EXPECT_EQ(locked.msg, "登录失败次数过多，请15分钟后再试");
}

}  // namespace
}  // namespace tolvane::testing
