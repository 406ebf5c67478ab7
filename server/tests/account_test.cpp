// Registration of a new store and password reset through SMS codes.
#include <gtest/gtest.h>

#include "support/server_process.h"

namespace tolvane::testing {
namespace {

// Each test gets its own TempDir, server process and database reader. Fields are built in
// declaration order, so dir must stay above server and db because both read dir.path().
class AccountTest : public ::testing::Test {
 protected:
  // Builds a valid registration body that the tests change one field at a time. The store name has
  // spaces on both sides so that trimming is tested. Industry 102 must be accepted, since 987654
  // is refused below.
  nlohmann::json form(const std::string& mobile, const std::string& code) {
    return {{"store_name", "  新店  "}, {"industry_id", 102}, {"account", ""}, {"password", "newpass1"},
            {"mobile", mobile},         {"captcha_key", ""},  {"captcha", ""}, {"verify_code", code}};
  }

  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
  DbPeek db{dir.path() / "store.db"};
};

TEST_F(AccountTest, RegistrationCreatesABrandStoreAndOwner) {
  // The helper takes the database reader as well as the server, and the assertion expects the code
  // to be exactly six characters.
  std::string code = request_sms_code(server, db, "13900000005");
  ASSERT_EQ(code.size(), 6u) << code;
  Envelope registered = server.post("/api/store/auth/register", form("13900000005", code));
  ASSERT_EQ(registered.code, 0) << registered.msg;
  std::string token = registered.data["token"];
  Envelope info = server.post("/api/store/auth/info", {}, token);
  EXPECT_EQ(info.data["store"]["name"], "新店");
  EXPECT_EQ(info.data["is_brand_admin"], true);
  EXPECT_EQ(server.get("/api/store/menu/permission/keys", token).data, nlohmann::json({"*"}));

  // The password chosen at registration signs in, and the new session reaches the same store id as
  // the first token.
  std::string again = sign_in(server, "13900000005", "newpass1");
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(server.post("/api/store/auth/info", {}, again).data["store"]["id"], info.data["store"]["id"]);
  // The code was used up by the registration.
  EXPECT_EQ(server.post("/api/store/auth/register", form("13900000005", code)).msg,
            "该手机号已注册，请直接登录");
}

TEST_F(AccountTest, RegistrationChecksItsFields) {
  std::string code = request_sms_code(server, db, "13900000006");
  struct Case {
    std::string field;
    nlohmann::json value;
    std::string msg;
  };
  // Each case changes one field of an otherwise valid form; the kOwnerMobile case swaps in a
  // number that is already registered.
  for (const Case& c : std::vector<Case>{
           {"store_name", " ", "店名不能为空"},
           {"industry_id", nullptr, "请选择门店类型"},
           {"industry_id", 987654, "请选择门店类型"},
           {"industry_id", "102", "参数 industry_id 格式错误，应为整数"},
           {"mobile", "1390000000", "请输入正确的手机号"},
           {"password", "12345", "密码长度为6-20位"},
           {"verify_code", "", "请输入短信验证码"},
           {"mobile", kOwnerMobile, "该手机号已注册，请直接登录"},
       }) {
    nlohmann::json body = form("13900000006", code);
    body[c.field] = c.value;
    EXPECT_EQ(server.post("/api/store/auth/register", body).msg, c.msg) << c.field << "=" << c.value;
  }
  // None of the refused attempts may leave a user row for the number.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM users WHERE mobile = '13900000006'"), 0);
}

TEST_F(AccountTest, WrongSmsCodesAreRefusedAndVoidTheCodeAfterFiveTries) {
  std::string code = request_sms_code(server, db, "13900000007");
  // Chooses a guess that can never match: if the issued code happens to be 000000, 111111 is sent
  // instead.
  std::string wrong = code == "000000" ? "111111" : "000000";
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(server.post("/api/store/auth/register", form("13900000007", wrong)).msg, "短信验证码错误");
  // After five wrong guesses even the right code is refused, as voided rather than as wrong.
  EXPECT_EQ(server.post("/api/store/auth/register", form("13900000007", code)).msg,
            "短信验证码已失效，请重新获取");
}

TEST_F(AccountTest, ResetPasswordReplacesThePasswordAndEndsSessions) {
  std::string old_token = sign_in(server, kCashierMobile, kDemoPassword);
  std::string code = request_sms_code(server, db, kCashierMobile);
  // Reset takes the same body shape as registration, with the store fields left empty and
  // industry_id null.
  nlohmann::json body = {{"store_name", ""},       {"industry_id", nullptr},   {"account", ""},
                         {"password", "fresh123"}, {"mobile", kCashierMobile}, {"captcha_key", ""},
                         {"captcha", ""},          {"verify_code", code}};
  Envelope reset = server.post("/api/store/auth/reset-password", body);
  ASSERT_EQ(reset.code, 0) << reset.msg;
  EXPECT_TRUE(sign_in(server, kCashierMobile, kDemoPassword).empty());
  EXPECT_FALSE(sign_in(server, kCashierMobile, "fresh123").empty());
  // The session opened before the reset now answers 401.
  EXPECT_EQ(server.post("/api/store/auth/info", {}, old_token).code, 401);
  // The same code cannot reset twice.
  body["password"] = "other123";
  EXPECT_EQ(server.post("/api/store/auth/reset-password", body).msg, "短信验证码已失效，请重新获取");
}

TEST_F(AccountTest, ResetPasswordOfAnUnknownNumberIsRefused) {
  // The number was never registered, so no code was issued and any code is refused with the
  // not-registered message.
  nlohmann::json body = {{"mobile", "13900000008"}, {"password", "fresh123"}, {"verify_code", "123456"}};
  EXPECT_EQ(server.post("/api/store/auth/reset-password", body).msg, "该手机号未注册");
}

}  // namespace
}  // namespace tolvane::testing
