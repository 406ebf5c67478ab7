/*
 * Reads a request's booking key and keeps the bookings table, which maps a store's key to what was
 * booked. A key is either held before booking (hold_key) and filled in afterwards (keep_answer),
 * or recorded whole in one insert (record_booking). find_booking reads it back and refuses a key
 * whose stored fingerprint differs.
 */
#include "modules/booking/booking_keys.h"

#include <algorithm>

namespace tolvane::booking {

core::Result<std::optional<std::string>> read_booking_key(const nlohmann::json& body) {
  auto it = body.find("booking_key");
  // A missing or null key means booking without one, not an error.
  if (it == body.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return core::refuse(kBadKey);
  const std::string& key = it->get_ref<const std::string&>();
  // Allows only ASCII letters, digits and hyphens; the length test below also refuses the empty
  // string, which all_of would pass.
  bool plain = std::all_of(key.begin(), key.end(), [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
  // Example: a 15-character key is refused, and so is one of 65.
  if (key.size() < 16 || key.size() > 64 || !plain) return core::refuse(kBadKey);
  return std::optional(key);
}

core::Result<std::optional<Booked>> find_booking(db::Database& db, std::int64_t store_id,
                                                 const std::string& key, const std::string& fingerprint) {
  auto row = db.query_one(
      "SELECT fingerprint, order_id, answer FROM bookings WHERE store_id = ? AND booking_key = ?",
      {store_id, key});
  if (!row) return core::storage_failure(row.error());
  if (!*row) return std::optional<Booked>{};
  // A fingerprint mismatch is refused before the stored answer is read, so a reused key never
  // answers with another booking's result.
  if ((*row)->text("fingerprint") != fingerprint) return core::refuse(kKeyReused);
  auto answer = nlohmann::json::parse((*row)->text("answer"), nullptr, false);
  // Only stored text that does not parse as JSON is a storage failure; the '{}' that hold_key
  // writes parses.
  if (answer.is_discarded()) return core::storage_failure("stored booking answer is not JSON");
  std::optional<std::int64_t> order_id;
  // A NULL order_id leaves Booked::order_id empty.
  if (!(*row)->is_null("order_id")) order_id = (*row)->integer("order_id");
  return std::optional(Booked{order_id, std::move(answer)});
}

core::Result<void> record_booking(db::Database& tx, std::int64_t store_id, const std::string& key,
                                  const std::string& kind, const std::string& fingerprint,
                                  const Booked& booked, std::int64_t at_ms) {
  auto kept = tx.query(
      "INSERT INTO bookings (store_id, booking_key, kind, fingerprint, order_id, answer, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {store_id, key, kind, fingerprint, db::nullable(booked.order_id), booked.answer.dump(), at_ms});
  if (!kept) return core::storage_failure(kept.error());
  return {};
}

core::Result<void> hold_key(db::Database& tx, std::int64_t store_id, const std::string& key,
                            const std::string& kind, const std::string& fingerprint, std::int64_t at_ms) {
  // The answer starts as '{}' and order_id is not written here; keep_answer fills both later.
  auto held = tx.query(
      "INSERT INTO bookings (store_id, booking_key, kind, fingerprint, answer, created_at) "
      "VALUES (?, ?, ?, ?, '{}', ?)",
      {store_id, key, kind, fingerprint, at_ms});
  if (!held) return core::storage_failure(held.error());
  return {};
}

core::Result<void> keep_answer(db::Database& tx, std::int64_t store_id, const std::string& key,
                               const Booked& booked) {
  // Matches on store and key only, so the fingerprint written by hold_key stays as it was.
  auto kept = tx.query("UPDATE bookings SET order_id = ?, answer = ? WHERE store_id = ? AND booking_key = ?",
                       {db::nullable(booked.order_id), booked.answer.dump(), store_id, key});
  if (!kept) return core::storage_failure(kept.error());
  return {};
}

}  // namespace tolvane::booking
