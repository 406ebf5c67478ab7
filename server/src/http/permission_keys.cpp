/*
 * Answers whether a key appears in the generated permission table. The table's JSON is parsed
 * once, on first use, into a set of the keys listed under each group.
 */
#include "http/permission_keys.h"

#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace tolvane::http {

bool is_permission_key(std::string_view key) {
  static const std::set<std::string, std::less<>> keys = [] {
    std::set<std::string, std::less<>> all;
    auto table = nlohmann::json::parse(permission_keys_json());
    for (const auto& group : table.at("groups"))
      for (const auto& entry : group.at("keys")) all.insert(entry.at("key").get<std::string>());
    return all;
  }();
  return keys.contains(key);
}

}  // namespace tolvane::http
