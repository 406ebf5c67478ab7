#pragma once
// The store-wide coupon switch. Off, no member copy is offered at the
// counter and none is handed out; copies already held stay as they are.
#include <cstdint>
#include <expected>
#include <string>

#include "db/database.h"

namespace tolvane::coupon {

inline constexpr const char* kCouponsOff = "优惠券功能已关闭";

std::expected<bool, std::string> coupons_enabled(db::Database& db, std::int64_t store_id);
std::expected<void, std::string> set_coupons_enabled(db::Database& db, std::int64_t store_id, bool enabled);

}  // namespace tolvane::coupon
