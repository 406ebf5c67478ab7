#pragma once
// Booking, moving, confirming, cancelling and deleting appointments. Every
// change that takes or frees a place runs in one transaction with its slot
// accounting, and a new booking tells the store through a notification.
#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "http/api_result.h"

namespace tolvane::appointment {

struct Actor {
  std::int64_t store_id;
  std::int64_t user_id;
  std::int64_t now_ms;
};

// Creates (no `id`) or edits a booking from the form record; answers its id.
std::expected<std::int64_t, http::ApiError> save_form(db::Database& db, const Actor& actor,
                                                      const nlohmann::json& body);
std::expected<void, http::ApiError> set_status(db::Database& db, const Actor& actor, std::int64_t id,
                                               int status);
std::expected<void, http::ApiError> set_time(db::Database& db, const Actor& actor, std::int64_t id,
                                             const std::string& datetime);
std::expected<void, http::ApiError> destroy(db::Database& db, const Actor& actor, std::int64_t id);

}  // namespace tolvane::appointment
