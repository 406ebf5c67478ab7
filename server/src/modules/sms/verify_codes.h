#pragma once
// SMS verification codes for registration and password reset: six digits,
// at most one a minute and ten a day per phone, valid ten minutes, single
// use, and void after five wrong guesses.
#include <expected>
#include <string>

#include "db/database.h"
#include "http/api_result.h"
#include "modules/sms/sms_gateway.h"

namespace tolvane::sms {

std::expected<void, http::ApiError> send_verify_code(db::Database& db, SmsGateway& gateway,
                                                     const std::string& mobile);
std::expected<void, http::ApiError> consume_verify_code(db::Database& db, const std::string& mobile,
                                                        const std::string& code);

}  // namespace tolvane::sms
