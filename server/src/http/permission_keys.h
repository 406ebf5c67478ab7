#pragma once
// The permission keys that exist: server/permissions/permission_keys.json,
// one table for the page and the service. A route guarded by a key not in
// it is a programming fault caught when the route is registered.
#include <string_view>

namespace tolvane::http {

// The table as written (generated source).
std::string_view permission_keys_json();
bool is_permission_key(std::string_view key);

}  // namespace tolvane::http
