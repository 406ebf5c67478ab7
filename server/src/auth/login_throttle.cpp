/*
 * Stores failed sign-ins as rows in login_failures, one row per scope ("account" or "address") per
 * failure, and counts those newer than the window. refusal checks the account before the address,
 * so an account over its limit gets the account message. record_failure prunes rows past the
 * window and adds both rows in one transaction. record_success deletes only the account's rows.
 */
#include "auth/login_throttle.h"

namespace tolvane::auth {

namespace {
constexpr const char* kAccount = "account";
constexpr const char* kAddress = "address";

// Counts rows strictly newer than since. The prune's <= removes exactly the rows this count
// already skips.
std::expected<std::int64_t, std::string> failures(db::Database& db, const char* scope,
                                                  const std::string& subject, std::int64_t since) {
  auto row = db.query_one(
      "SELECT COUNT(*) AS n FROM login_failures WHERE scope = ? AND subject = ? AND failed_at > ?",
      {std::string(scope), subject, since});
  if (!row) return std::unexpected(row.error());
  // COUNT(*) yields a row even with no matches. The 0 fallback covers a query that returns none.
  return *row ? (*row)->integer("n") : 0;
}
}  // namespace

std::expected<std::optional<std::string>, std::string> LoginThrottle::refusal(db::Database& db,
                                                                              const std::string& account,
                                                                              const std::string& address,
                                                                              std::int64_t now_ms) const {
  // With the default 15-minute window and per_account 5, five failures inside the window make the
  // next attempt refused until the oldest of them ages out.
  std::int64_t since = now_ms - rules_.window_ms;
  auto by_account = failures(db, kAccount, account, since);
  if (!by_account) return std::unexpected(by_account.error());
  if (*by_account >= rules_.per_account) return "密码错误次数过多，请15分钟后再试";
  auto by_address = failures(db, kAddress, address, since);
  if (!by_address) return std::unexpected(by_address.error());
  if (*by_address >= rules_.per_address) return "登录失败次数过多，请15分钟后再试";
  return std::nullopt;
}

std::expected<void, std::string> LoginThrottle::record_failure(db::Database& db, const std::string& account,
                                                               const std::string& address,
                                                               std::int64_t now_ms) const {
  return db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    // The prune covers every subject, not just this one, so stale rows from any account or address
    // are removed on each failure.
    if (auto pruned =
            tx.query("DELETE FROM login_failures WHERE failed_at <= ?", {now_ms - rules_.window_ms});
        !pruned)
      return std::unexpected(pruned.error());
    // Each pair holds a pointer to the caller's string. Both rows share now_ms, so they leave the
    // window together.
    for (auto [scope, subject] : {std::pair{kAccount, &account}, std::pair{kAddress, &address}}) {
      auto inserted = tx.query("INSERT INTO login_failures (scope, subject, failed_at) VALUES (?, ?, ?)",
                               {std::string(scope), *subject, now_ms});
      if (!inserted) return std::unexpected(inserted.error());
    }
    return {};
  });
}

std::expected<void, std::string> LoginThrottle::record_success(db::Database& db,
                                                               const std::string& account) const {
  // The address scope is untouched, so failures from one address still build up across accounts
  // that sign in successfully.
  auto cleared = db.query("DELETE FROM login_failures WHERE scope = ? AND subject = ?",
                          {std::string(kAccount), account});
  if (!cleared) return std::unexpected(cleared.error());
  return {};
}

}  // namespace tolvane::auth
