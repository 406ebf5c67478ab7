#pragma once
// Idempotent bookings. The counter makes one `booking_key` per checkout and
// keeps it across retries, parked sales and overtaken answers; the first
// booking under a key is stored with its answer, and a repeat answers that
// instead of booking again. Every kind of booking (a sale, and card sales,
// top-ups, redemptions, refunds and vouchers as they come) goes through here.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/refusal.h"
#include "db/database.h"

namespace tolvane::booking {

inline constexpr const char* kBadKey = "单据标识格式不正确";
inline constexpr const char* kKeyReused = "该笔结算已提交过，内容与首次提交不同，请重新结算";

// The `booking_key` of a request body: absent (older pages book without
// one) or 16 to 64 of letters, digits and hyphens, else kBadKey.
core::Result<std::optional<std::string>> read_booking_key(const nlohmann::json& body);

struct Booked {
  std::optional<std::int64_t> order_id;
  nlohmann::json answer;
};

// The booking of an answer that names the order it booked (`order_id`).
inline Booked order_booked(nlohmann::json answer) {
  auto order_id = answer["order_id"].get<std::int64_t>();
  return {order_id, std::move(answer)};
}

// The booking stored under the key in the store, or nullopt. `fingerprint`
// names what is being booked; a stored booking with another one is refused
// with kKeyReused.
core::Result<std::optional<Booked>> find_booking(db::Database& db, std::int64_t store_id,
                                                 const std::string& key, const std::string& fingerprint);

// Stores the first booking under the key, inside its transaction.
core::Result<void> record_booking(db::Database& tx, std::int64_t store_id, const std::string& key,
                                  const std::string& kind, const std::string& fingerprint,
                                  const Booked& booked, std::int64_t at_ms);

// Writes the key's row before anything is booked under it, inside the
// booking's transaction: a second writer of the key waits on its unique
// index until this transaction ends. keep_answer then keeps what was booked.
core::Result<void> hold_key(db::Database& tx, std::int64_t store_id, const std::string& key,
                            const std::string& kind, const std::string& fingerprint, std::int64_t at_ms);
core::Result<void> keep_answer(db::Database& tx, std::int64_t store_id, const std::string& key,
                               const Booked& booked);

}  // namespace tolvane::booking
