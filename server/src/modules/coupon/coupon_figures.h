#pragma once
// The coupon figures of a store, or of one template: copies handed out, used,
// expired, members holding one and money taken off, in all and for each of
// the last seven days.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace tolvane::coupon {

std::expected<nlohmann::json, std::string> coupon_figures(db::Database& db, std::int64_t store_id,
                                                          std::optional<std::int64_t> coupon_id,
                                                          std::int64_t now_ms);

}  // namespace tolvane::coupon
