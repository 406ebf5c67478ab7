#pragma once
// Points changed by hand from the member profile, their revocation, and the
// member's points records. All of it moves the points ledger (member_ledger.h):
// points never go below zero.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/movement.h"
#include "core/refusal.h"
#include "db/database.h"

namespace tolvane::member {

inline constexpr const char* kPointsAdd = "manual_add";
inline constexpr const char* kPointsDeduct = "manual_deduct";
inline constexpr const char* kPointsRevoke = "revoke";

// Adds (`amount` > 0) or deducts (`amount` < 0) points with the reason.
core::Result<std::int64_t> adjust_points(db::Database& db, std::int64_t member_id, std::int64_t amount,
                                         const std::string& remark, const core::MovementSource& from);

// Reverses one hand-made record of a member of `brand_id`, once: an
// addition is taken back (refused when the member no longer holds the
// points), a deduction returned. The record and its reversal leave the
// records list.
core::Result<void> revoke_points(db::Database& db, std::int64_t brand_id, std::int64_t record_id,
                                 const core::MovementSource& from);

struct PointsQuery {
  std::int64_t member_id = 0;
  std::optional<std::int64_t> from_ms, until_ms;  // [from, until)
  std::int64_t limit = 10, offset = 0;
};

// `list`, `total`, `earned_total` and `deducted_total` over the range.
core::Result<nlohmann::json> points_records(db::Database& db, const PointsQuery& query);

}  // namespace tolvane::member
