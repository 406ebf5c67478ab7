#pragma once
// The clock of one store, read from its stored offset.
#include <cstdint>
#include <expected>
#include <string>

#include "core/store_clock.h"
#include "db/database.h"

namespace tolvane::common {

std::expected<core::StoreClock, std::string> store_clock_of(db::Database& db, std::int64_t store_id);

}  // namespace tolvane::common
