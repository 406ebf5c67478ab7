#pragma once
// Slows password guessing: after too many failed sign-ins for one account
// (the mobile typed, registered or not) or from one client address within
// the window, further attempts are refused with a clear message until the
// oldest failure leaves the window. The counts live in the database.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "db/database.h"

namespace tolvane::auth {

struct ThrottleRules {
  std::int64_t window_ms = std::int64_t{15} * 60 * 1000;
  std::int64_t per_account = 5;
  std::int64_t per_address = 30;
};

class LoginThrottle {
 public:
  explicit LoginThrottle(ThrottleRules rules = {}) : rules_(rules) {}

  // The refusal text when this attempt must not even be checked, else
  // nullopt; an error is a storage failure.
  std::expected<std::optional<std::string>, std::string> refusal(db::Database& db, const std::string& account,
                                                                 const std::string& address,
                                                                 std::int64_t now_ms) const;
  std::expected<void, std::string> record_failure(db::Database& db, const std::string& account,
                                                  const std::string& address, std::int64_t now_ms) const;
  // A right password forgets the account's failures (not the address's).
  std::expected<void, std::string> record_success(db::Database& db, const std::string& account) const;

 private:
  ThrottleRules rules_;
};

}  // namespace tolvane::auth
