#pragma once
// Service notes on a member: list, write, delete.
#include "http/api_result.h"
#include "modules/module.h"

namespace tolvane::member_profile {

http::ApiResult note_list(modules::Services& services, http::RequestContext& ctx);
http::ApiResult note_form(modules::Services& services, http::RequestContext& ctx);
http::ApiResult note_destroy(modules::Services& services, http::RequestContext& ctx);

}  // namespace tolvane::member_profile
