#include "modules/deal/book_once.h"

#include "db/transact.h"
#include "modules/booking/booking_keys.h"
#include "modules/order/order_record.h"

namespace tolvane::deal {

namespace {

core::Result<void> attach_order(db::Database& db, const http::Caller& caller, nlohmann::json& answer,
                                bool show_mobile) {
  auto record = order::order_record(db, caller.store_id, answer["order_id"].get<std::int64_t>(), show_mobile);
  if (!record) return core::storage_failure(record.error());
  answer["order"] = std::move(*record);
  return {};
}

}  // namespace

core::Result<nlohmann::json> book_once(
    db::Database& db, const http::Caller& caller, const OnceKey& once, std::int64_t now_ms, bool show_mobile,
    const std::function<core::Result<nlohmann::json>(db::Database&)>& book) {
  // The first answer under the key, with the order as it stands now.
  auto replay = [&](db::Database& on, const booking::Booked& earlier) -> core::Result<nlohmann::json> {
    nlohmann::json answer = earlier.answer;
    if (auto attached = attach_order(on, caller, answer, show_mobile); !attached)
      return std::unexpected(attached.error());
    return answer;
  };
  auto booked = db::transact(db, [&](db::Database& tx) -> core::Result<nlohmann::json> {
    if (once.key) {
      auto earlier = booking::find_booking(tx, caller.store_id, *once.key, once.fingerprint);
      if (!earlier) return std::unexpected(earlier.error());
      if (*earlier) return replay(tx, **earlier);
    }
    auto answer = book(tx);
    if (!answer) return answer;
    if (once.key) {
      booking::Booked first{(*answer)["order_id"].get<std::int64_t>(), *answer};
      if (auto kept = booking::record_booking(tx, caller.store_id, *once.key, once.kind, once.fingerprint,
                                              first, now_ms);
          !kept)
        return std::unexpected(kept.error());
    }
    if (auto attached = attach_order(tx, caller, *answer, show_mobile); !attached)
      return std::unexpected(attached.error());
    return answer;
  });
  // A storage whose writers do not queue (two connections inserting the
  // same key at once) fails the second on the key's unique index; the
  // first one's booking is then there to answer.
  if (!booked && booked.error().kind == core::Refusal::Kind::kStorage && once.key) {
    auto earlier = booking::find_booking(db, caller.store_id, *once.key, once.fingerprint);
    if (earlier && *earlier) return replay(db, **earlier);
  }
  return booked;
}

}  // namespace tolvane::deal
