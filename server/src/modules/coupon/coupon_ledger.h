#pragma once
// The coupon module owns the state of a member's coupon copies. Every
// change leaves an append-only movement row counting the usable copy:
// 'issue' +1, 'use' -1, 'refund' +1 (server/LEDGERS.md).
#include <cstdint>

#include "core/movement.h"
#include "core/refusal.h"
#include "db/database.h"

namespace tolvane::coupon {

// Marks the copy used by `from.order_id` with its discount; a copy already
// used is refused with "优惠券已被使用".
core::Result<void> use_coupon(db::Database& tx, std::int64_t member_coupon_id, std::int64_t discount,
                              const core::MovementSource& from);

// Makes the copy the order `from.order_id` used unused again; nothing when
// that order did not use it.
core::Result<void> give_back_coupon(db::Database& tx, std::int64_t member_coupon_id,
                                    const core::MovementSource& from);

// The movement row of a copy; `usable_after` is 1 or 0.
std::expected<void, std::string> log_coupon(db::Database& tx, std::int64_t member_coupon_id,
                                            std::int64_t member_id, const std::string& kind,
                                            std::int64_t amount, std::int64_t usable_after,
                                            const core::MovementSource& from);

}  // namespace tolvane::coupon
