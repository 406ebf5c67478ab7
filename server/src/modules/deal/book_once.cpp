/*
 * Wraps booking::book_once for a checkout that produces one order. It runs the caller's `book`
 * inside the booking transaction and passes its answer to order_booked. Once that returns
 * successfully, it reads the order detail and attaches it to the answer under "order". This
 * happens both for a first booking and for a repeat, which gets the earlier booking's answer back.
 */
#include "modules/deal/book_once.h"

#include "modules/booking/book_once.h"
#include "modules/order/order_record.h"

namespace tolvane::deal {

namespace {

core::Result<void> attach_order(db::Database& db, const http::Caller& caller, nlohmann::json& answer,
                                bool show_mobile) {
  // The answer must hold an integer "order_id"; operator[] followed by get throws when it is
  // absent or not an integer.
  auto record = order::order_record(db, caller.store_id, answer["order_id"].get<std::int64_t>(), show_mobile);
  if (!record) return core::storage_failure(record.error());
  answer["order"] = std::move(*record);
  return {};
}

}  // namespace

core::Result<nlohmann::json> book_once(
    db::Database& db, const http::Caller& caller, const OnceKey& once, std::int64_t now_ms, bool show_mobile,
    const std::function<core::Result<nlohmann::json>(db::Database&)>& book) {
  booking::Once booking{.store_id = caller.store_id,
                        .key = once.key,
                        .kind = once.kind,
                        .fingerprint = once.fingerprint,
                        .at_ms = now_ms,
                        .isolation = once.isolation};
  // An error from `book` is passed through unchanged, so the booking layer sees the failure.
  auto booked = booking::book_once(db, booking, [&](db::Database& tx) -> core::Result<booking::Booked> {
    auto answer = book(tx);
    if (!answer) return std::unexpected(answer.error());
    return booking::order_booked(std::move(*answer));
  });
  // A failed booking is returned as it is, with no order attached.
  if (!booked) return booked;
  // The order as it stands now, read once the booking is committed (a
  // repeat gets the first booking's order as it stands now too).
  if (auto attached = attach_order(db, caller, *booked, show_mobile); !attached)
    return std::unexpected(attached.error());
  return booked;
}

}  // namespace tolvane::deal
