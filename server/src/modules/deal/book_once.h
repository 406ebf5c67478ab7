#pragma once
// Booking a checkout that makes one order, once per booking key
// (booking::book_once): the caller's `book` writes the order and its
// movements. Every answer, a repeat's too, carries the booked `order` as the
// order detail reads it once committed, so the counter prints the receipt
// without asking again.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/refusal.h"
#include "db/database.h"
#include "http/request_context.h"

namespace tolvane::deal {

struct OnceKey {
  std::optional<std::string> key;  // absent: older pages book without one
  const char* kind;                // the booking's kind, as the booking rows keep it
  std::string fingerprint;         // what is booked; only needed with a key
  // With db::Isolation::kRowLocks the member's row (when there is a member)
  // is locked before the key or anything else is read.
  db::Isolation isolation = db::Isolation::kSerializable;
  std::optional<std::int64_t> member_id;
};

// Locks the member's row first (booking::Once::lock_first); nothing without a member.
std::function<core::Result<void>(db::Database&)> member_lock(std::optional<std::int64_t> member_id);

// `book` runs inside the transaction and answers with the booked `order_id`.
// Mobiles in the attached order are masked unless `show_mobile`.
core::Result<nlohmann::json> book_once(
    db::Database& db, const http::Caller& caller, const OnceKey& once, std::int64_t now_ms, bool show_mobile,
    const std::function<core::Result<nlohmann::json>(db::Database&)>& book);

}  // namespace tolvane::deal
