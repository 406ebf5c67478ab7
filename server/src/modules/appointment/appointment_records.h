#pragma once
// Reading appointments: the paged list (also the board's source) and the
// detail with its display texts and progress steps.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "http/api_result.h"

namespace tolvane::appointment {

// A waiting or confirmed visit whose time has passed reads as timed out.
inline constexpr int kTimedOut = 4;

std::expected<nlohmann::json, http::ApiError> list_appointments(db::Database& db, std::int64_t store_id,
                                                                const nlohmann::json& body,
                                                                std::int64_t now_ms);
// nullopt when the store has no such appointment.
std::expected<std::optional<nlohmann::json>, std::string> appointment_detail(db::Database& db,
                                                                             std::int64_t store_id,
                                                                             std::int64_t id,
                                                                             std::int64_t now_ms);

}  // namespace tolvane::appointment
