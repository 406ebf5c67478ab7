#include "modules/booking/book_once.h"

#include "db/transact.h"

namespace tolvane::booking {

core::Result<nlohmann::json> book_once(db::Database& db, const Once& once,
                                       const std::function<core::Result<Booked>(db::Database& tx)>& book) {
  auto booked = db::transact(db, once.isolation, [&](db::Database& tx) -> core::Result<nlohmann::json> {
    if (once.lock_first)
      if (auto locked = once.lock_first(tx); !locked) return std::unexpected(locked.error());
    if (once.key) {
      auto earlier = find_booking(tx, once.store_id, *once.key, once.fingerprint);
      if (!earlier) return std::unexpected(earlier.error());
      if (*earlier) return (*earlier)->answer;
    }
    auto first = book(tx);
    if (!first) return std::unexpected(first.error());
    if (once.key)
      if (auto kept =
              record_booking(tx, once.store_id, *once.key, once.kind, once.fingerprint, *first, once.at_ms);
          !kept)
        return std::unexpected(kept.error());
    return std::move(first->answer);
  });
  // A storage whose writers do not queue (two connections inserting the
  // same key at once) fails the second on the key's unique index; the
  // first one's booking is then there to answer.
  if (!booked && booked.error().kind == core::Refusal::Kind::kStorage && once.key) {
    auto earlier = find_booking(db, once.store_id, *once.key, once.fingerprint);
    if (earlier && *earlier) return (*earlier)->answer;
  }
  return booked;
}

}  // namespace tolvane::booking
