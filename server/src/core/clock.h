#pragma once
// Times are kept as Unix milliseconds in the database and shown as local
// "YYYY-MM-DD HH:MM:SS" texts at the edge.
#include <cstdint>
#include <string>

namespace tolvane::core {

std::int64_t now_ms();
std::string format_time(std::int64_t unix_ms);
// Midnight of the local day that contains `unix_ms`.
std::int64_t start_of_day_ms(std::int64_t unix_ms);

}  // namespace tolvane::core
