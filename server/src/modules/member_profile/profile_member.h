#pragma once
// The member a profile request names, checked against the caller's brand.
#include <cstdint>
#include <expected>

#include "db/database.h"
#include "http/api_result.h"
#include "http/request_context.h"

namespace tolvane::member_profile {

// Fails with "会员不存在" unless the member is a live member of the caller's brand.
std::expected<void, http::ApiError> require_member(db::Database& db, const http::Caller& caller,
                                                   std::int64_t member_id);

}  // namespace tolvane::member_profile
