#pragma once
// The member module owns a member's stored balance, points and purchase
// totals. Every change goes through here and leaves an append-only movement
// row; the rules are written down in server/LEDGERS.md.
#include <cstdint>

#include "core/movement.h"
#include "core/refusal.h"
#include "db/database.h"

namespace tolvane::member {

inline constexpr const char* kBalanceShort = "会员余额不足";
inline constexpr const char* kPointsShort = "会员积分不足";

// The kind of the balance movement that takes back money paid in (a
// refunded top-up or stored-value card); it leaves the total recharged too.
inline constexpr const char* kRefundRecharge = "refund_recharge";

// Moves the balance by `m.amount` and answers the balance after. A take the
// balance does not cover is refused with kBalanceShort. Money paid in
// ('recharge', 'card_charge', 'manual_add') also counts into the total
// recharged, and kRefundRecharge takes it out again.
core::Result<std::int64_t> move_balance(db::Database& tx, std::int64_t member_id, const core::Movement& m,
                                        const core::MovementSource& from);

// Moves the points by `m.amount` and answers the points after; a take the
// points do not cover is refused with kPointsShort.
core::Result<std::int64_t> move_points(db::Database& tx, std::int64_t member_id, const core::Movement& m,
                                       const core::MovementSource& from);

// Takes back at most `amount` points, as far as the member still holds
// them, so nobody ends owing points; answers the points taken.
core::Result<std::int64_t> take_points_held(db::Database& tx, std::int64_t member_id, const std::string& kind,
                                            std::int64_t amount, const core::MovementSource& from);

// The sum of the points movements of one kind an order made.
core::Result<std::int64_t> order_points(db::Database& tx, std::int64_t member_id, std::int64_t order_id,
                                        const std::string& kind);

// Moves the purchase totals: `amount` fen and `times` purchases (a sale +1,
// its refund -1). Neither total goes below 0. A purchase also stamps the
// first and the last purchase time.
core::Result<void> move_consumption(db::Database& tx, std::int64_t member_id, const std::string& kind,
                                    std::int64_t amount, std::int64_t times,
                                    const core::MovementSource& from);

}  // namespace tolvane::member
