#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "modules/module.h"

namespace tolvane::member {

// POST /api/store/member/grade/list: the brand's grades, not paged; `base`
// true leaves out the member counts that choice fields do not show.
http::ApiResult grade_list(modules::Services& services, http::RequestContext& ctx);

struct NewGrade {
  std::string name;
  std::int64_t discount_percent = 100;  // 95 = 9.5折
};
std::expected<std::vector<std::int64_t>, std::string> insert_grades(db::Database& tx, std::int64_t brand_id,
                                                                    const std::vector<NewGrade>& grades);

}  // namespace tolvane::member
