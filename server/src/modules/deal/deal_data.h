#pragma once
// Loads what a deal is priced on — the products, the member with grade,
// coupons and points, the store's points rules — for the caller's store.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "core/refusal.h"
#include "db/database.h"
#include "modules/coupon/member_coupons.h"
#include "modules/deal/deal_request.h"
#include "modules/deal/pricing.h"
#include "modules/points/points_settings.h"

namespace tolvane::deal {

struct LineProduct {
  std::string name;
  std::string image;
  std::int64_t stock = 0;
};

struct LoadedDeal {
  DealInput input;
  std::vector<LineProduct> products;  // one per request line
  std::string member_name, member_mobile, member_avatar;
  std::int64_t member_balance = 0;  // as stored
  std::vector<coupon::HeldCoupon> coupons;
  points::PointsSettings points;
};

// Refuses unknown products and a member outside the caller's brand as "not
// found"; storage failures come back as internal errors.
core::Result<LoadedDeal> load_deal(db::Database& db, std::int64_t store_id, std::int64_t brand_id,
                                   const DealRequest& request, std::int64_t now_ms);

}  // namespace tolvane::deal
