#pragma once
#include "modules/module.h"

namespace tolvane::member {

// POST /api/store/member/list: `page`, `pageSize`, `words`, `created_at`
// (empty, or two day or time texts), `trashed` (0/1), `grade_id` (0 = all).
http::ApiResult member_list(modules::Services& services, http::RequestContext& ctx);

}  // namespace tolvane::member
