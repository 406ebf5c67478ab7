#pragma once
// The items rules are set for: goods and service items (products of the
// kind), card templates, and the one quick-amount pseudo-item.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "db/database.h"
#include "http/api_result.h"

namespace tolvane::commission {

inline constexpr const char* kQuickAmountName = "快速消费";

// Refuses kinds outside 1..4.
std::expected<void, http::ApiError> check_kind(std::int64_t kind);
// True when the item is the store's (live) item of that kind.
std::expected<bool, std::string> item_exists(db::Database& db, std::int64_t store_id, std::int64_t kind,
                                             std::int64_t item_id);
// A product's unit cost in fen (0 when none is kept).
std::expected<std::int64_t, std::string> unit_cost(db::Database& db, std::int64_t store_id, std::int64_t kind,
                                                   std::int64_t item_id);

}  // namespace tolvane::commission
