#pragma once
// Orders as the order detail, the receipt and the order list read them:
// amounts as yuan texts, names as they were at the sale.
#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace tolvane::order {

inline constexpr int kTypePointsExchange = 7;

std::string type_name(std::int64_t type);
std::string status_name(bool refunded);

// The order in its record shape, or null when the store has no such order
// (or it was deleted). `operator.id` names who booked it.
std::expected<nlohmann::json, std::string> order_record(db::Database& db, std::int64_t store_id,
                                                        std::int64_t id, bool show_mobile);

}  // namespace tolvane::order
