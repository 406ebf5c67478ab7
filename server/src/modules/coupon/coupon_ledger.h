#pragma once
// The coupon module owns the state of a member's coupon copies. Every
// change leaves an append-only movement row counting the usable copy:
// 'issue' +1, 'use' -1, 'refund' +1, 'expire' -1 (server/LEDGERS.md). The
// coupon figures are read from these rows.
#include <cstdint>
#include <optional>
#include <string>

#include "core/movement.h"
#include "core/refusal.h"
#include "db/database.h"

namespace tolvane::coupon {

// Marks the copy used by `from.order_id` with its discount; a copy already
// used is refused with "优惠券已被使用".
core::Result<void> use_coupon(db::Database& tx, std::int64_t member_coupon_id, std::int64_t discount,
                              const core::MovementSource& from);

// Makes the copy the order `from.order_id` used unused again; nothing when
// that order did not use it. A copy whose end has passed meanwhile comes
// back and runs out at once, so its movements keep their order in time.
core::Result<void> give_back_coupon(db::Database& tx, std::int64_t member_coupon_id,
                                    const core::MovementSource& from);

// Books the expiry of the unused copies whose end is at or before `now_ms`,
// of one store or of all, each as an 'expire' movement dated at its end, in
// a transaction of its own taken only when some copy is due; answers how
// many ran out. Reads of a member's coupons and of the figures call it for
// their store first, and the service sweeps all stores at start and hourly.
std::expected<std::int64_t, std::string> expire_due_coupons(db::Database& db,
                                                            std::optional<std::int64_t> store_id,
                                                            std::int64_t now_ms);

struct CopyMovement {
  std::int64_t member_coupon_id = 0;
  std::int64_t coupon_id = 0;  // the template
  std::int64_t member_id = 0;
  std::string kind;
  std::int64_t amount = 0;  // +1 or -1: the usable copy
  std::int64_t usable_after = 0;
  std::int64_t discount = 0;  // fen taken off by a use, negative when given back
};

std::expected<void, std::string> log_coupon(db::Database& tx, const CopyMovement& m,
                                            const core::MovementSource& from);

}  // namespace tolvane::coupon
