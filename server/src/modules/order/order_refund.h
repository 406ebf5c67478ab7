#pragma once
// Refunding an order gives back what its sale took, in one transaction: the
// balance paid (with a balance log row), the points spent, the coupon, the
// goods' stock and every line's sales count, and the member's totals; the
// points the sale earned are taken back, never below 0.
#include <cstdint>
#include <functional>
#include <optional>

#include <string>

#include "core/refusal.h"
#include "db/database.h"
#include "http/api_result.h"
#include "http/request_context.h"

namespace tolvane::order {

// What a refund step of another module gets: the order being refunded, already
// marked refunded inside the transaction.
struct RefundedOrder {
  std::int64_t id = 0;
  std::int64_t type = 0;
  std::optional<std::int64_t> member_id;
  std::string order_number;
};

// Orders of some types gave the member something other than goods (cards,
// balance); the module that gave it registers how to take it back. The
// step answers a refusal (nothing is refunded then) or nullopt when done.
using RefundStep = std::function<std::expected<std::optional<http::ApiError>, std::string>(
    db::Database& tx, const http::Caller& caller, const RefundedOrder& order, std::int64_t now_ms)>;
void register_refund_step(std::int64_t order_type, RefundStep step);

core::Result<void> refund_order(db::Database& db, const http::Caller& caller, std::int64_t order_id,
                                std::int64_t now_ms);

}  // namespace tolvane::order
