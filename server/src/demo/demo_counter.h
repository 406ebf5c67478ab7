#pragma once
// Demo points rules, coupon templates and member coupons, so a demo sale at
// the counter shows every deduction.
#include <cstdint>
#include <expected>
#include <string>

#include "db/database.h"

namespace tolvane::demo {

std::expected<void, std::string> seed_demo_counter(db::Database& tx, std::int64_t brand_id,
                                                   std::int64_t store_id);

}  // namespace tolvane::demo
