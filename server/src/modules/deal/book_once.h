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
  db::Isolation isolation = db::Isolation::kSerializable;
};

// `book` runs inside the transaction and answers with the booked `order_id`.
// Mobiles in the attached order are masked unless `show_mobile`.
core::Result<nlohmann::json> book_once(
    db::Database& db, const http::Caller& caller, const OnceKey& once, std::int64_t now_ms, bool show_mobile,
    const std::function<core::Result<nlohmann::json>(db::Database&)>& book);

}  // namespace tolvane::deal
