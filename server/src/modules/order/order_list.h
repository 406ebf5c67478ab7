#pragma once
// The store's order list: searched by order number, customer mobile or
// customer name, limited to a range of booking days, newest first.
#include "db/database.h"
#include "http/api_result.h"
#include "http/request_context.h"

namespace tolvane::order {

http::ApiResult order_list(db::Database& db, http::RequestContext& ctx);

}  // namespace tolvane::order
