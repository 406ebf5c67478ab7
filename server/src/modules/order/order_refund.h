#pragma once
// Refunding an order gives back what its sale took, in one transaction: the
// balance paid (with a balance log row), the points spent, the coupon, the
// goods' stock and every line's sales count, and the member's totals; the
// points the sale earned are taken back, never below 0.
#include <cstdint>

#include "db/database.h"
#include "http/api_result.h"
#include "http/request_context.h"

namespace tolvane::order {

http::ApiResult refund_order(db::Database& db, const http::Caller& caller, std::int64_t order_id,
                             std::int64_t now_ms);

}  // namespace tolvane::order
