/*
 * Issues and checks SMS verification codes for each mobile number. send_verify_code applies a
 * one-minute gap and a daily cap, records the code inside a transaction and only then hands the
 * text to the gateway. consume_verify_code accepts only the newest unused, unexpired code for the
 * number. Wrong guesses are counted on that code, and it is retired after five.
 */
#include "modules/sms/verify_codes.h"

#include <sodium.h>

#include <fmt/format.h>

#include "core/clock.h"

namespace tolvane::sms {

namespace {
// A lifetime of 600000 ms, matching the "10分钟" in the message text.
constexpr std::int64_t kLifetimeMs = std::int64_t{10} * 60 * 1000;
constexpr std::int64_t kMinuteMs = std::int64_t{60} * 1000;
constexpr std::int64_t kDailyLimit = 10;
constexpr std::int64_t kMaxAttempts = 5;
}  // namespace

std::expected<void, http::ApiError> send_verify_code(db::Database& db, SmsGateway& gateway,
                                                     const std::string& mobile) {
  // randombytes_uniform gives a uniform value from 0 to 999999, padded to six digits; for example,
  // 4821 becomes "004821".
  std::string code = fmt::format("{:06d}", randombytes_uniform(1000000));
  // A limit hit is kept here while the lambda still returns success. This keeps refusals apart
  // from database failures, and nothing has been inserted by then.
  std::optional<http::ApiError> refused;
  // The limits are checked and the code recorded under one write lock, so
  // two requests at the same moment cannot both slip under them.
  auto recorded = db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    std::int64_t now = core::now_ms();
    auto counts = tx.query_one(
        "SELECT COALESCE(MAX(created_at), 0) AS last_at, "
        "COALESCE(SUM(CASE WHEN created_at >= ? THEN 1 ELSE 0 END), 0) AS today "
        "FROM verify_codes WHERE mobile = ?",
        {core::start_of_day_ms(now), mobile});
    if (!counts) return std::unexpected(counts.error());
    // With no earlier codes, last_at is 0, so the first request always passes this check.
    if ((*counts)->integer("last_at") > now - kMinuteMs) {
      refused = http::ApiError{http::kTooManyRequests, "验证码发送过于频繁，请一分钟后再试"};
      return {};
    }
    // Counts this number's codes created since core::start_of_day_ms(now); the 11th request of
    // that day is refused.
    if ((*counts)->integer("today") >= kDailyLimit) {
      refused = http::ApiError{http::kTooManyRequests, "该手机号今日获取验证码次数已达上限"};
      return {};
    }
    auto inserted =
        tx.query("INSERT INTO verify_codes (mobile, code, created_at, expires_at) VALUES (?, ?, ?, ?)",
                 {mobile, code, now, now + kLifetimeMs});
    if (!inserted) return std::unexpected(inserted.error());
    return {};
  });
  if (!recorded) return http::internal_error(recorded.error());
  if (refused) return std::unexpected(*refused);
  // The message goes out after the transaction. If the gateway fails, the recorded code still
  // counts toward both limits.
  auto sent =
      gateway.send(mobile, fmt::format("【Tolvane】您的验证码是{}，10分钟内有效，请勿泄露给他人。", code));
  if (!sent) return http::internal_error(sent.error());
  return {};
}

std::expected<void, http::ApiError> consume_verify_code(db::Database& db, const std::string& mobile,
                                                        const std::string& code) {
  if (code.empty()) return http::bad_request("请输入短信验证码");
  std::int64_t now = core::now_ms();
  // Only the newest live code is tried, so sending a new code makes an older unexpired one
  // unusable.
  auto row = db.query_one(
      "SELECT id, code, attempts FROM verify_codes WHERE mobile = ? AND used_at IS NULL AND expires_at > ? "
      "ORDER BY created_at DESC, id DESC LIMIT 1",
      {mobile, now});
  if (!row) return http::internal_error(row.error());
  if (!*row) return http::bad_request("短信验证码已失效，请重新获取");
  std::int64_t id = (*row)->integer("id");
  // Each wrong guess adds one to attempts. On the fifth, used_at is set, so a code with 4 attempts
  // is retired by the next mistake.
  if ((*row)->text("code") != code) {
    std::int64_t attempts = (*row)->integer("attempts") + 1;
    auto counted = db.query("UPDATE verify_codes SET attempts = ?, used_at = ? WHERE id = ?",
                            {attempts, attempts >= kMaxAttempts ? db::Value{now} : db::Value{}, id});
    if (!counted) return http::internal_error(counted.error());
    return http::bad_request("短信验证码错误");
  }
  // The `used_at IS NULL` condition lets only one of two concurrent requests with the right code
  // succeed.
  auto used = db.query("UPDATE verify_codes SET used_at = ? WHERE id = ? AND used_at IS NULL RETURNING id",
                       {now, id});
  if (!used) return http::internal_error(used.error());
  // Another request took the same code a moment earlier.
  if (used->empty()) return http::bad_request("短信验证码已失效，请重新获取");
  return {};
}

}  // namespace tolvane::sms
