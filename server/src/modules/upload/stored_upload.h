#pragma once
// Keeps the picture of a request's `file` part among the store's uploads;
// answers the address it is served under. Other modules store pictures
// that belong to their records (a member's avatar) the same way.
#include <expected>
#include <string>

#include "http/api_result.h"
#include "http/request_context.h"
#include "modules/module.h"

namespace tolvane::upload {

std::expected<std::string, http::ApiError> store_upload(const modules::Services& services,
                                                        http::RequestContext& ctx);

}  // namespace tolvane::upload
