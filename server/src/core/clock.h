#pragma once
// Times are kept as Unix milliseconds in the database and shown as local
// "YYYY-MM-DD HH:MM:SS" texts at the edge.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::core {

std::int64_t now_ms();
std::string format_time(std::int64_t unix_ms);
// Midnight of the local day that contains `unix_ms`.
std::int64_t start_of_day_ms(std::int64_t unix_ms);

// A real calendar day written "YYYY-MM-DD".
bool is_date(std::string_view text);
// "YYYY-MM-DD" (its local midnight, `days_after` days later) or
// "YYYY-MM-DD HH:MM:SS" as local Unix milliseconds; nullopt for anything else.
std::optional<std::int64_t> local_time_ms(std::string_view text, int days_after = 0);

}  // namespace tolvane::core
