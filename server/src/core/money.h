#pragma once
// Money is kept as integer fen and travels as decimal yuan: "12.50" out, a
// number or a decimal text with at most two decimals in.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tolvane::core {

// "12.50", "-3.05"
std::string format_yuan(std::int64_t fen);
// "12", "12.5", "12.50" → 1250. Refuses signs, more than two decimals, blanks
// inside and amounts of a billion yuan or more.
std::expected<std::int64_t, std::string> parse_yuan(std::string_view text);

}  // namespace tolvane::core
