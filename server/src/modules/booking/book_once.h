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
  // With db::Isolation::kRowLocks, `lock_first` locks the rows the booking
  // relies on before the key or anything else is read, so a second booking
  // of those rows, or with that key, waits for this one's commit.
  db::Isolation isolation = db::Isolation::kSerializable;
  std::function<core::Result<void>(db::Database& tx)> lock_first;
};

// `book` runs inside the transaction; what it answers is the booking's
// answer, the one a repeat gets too.
core::Result<nlohmann::json> book_once(db::Database& db, const Once& once,
                                       const std::function<core::Result<Booked>(db::Database& tx)>& book);

}  // namespace tolvane::booking
