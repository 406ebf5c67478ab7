#pragma once
// Reading and checking the staff form as the staff screen sends it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "http/api_result.h"
#include "http/request_context.h"
#include "modules/account/employees.h"

namespace tolvane::staff {

struct StaffForm {
  std::optional<std::int64_t> id;  // absent or 0 creates
  account::EmployeeFields fields;
  bool status_sent = false;
};

// Checks every field against the caller's store; `stored_keys` are the keys
// the employee already holds (an edit), the only ones the caller may pass on
// without holding them.
std::expected<StaffForm, http::ApiError> read_staff_form(db::Database& db, const http::RequestContext& ctx,
                                                         const std::vector<std::string>& stored_keys);

// The permission keys of a form: known keys only, in the order sent, once
// each; group values of the tree are dropped.
std::vector<std::string> granted_keys(const nlohmann::json& sent);

}  // namespace tolvane::staff
