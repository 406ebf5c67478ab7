#pragma once
// Coupon templates as the deal engine and the demo data need them; the
// coupon screens' own operations build on these.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"

namespace tolvane::coupon {

struct CouponTemplate {
  std::string name;
  int type = 2;            // 1 discount, 2 deduction
  std::int64_t value = 0;  // kind 1: payable percent (78 = 7.8折); kind 2: fen
  std::int64_t min_amount = 0;
  std::int64_t max_discount = 0;
  int scope_type = 1;  // 1 all items, 2 product_ids
  std::vector<std::int64_t> product_ids;
  int valid_type = 1;  // 1 valid_days from receipt, 2 start_at..end_at
  std::int64_t valid_days = 7;
  std::optional<std::int64_t> start_at;
  std::optional<std::int64_t> end_at;
  std::int64_t per_limit = 1;
  std::int64_t total_count = 0;
  int status = 1;
  std::string remark;
};

std::expected<std::int64_t, std::string> insert_template(db::Database& tx, std::int64_t store_id,
                                                         const CouponTemplate& coupon, std::int64_t now_ms);

// The listed items of a scope-2 template (nothing for scope 1).
std::expected<void, std::string> insert_template_items(db::Database& tx, std::int64_t coupon_id,
                                                       const CouponTemplate& coupon);

// Display texts the service composes: "7.8折" / "20元", "无门槛" / "满100元可用",
// "全部项目可用" / "指定项目可用".
std::string value_text(int type, std::int64_t value);
std::string threshold_text(std::int64_t min_amount);
std::string scope_text(int scope_type);
// "领取后7天有效" / "2026-01-01 00:00 至 2026-02-01 23:59".
std::string validity_text(int valid_type, std::int64_t valid_days, std::optional<std::int64_t> start_at,
                          std::optional<std::int64_t> end_at);
// "YYYY-MM-DD HH:mm", as the coupon screens show and send times.
std::string minute_text(std::int64_t unix_ms);

}  // namespace tolvane::coupon
