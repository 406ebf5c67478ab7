#pragma once
// A coupon a member holds, as pricing weighs it: the deal's pricing reads it,
// the coupon module fills it from the member's copies.
#include <cstdint>
#include <set>

namespace tolvane::coupon {

struct CouponOffer {
  std::int64_t id = 0;  // the member coupon
  int type = 2;         // 1 discount (value = payable percent), 2 deduction (value in fen)
  std::int64_t value = 0;
  std::int64_t min_amount = 0;
  std::int64_t max_discount = 0;  // kind 1 only; 0 = no cap
  bool all_items = true;
  std::set<std::int64_t> product_ids;
};

}  // namespace tolvane::coupon
