#pragma once
// Managing the brand's member grades: the form, the detail with its linked
// items and the deletion. The deal pricing reads the same rows
// (member_grade, member_grade_items), so what is saved here is what prices.
#include "modules/module.h"

namespace tolvane::member {

// POST /api/store/member/grade/form
http::ApiResult grade_form(modules::Services& services, http::RequestContext& ctx);
// POST /api/store/member/grade/detail: the grade with its linked services
// and goods apart, as the form fills its choice from them.
http::ApiResult grade_detail(modules::Services& services, http::RequestContext& ctx);
// POST /api/store/member/grade/destroy
http::ApiResult grade_destroy(modules::Services& services, http::RequestContext& ctx);

}  // namespace tolvane::member
