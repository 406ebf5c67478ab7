#pragma once
// Creating a brand with its head store and owner: registration and the demo
// data both start a tenant this way.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "db/database.h"

namespace tolvane::account {

struct NewUser {
  std::int64_t store_id = 0;
  std::string mobile;
  std::string password_hash;
  std::string name;
  std::string job;
  std::string role;
  bool is_admin = false;
  bool is_brand_admin = false;
  std::vector<std::string> permissions;
};

struct NewTenant {
  std::int64_t brand_id = 0;
  std::int64_t store_id = 0;
  std::int64_t owner_id = 0;
};

std::expected<std::int64_t, std::string> insert_store(db::Database& tx, std::int64_t brand_id,
                                                      const std::string& name,
                                                      std::optional<std::int64_t> industry_id, bool is_main);
std::expected<std::int64_t, std::string> insert_user(db::Database& tx, const NewUser& user);

// Brand named after the store, the head store, and its owner as brand
// administrator holding every permission.
std::expected<NewTenant, std::string> create_tenant(db::Database& tx, const std::string& store_name,
                                                    std::optional<std::int64_t> industry_id,
                                                    const std::string& mobile,
                                                    const std::string& password_hash,
                                                    const std::string& owner_name);

}  // namespace tolvane::account
