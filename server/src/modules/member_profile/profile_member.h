#pragma once
// The member a profile request names, checked against the caller's brand.
#include <cstdint>
#include <expected>

#include "db/database.h"
#include "http/api_result.h"
#include "http/paging.h"
#include "http/request_context.h"

namespace tolvane::member_profile {

// Fails with "会员不存在" unless the member is a live member of the caller's brand.
std::expected<void, http::ApiError> require_member(db::Database& db, const http::Caller& caller,
                                                   std::int64_t member_id);

// A page of one member's records as a profile tab asks for it: `member_id`
// and `page`/`pageSize` (10 a page), the member checked as above.
struct MemberPage {
  std::int64_t member_id = 0;
  http::Paging paging;
};
std::expected<MemberPage, http::ApiError> read_member_page(db::Database& db, http::RequestContext& ctx);

}  // namespace tolvane::member_profile
