/*
 * Declares the member handlers for detail, create-or-edit, soft delete and restore from the trash,
 * each scoped to the caller's brand.
 */
#pragma once
#include "modules/module.h"

namespace tolvane::member {

http::ApiResult member_detail(modules::Services& services, http::RequestContext& ctx);
// Creates without `id`, edits with it.
http::ApiResult member_form(modules::Services& services, http::RequestContext& ctx);
http::ApiResult member_destroy(modules::Services& services, http::RequestContext& ctx);
http::ApiResult member_restore(modules::Services& services, http::RequestContext& ctx);

}  // namespace tolvane::member
