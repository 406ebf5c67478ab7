#pragma once
// Reading users as the page sees them: the user record of the session and
// the permission keys.
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "http/api_result.h"
#include "http/request_context.h"

namespace tolvane::account {

// The signed-in user record, with `store` being the session's current store.
http::ApiResult user_record(db::Database& db, const http::Caller& caller);

std::expected<std::vector<std::string>, http::ApiError> permission_keys(db::Database& db,
                                                                        std::int64_t user_id);

bool holds(const std::vector<std::string>& keys, std::string_view key);

}  // namespace tolvane::account
