#pragma once
// Reading a grade's discount as the form sends it ("9.5" = 9.5折).
#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace tolvane::member {

// The percent of the price payable (9.5 → 95) for a discount from 0.1 to
// 9.9 with at most one decimal; the refusal text otherwise.
std::expected<std::int64_t, std::string> read_grade_discount(const nlohmann::json& value);

}  // namespace tolvane::member
