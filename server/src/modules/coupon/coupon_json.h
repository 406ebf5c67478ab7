#pragma once
// Templates and member copies as the coupon screens and the member profile
// read them.
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace tolvane::coupon {

// A row of coupon_templates with `received_count` and `used_count_real`.
nlohmann::json template_json(const db::Row& row, const std::vector<std::int64_t>& product_ids);

// The listed items of the templates in `rows`, by template id.
std::expected<std::map<std::int64_t, std::vector<std::int64_t>>, std::string> template_items(
    db::Database& db, const db::Rows& rows);

// A member copy joined with its template (t_*) and holder (member_name,
// member_mobile); `status` is the copy's status as of now, an unused copy
// past its end being expired.
nlohmann::json record_json(const db::Row& row, bool show_mobile);

}  // namespace tolvane::coupon
