/*
 * Counts the places taken per store, day and time in appointment_slot_use; take_place and
 * release_place run on the transaction they are given.
 */
#include "modules/appointment/slot_places.h"

namespace tolvane::appointment {

std::expected<bool, std::string> take_place(db::Database& tx, const SlotKey& key, std::int64_t max_number) {
  // Makes sure the counter row exists, starting at zero, so the update below always has a row to
  // test.
  auto made = tx.query(
      "INSERT INTO appointment_slot_use (store_id, day, slot, booked) VALUES (?, ?, ?, 0) "
      "ON CONFLICT (store_id, day, slot) DO NOTHING",
      {key.store_id, key.day, key.slot});
  if (!made) return std::unexpected(made.error());
  // Increments only while booked is below max_number. With 2 places, booked goes 0 to 1, then 1 to
  // 2; at 2 no row is returned, so the answer is false.
  auto taken = tx.query_one(
      "UPDATE appointment_slot_use SET booked = booked + 1 WHERE store_id = ? AND day = ? AND slot = ? AND "
      "booked < ? "
      "RETURNING booked",
      {key.store_id, key.day, key.slot, max_number});
  if (!taken) return std::unexpected(taken.error());
  return taken->has_value();
}

std::expected<void, std::string> release_place(db::Database& tx, const SlotKey& key) {
  // Never goes below zero, and a key with no row is a no-op rather than an error.
  auto done = tx.query(
      "UPDATE appointment_slot_use SET booked = booked - 1 WHERE store_id = ? AND day = ? AND slot = ? AND "
      "booked > 0",
      {key.store_id, key.day, key.slot});
  if (!done) return std::unexpected(done.error());
  return {};
}

}  // namespace tolvane::appointment
