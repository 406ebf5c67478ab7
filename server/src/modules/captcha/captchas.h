#pragma once
// Picture captchas: issued with a random key, kept in the captchas table
// until used or expired, and consumed by the first check whatever its
// outcome, so one picture buys exactly one guess.
#include <expected>
#include <string>

#include "db/database.h"
#include "http/api_result.h"

namespace tolvane::captcha {

struct IssuedCaptcha {
  std::string key;
  std::string answer;
  std::string png;
};

// `client` is the asking address: it may hold only a few unanswered
// pictures at once, and the service only so many in all.
std::expected<IssuedCaptcha, http::ApiError> issue_captcha(db::Database& db, const std::string& client);

// Checks `answer` against the captcha `key`, case-insensitively.
std::expected<void, http::ApiError> consume_captcha(db::Database& db, const std::string& key,
                                                    const std::string& answer);

}  // namespace tolvane::captcha
