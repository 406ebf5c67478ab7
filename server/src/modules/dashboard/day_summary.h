#pragma once
// The dashboard's seven days: what each of the store's last seven days
// (today last, on the store's clock) took in, read from orders, the balance
// ledger and members.
#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace tolvane::dashboard {

// Array of seven day summaries, oldest first.
std::expected<nlohmann::json, std::string> seven_days(db::Database& db, std::int64_t store_id,
                                                      std::int64_t now_ms);

}  // namespace tolvane::dashboard
