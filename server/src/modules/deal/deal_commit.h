#pragma once
// Books a normal deal in one transaction: the order with its lines, the
// balance and points movements, the coupon marked used and the stock taken.
// Any refusal rolls everything back.
#include <cstdint>

#include "core/refusal.h"
#include "db/database.h"
#include "http/api_result.h"
#include "http/request_context.h"
#include "modules/deal/deal_request.h"

namespace tolvane::deal {

// The priced result of the booked deal with its `order_id`.
// With a booking key, a repeat of the same checkout answers the first
// booking; every answer carries the booked `order` as the order detail
// reads it (mobiles masked unless `show_mobile`).
core::Result<nlohmann::json> commit_deal(db::Database& db, const http::Caller& caller,
                                         const DealRequest& request, std::int64_t now_ms, bool show_mobile);

}  // namespace tolvane::deal
