/*
 * Issues and checks picture captchas kept in the captchas table. issue_captcha picks a random
 * four-character answer and a key, sweeps long-expired rows, and applies a limit on open captchas
 * per client and overall. It then stores the row and draws the picture. consume_captcha marks the
 * row used first and only then compares the guess.
 */
#include "modules/captcha/captchas.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>

#include "auth/token.h"
#include "core/clock.h"
#include "modules/captcha/bitmap_font.h"
#include "modules/captcha/captcha_image.h"

namespace tolvane::captcha {

namespace {
constexpr std::int64_t kLifetimeMs = std::int64_t{5} * 60 * 1000;
constexpr int kLength = 4;
// The unused, unexpired captchas one client may hold at once; kOpenInAll caps the same count
// across all clients.
constexpr std::int64_t kOpenPerClient = 20;
constexpr std::int64_t kOpenInAll = 100'000;
constexpr const char* kTooMany = "请求过于频繁，请稍后再试";

// Counts the captchas neither used nor expired at now, across the whole table or, when a client is
// given, for that client only.
std::expected<std::int64_t, std::string> open_captchas(db::Database& db, std::int64_t now,
                                                       const std::string* client) {
  std::string sql = "SELECT COUNT(*) AS n FROM captchas WHERE used_at IS NULL AND expires_at > ?";
  db::Params params{now};
  if (client) {
    sql += " AND client = ?";
    params.emplace_back(*client);
  }
  auto row = db.query_one(sql, params);
  if (!row) return std::unexpected(row.error());
  // COUNT yields one row; the zero covers a query that yields none.
  return *row ? (*row)->integer("n") : 0;
}
}  // namespace

std::expected<IssuedCaptcha, http::ApiError> issue_captcha(db::Database& db, const std::string& client) {
  IssuedCaptcha captcha;
  for (int i = 0; i < kLength; ++i)
    captcha.answer.push_back(kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))]);
  // The key is the first 32 characters of a new auth token.
  captcha.key = auth::new_token().substr(0, 32);
  std::int64_t now = core::now_ms();
  // Old rows are swept on the way so the table stays as small as the traffic
  // of the last few minutes.
  if (auto swept = db.query("DELETE FROM captchas WHERE expires_at < ?", {now - kLifetimeMs}); !swept)
    return http::internal_error(swept.error());
  // The client's limit is checked before the overall one. Reaching either refuses with
  // too-many-requests, and nothing is stored.
  for (auto [scope, limit] : {std::pair{&client, kOpenPerClient},
                              std::pair{static_cast<const std::string*>(nullptr), kOpenInAll}}) {
    auto open = open_captchas(db, now, scope);
    if (!open) return http::internal_error(open.error());
    if (*open >= limit) return http::fail(http::kTooManyRequests, kTooMany);
  }
  auto inserted = db.query(
      "INSERT INTO captchas (captcha_key, answer, created_at, expires_at, client) VALUES (?, ?, ?, ?, ?)",
      {captcha.key, captcha.answer, now, now + kLifetimeMs, client});
  if (!inserted) return http::internal_error(inserted.error());
  // The picture is drawn only after the row is stored, so a failed insert spends no drawing.
  captcha.png = draw_captcha_png(captcha.answer);
  return captcha;
}

std::expected<void, http::ApiError> consume_captcha(db::Database& db, const std::string& key,
                                                    const std::string& answer) {
  if (key.empty()) return http::bad_request("图形验证码已失效，请刷新后重试");
  if (answer.empty()) return http::bad_request("请输入图形验证码");
  std::int64_t now = core::now_ms();
  // The row is marked used before the comparison, so a wrong guess also spends the captcha. An
  // unknown, used or expired key updates no row.
  auto row = db.query(
      "UPDATE captchas SET used_at = ? WHERE captcha_key = ? AND used_at IS NULL AND expires_at > ? "
      "RETURNING answer",
      {now, key, now});
  if (!row) return http::internal_error(row.error());
  if (row->empty()) return http::bad_request("图形验证码已失效，请刷新后重试");
  std::string expected = row->front().text("answer");
  std::string given = answer;
  // Only the guess is uppercased; stored answers come from kAlphabet, which has no lowercase
  // letters, so "ab3c" matches "AB3C".
  std::transform(given.begin(), given.end(), given.begin(), [](unsigned char c) { return std::toupper(c); });
  if (given != expected) return http::bad_request("图形验证码错误");
  return {};
}

}  // namespace tolvane::captcha
