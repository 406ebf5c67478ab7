#pragma once
// Places taken at one bookable time of one day. Taking a place is a single
// conditional update of a shared row, so of two bookings racing for the last
// place exactly one succeeds, on either storage engine.
#include <cstdint>
#include <expected>
#include <string>

#include "db/database.h"

namespace tolvane::appointment {

struct SlotKey {
  std::int64_t store_id;
  std::string day;   // "YYYY-MM-DD"
  std::string slot;  // "HH:mm"
};

// True when a place was free and is now taken.
std::expected<bool, std::string> take_place(db::Database& tx, const SlotKey& key, std::int64_t max_number);
std::expected<void, std::string> release_place(db::Database& tx, const SlotKey& key);

}  // namespace tolvane::appointment
