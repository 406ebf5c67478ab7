#pragma once
// The coupons a member holds in a store and can use now, with the texts the
// counter shows for them, and issuing a copy of a template to a member.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "modules/coupon/coupon_offer.h"

namespace tolvane::coupon {

struct HeldCoupon {
  CouponOffer offer;
  std::string name;
  std::string value_text;
  std::string threshold_text;
  std::string scope_text;
  std::string validity_text;
};

// Columns and join that bring a member's unused copies valid at a time into a
// query over `members m`: the join takes the store id and the time twice.
// Nothing is offered while the store has coupons switched off.
inline constexpr const char* kHeldCouponColumns =
    "mc.id AS mc_id, mc.expire_at AS mc_expire_at, t.id AS mc_coupon_id, t.name AS mc_name, t.type AS "
    "mc_type, "
    "t.value AS mc_value, t.min_amount AS mc_min_amount, t.max_discount AS mc_max_discount, "
    "t.scope_type AS mc_scope_type";
inline constexpr const char* kHeldCouponJoin =
    "LEFT JOIN member_coupons mc ON mc.member_id = m.id AND mc.store_id = ? AND mc.status = 0 "
    "AND (mc.expire_at IS NULL OR mc.expire_at > ?) AND (mc.valid_from IS NULL OR mc.valid_from <= ?) "
    "AND NOT EXISTS (SELECT 1 FROM coupon_settings cs WHERE cs.store_id = mc.store_id AND cs.enabled = 0) "
    "LEFT JOIN coupon_templates t ON t.id = mc.coupon_id";

// Reads the coupons of rows selected with kHeldCouponColumns (rows without a
// copy are skipped) and the items of those limited to items.
std::expected<std::vector<HeldCoupon>, std::string> read_held_coupons(db::Database& db, const db::Rows& rows);

inline constexpr const char* kSoldOut = "优惠券已发完";

// Books one copy of template `coupon_id` for the member (validity fixed from
// the template now) and counts it as issued; answers the copy's id, or
// kSoldOut when the template's volume has no copy left (or it is gone). The
// 'issue' movement names `operator_id` when a user handed it out.
std::expected<std::int64_t, std::string> issue_coupon(db::Database& tx, std::int64_t store_id,
                                                      std::int64_t coupon_id, std::int64_t member_id,
                                                      int source, std::int64_t now_ms,
                                                      std::optional<std::int64_t> operator_id = std::nullopt);

}  // namespace tolvane::coupon
