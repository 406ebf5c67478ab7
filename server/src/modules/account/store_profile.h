#pragma once
// The store's own information as the settings page shows and saves it.
#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "http/api_result.h"

namespace tolvane::store_profile {

std::expected<nlohmann::json, std::string> load_profile(db::Database& db, std::int64_t store_id);
// Checks and saves the form; fields it does not own (brand, head store) are
// never taken from it.
std::expected<void, http::ApiError> save_profile(db::Database& db, std::int64_t store_id,
                                                 const nlohmann::json& form);

}  // namespace tolvane::store_profile
