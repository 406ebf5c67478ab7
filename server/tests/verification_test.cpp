// Picture captchas and SMS codes: single use, case-insensitive, rate limited.
#include <gtest/gtest.h>

#include <ctime>

#include <algorithm>

#include "support/server_process.h"

namespace tolvane::testing {
namespace {

class VerificationTest : public ::testing::Test {
 protected:
  // Sends no scene parameter, so these requests take the server's default scene.
  Envelope ask_code(const std::string& mobile, const std::string& key, const std::string& answer) {
    return server.get("/api/verify/code?mobile=" + mobile + "&captcha_key=" + key + "&captcha=" + answer);
  }
  // Reads the SMS queue straight from the database, counting every message queued for that number.
  std::int64_t outbox(const std::string& mobile) {
    return db.integer("SELECT COUNT(*) FROM sms_outbox WHERE mobile = ?", {mobile});
  }

  TempDir dir;
  // Without demo data, no number has an account unless a test registers one.
  ServerProcess server{{.db = dir.path() / "store.db", .demo = false}};
  // DbPeek opens the server's own database file, so tests can read and edit its state between
  // requests.
  DbPeek db{dir.path() / "store.db"};
};

// The key must map to a stored answer of four characters, and each request must issue a new key.
TEST_F(VerificationTest, CaptchaIsAPngPictureWithAKey) {
  Envelope captcha = server.get("/api/captcha/get");
  ASSERT_EQ(captcha.code, 0);
  EXPECT_TRUE(captcha.data["img"].get<std::string>().starts_with("data:image/png;base64,iVBORw0KGgo"));
  std::string key = captcha.data["key"];
  EXPECT_EQ(db.text("SELECT answer FROM captchas WHERE captcha_key = ?", {key}).value_or("").size(), 4u);
  EXPECT_NE(server.get("/api/captcha/get").data["key"], key);
}

// A lower-cased answer is accepted; reusing the same key for another number is then refused and
// nothing is sent.
TEST_F(VerificationTest, CaptchaIsCaseInsensitiveAndSingleUse) {
  auto [key, answer] = solved_captcha(server, db);
  std::string lower = answer;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  Envelope first = ask_code("13900000001", key, lower);
  EXPECT_EQ(first.code, 0) << first.msg;
  EXPECT_EQ(outbox("13900000001"), 1);
  Envelope again = ask_code("13900000003", key, answer);
  EXPECT_EQ(again.code, 400);
  EXPECT_EQ(again.msg, "图形验证码已失效，请刷新后重试");
  EXPECT_EQ(outbox("13900000003"), 0);
}

TEST_F(VerificationTest, WrongCaptchaSendsNothingAndUsesThePictureUp) {
  auto [key, answer] = solved_captcha(server, db);
  // Picks a guess that is always different from the answer: AAAA, or BBBB when the answer is AAAA.
  std::string wrong = answer == "AAAA" ? "BBBB" : "AAAA";
  Envelope refused = ask_code("13900000001", key, wrong);
  EXPECT_EQ(refused.msg, "图形验证码错误");
  // After one wrong answer, even the right answer is refused, so the captcha was spent.
  EXPECT_EQ(ask_code("13900000001", key, answer).msg, "图形验证码已失效，请刷新后重试");
  EXPECT_EQ(ask_code("13900000001", "", "").code, 400);
  EXPECT_EQ(outbox("13900000001"), 0);
}

TEST_F(VerificationTest, ExpiredCaptchaIsRefused) {
  auto [key, answer] = solved_captcha(server, db);
  // An expiry of zero lies in the past, so the captcha counts as expired.
  db.exec("UPDATE captchas SET expires_at = 0 WHERE captcha_key = ?", {key});
  EXPECT_EQ(ask_code("13900000001", key, answer).msg, "图形验证码已失效，请刷新后重试");
}

TEST_F(VerificationTest, BadPhoneNumbersAreRefusedBeforeTheCaptcha) {
  // Empty, ten digits, leading 2, second digit 2, and a letter at the end.
  for (const char* mobile : {"", "1390000000", "23900000000", "12900000000", "1390000000a"}) {
    auto [key, answer] = solved_captcha(server, db);
    Envelope refused = ask_code(mobile, key, answer);
    EXPECT_EQ(refused.msg, "请输入正确的手机号") << mobile;
    // The captcha was not spent on a number that could never get a code.
    EXPECT_EQ(ask_code("13900000009", key, answer).code, 0) << mobile;
    // Clears the code just sent to 13900000009, so the one-a-minute rule does not refuse it on the
    // next pass.
    db.exec("DELETE FROM verify_codes");
  }
}

// A registered number is refused for the register scene but not without a scene, a new number gets
// a code, and an unknown scene is refused.
TEST_F(VerificationTest, RegistrationCodeOnlyForANumberWithoutAccount) {
  ASSERT_EQ(register_store(server, db, "13900000005", "一店", "secret-123").code, 0);
  struct Case {
    const char* mobile;
    const char* scene;
    const char* refusal;  // empty: the code is sent
  };
  for (const Case& c :
       {Case{"13900000005", "register", "该手机号已注册，请直接登录"}, Case{"13900000006", "register", ""},
        Case{"13900000005", "", ""}, Case{"13900000007", "login", "验证码用途无效"}}) {
    db.exec("DELETE FROM verify_codes");
    std::int64_t sent_before = outbox(c.mobile);
    auto [key, answer] = solved_captcha(server, db);
    // *c.scene is false for an empty string, so no scene parameter is added then.
    std::string scene = *c.scene ? std::string("&scene=") + c.scene : "";
    Envelope reply = server.get("/api/verify/code?mobile=" + std::string(c.mobile) + "&captcha_key=" + key +
                                "&captcha=" + answer + scene);
    if (*c.refusal)
      EXPECT_EQ(reply.msg, c.refusal) << c.mobile << c.scene;
    else
      EXPECT_EQ(reply.code, 0) << c.mobile << c.scene << reply.msg;
    EXPECT_EQ(outbox(c.mobile), sent_before + (*c.refusal ? 0 : 1)) << c.mobile << c.scene;
  }
}

// request_sms_code returns the six-digit code, or the refusal message prefixed with "!".
TEST_F(VerificationTest, OneCodeAMinutePerPhone) {
  EXPECT_EQ(request_sms_code(server, db, "13900000001").size(), 6u);
  EXPECT_EQ(request_sms_code(server, db, "13900000001"), "!验证码发送过于频繁，请一分钟后再试");
  EXPECT_EQ(request_sms_code(server, db, "13900000002").size(), 6u);
  EXPECT_EQ(outbox("13900000001"), 1);
}

// Rows are dated midnight plus i milliseconds, so they count for today but are more than a minute
// old; nine earlier codes still allow one more, ten do not.
TEST_F(VerificationTest, TenCodesADayPerPhone) {
  // Codes sent earlier today, each more than a minute ago.
  std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  day.tm_hour = day.tm_min = day.tm_sec = 0;
  // -1 lets mktime decide whether daylight saving time applies.
  day.tm_isdst = -1;
  std::int64_t now_ms = static_cast<std::int64_t>(now) * 1000;
  std::int64_t midnight_ms = static_cast<std::int64_t>(std::mktime(&day)) * 1000;
  // Too close to midnight, the planted rows would still be under a minute old and the one-a-minute
  // limit would answer instead.
  if (now_ms - midnight_ms < 2 * 60 * 1000)
    GTEST_SKIP() << "too close to midnight to date codes earlier today";
  for (int sent : {9, 10}) {
    // sent % 10 gives the last digit: 13900000019 for nine codes, 13900000010 for ten.
    std::string mobile = "1390000001" + std::to_string(sent % 10);
    for (int i = 0; i < sent; ++i)
      db.exec("INSERT INTO verify_codes (mobile, code, created_at, expires_at) VALUES (?, '000000', ?, ?)",
              {mobile, std::to_string(midnight_ms + i), std::to_string(midnight_ms + i)});
    std::string reply = request_sms_code(server, db, mobile);
    if (sent == 9)
      EXPECT_EQ(reply.size(), 6u) << reply;
    else
      EXPECT_EQ(reply, "!该手机号今日获取验证码次数已达上限");
  }
}

}  // namespace
}  // namespace tolvane::testing

