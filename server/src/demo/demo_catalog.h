#pragma once
// Demo members, grades, categories, units and products (with pictures drawn
// here) for the demo brand's head store.
#include <cstdint>
#include <expected>
#include <string>

#include "core/settings.h"
#include "db/database.h"

namespace tolvane::demo {

std::expected<void, std::string> seed_demo_catalog(db::Database& tx, std::int64_t brand_id,
                                                   std::int64_t store_id, const core::Settings& settings);

}  // namespace tolvane::demo
