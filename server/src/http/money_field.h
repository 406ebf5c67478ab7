#pragma once
// Money fields of a request: a number or a decimal text in yuan, at most two
// decimals, never negative.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http/api_result.h"

namespace tolvane::http {

// nullopt for a missing, null or empty value.
std::expected<std::optional<std::int64_t>, http::ApiError> read_money(const nlohmann::json& body,
                                                                      std::string_view field,
                                                                      std::string_view label);

}  // namespace tolvane::http