namespace tolvane::testing {
namespace {

// An address may hold at most 20 unanswered captchas; the 21st is refused with 429 and stores
// nothing.
TEST_F(VerificationTest, UnansweredCaptchasAreBoundedPerAddress) {
  std::vector<std::string> keys;
  for (int i = 0; i < 20; ++i) {
    Envelope captcha = server.get("/api/captcha/get");
    ASSERT_EQ(captcha.code, 0) << i;
    keys.push_back(captcha.data["key"]);
  }
  Envelope refused = server.get("/api/captcha/get");
  EXPECT_EQ(refused.code, 429);
  EXPECT_EQ(refused.msg, "请求过于频繁，请稍后再试");
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM captchas"), 20);
  // Answering one (rightly or not) frees its place.
  ask_code("13900000001", keys.front(), "XXXX");
  EXPECT_EQ(server.get("/api/captcha/get").code, 0);
}

// The code must be in the outbox message, yet that message must never appear in the log, where the
// number is shown only masked.
TEST_F(VerificationTest, SmsCodesNeverReachTheLog) {
  std::string code = request_sms_code(server, db, "13900000001");
  ASSERT_FALSE(code.starts_with("!")) << code;
  std::string sent = db.text("SELECT content FROM sms_outbox WHERE mobile = '13900000001'").value_or("");
  ASSERT_NE(sent.find(code), std::string::npos);
  std::string log = server.log();
  EXPECT_NE(log.find("139****0001"), std::string::npos) << log;
  EXPECT_EQ(log.find(sent), std::string::npos) << log;
}

}  // namespace
}  // namespace tolvane::testing
