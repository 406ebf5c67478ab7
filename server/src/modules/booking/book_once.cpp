#include "modules/booking/book_once.h"

#include "db/transact.h"

namespace tolvane::booking {

core::Result<nlohmann::json> book_once(db::Database& db, const Once& once,
                                       const std::function<core::Result<Booked>(db::Database& tx)>& book) {
  auto booked = db::transact(db, once.isolation, [&](db::Database& tx) -> core::Result<nlohmann::json> {
    if (once.key) {
      auto earlier = find_booking(tx, once.store_id, *once.key, once.fingerprint);
      if (!earlier) return std::unexpected(earlier.error());
      if (*earlier) return (*earlier)->answer;
      if (auto held = hold_key(tx, once.store_id, *once.key, once.kind, once.fingerprint, once.at_ms); !held)
        return std::unexpected(held.error());
    }
    auto first = book(tx);
    if (!first) return std::unexpected(first.error());
    if (once.key)
      if (auto kept = keep_answer(tx, once.store_id, *once.key, *first); !kept)
        return std::unexpected(kept.error());
    return std::move(first->answer);
  });
  // A storage whose writers do not queue (two connections writing the same
  // key at once) fails the second on the key's unique index once the first
  // commits; the first one's booking is then there to answer, or its other
  // cart to refuse this one.
  if (!booked && booked.error().kind == core::Refusal::Kind::kStorage && once.key) {
    auto earlier = find_booking(db, once.store_id, *once.key, once.fingerprint);
    if (!earlier && earlier.error().kind != core::Refusal::Kind::kStorage)
      return std::unexpected(earlier.error());
    if (earlier && *earlier) return (*earlier)->answer;
  }
  return booked;
}

}  // namespace tolvane::booking
