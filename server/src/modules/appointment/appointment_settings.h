#pragma once
// A store's bookable times: on or off, the times of day offered, and how many
// bookings one time takes.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "http/api_result.h"

namespace tolvane::appointment {

struct Slot {
  std::string value;  // "HH:mm"
  bool allow = true;
};

struct AppointmentSettings {
  int status = 1;  // 1 enabled, 2 disabled
  std::string earliest = "09:00";
  std::string latest = "18:00";
  std::int64_t interval = 60;
  std::vector<Slot> slots;
  std::int64_t max_number = 1;
  std::int64_t before_time = 0;

  bool enabled() const { return status == 1; }
  // The slot named `value`, when it is offered and bookable.
  const Slot* bookable(const std::string& value) const;
  nlohmann::json to_json() const;
};

// Times from `earliest` to `latest` every `interval` minutes, the last one
// included when it falls on a step; empty when the span is too short.
std::vector<std::string> slot_times(int earliest_minutes, int latest_minutes, std::int64_t interval);

// The stored settings, or the defaults (every hour from 09:00 to 18:00,
// one booking per time) for a store that never saved any.
std::expected<AppointmentSettings, std::string> load_settings(db::Database& db, std::int64_t store_id);
std::expected<AppointmentSettings, http::ApiError> read_settings_form(const nlohmann::json& body);
std::expected<void, std::string> save_settings(db::Database& db, std::int64_t store_id,
                                               const AppointmentSettings& settings);

}  // namespace tolvane::appointment
