#pragma once
// The permission tree the staff form offers: every key of the one key table,
// under its group, as `value`, `title` and `children`.
#include <nlohmann/json.hpp>

namespace tolvane::staff {

nlohmann::json permission_tree();

}  // namespace tolvane::staff
