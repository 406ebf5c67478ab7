#pragma once
// Handing copies of a template out to members from the back office.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "http/api_result.h"

namespace tolvane::coupon {

struct HandOut {
  std::int64_t coupon_id = 0;
  std::vector<std::int64_t> member_ids;  // empty with to_all
  bool to_all = false;
  std::int64_t count = 1;  // copies per member
  std::optional<std::int64_t> operator_id;
};

struct HandedOut {
  std::int64_t members = 0, copies = 0;
  std::int64_t at_limit = 0;  // members skipped: they hold the per-member limit
  bool sold_out = false;      // the volume ran out on the way
};

// One transaction: each member gets up to `count` copies, never past the
// template's per-member limit, until its volume runs out. A template off
// sale, past its period or switched off with the store's coupons is refused,
// and so is a hand-out that would give nobody anything.
std::expected<HandedOut, http::ApiError> hand_out(db::Database& db, std::int64_t store_id,
                                                  std::int64_t brand_id, const HandOut& request,
                                                  std::int64_t now_ms);

// "已向 2 位会员发放 3 张，1 位会员已达每人限领".
std::string hand_out_message(const HandedOut& done);

}  // namespace tolvane::coupon
