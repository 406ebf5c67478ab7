#pragma once
// Employees are users of their store (role "staff"): they sign in with their
// own mobile and password and act with the keys granted to them. Only this
// module writes users; the staff screen's routes call these.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"

namespace tolvane::account {

struct EmployeeFields {
  std::string name;
  std::string avatar;
  std::string mobile;
  std::optional<std::int64_t> job_id;
  std::string job_name;
  // Absent: an edit keeps the stored password; a new employee gets none and
  // cannot sign in until one is set.
  std::optional<std::string> password_hash;
  bool enabled = true;
  std::vector<std::string> permissions;
};

// True when another live user holds the mobile.
std::expected<bool, std::string> mobile_taken(db::Database& db, const std::string& mobile,
                                              std::int64_t except_user_id);
std::expected<std::int64_t, std::string> create_employee(db::Database& tx, std::int64_t store_id,
                                                         const EmployeeFields& fields);
std::expected<void, std::string> update_employee(db::Database& tx, std::int64_t id,
                                                 const EmployeeFields& fields);
// Closes the account (status 2) and frees its mobile for someone else; the
// row stays because orders name it as operator.
std::expected<void, std::string> remove_employee(db::Database& tx, std::int64_t id);

// Keeps the position name shown with each employee in step with the position.
std::expected<void, std::string> rename_job_of_employees(db::Database& tx, std::int64_t job_id,
                                                         const std::string& name);

}  // namespace tolvane::account
