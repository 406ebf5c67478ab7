/*
 * Declares the three points handlers of the member profile: paged records, a hand adjustment and
 * revoking a record.
 */
#pragma once
// The member profile's points calls.
#include "http/api_result.h"
#include "modules/module.h"

namespace tolvane::member_profile {

http::ApiResult points_records(modules::Services& services, http::RequestContext& ctx);
http::ApiResult adjust_points(modules::Services& services, http::RequestContext& ctx);
http::ApiResult revoke_points(modules::Services& services, http::RequestContext& ctx);

}  // namespace tolvane::member_profile
