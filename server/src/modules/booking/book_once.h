#pragma once
// A booking made once per key, in one transaction: a key seen before
// answers the first booking's answer and books nothing; otherwise `book`
// books and its answer is kept under the key for the repeats to come.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/refusal.h"
#include "db/database.h"
#include "modules/booking/booking_keys.h"

namespace tolvane::booking {

struct Once {
  std::int64_t store_id = 0;
  std::optional<std::string> key;  // absent: older pages book without one
  const char* kind = "";           // the booking's kind, as the booking rows keep it
  std::string fingerprint;         // what is booked; only needed with a key
  std::int64_t at_ms = 0;
  db::Isolation isolation = db::Isolation::kSerializable;
};

// `book` runs inside the transaction; what it answers is the booking's
// answer, the one a repeat gets too. The key's row is written before `book`
// runs: its unique index makes a booking with the same key at the same
// moment wait for this one and then answer what this one booked.
core::Result<nlohmann::json> book_once(db::Database& db, const Once& once,
                                       const std::function<core::Result<Booked>(db::Database& tx)>& book);

}  // namespace tolvane::booking
