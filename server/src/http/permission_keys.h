#pragma once
// The permission keys that exist: server/permissions/permission_keys.json,
// one table for the page and the service. A route guarded by a key not in
// it is a programming fault caught when the route is registered.
#include <string>
#include <string_view>

namespace tolvane::http {

// The table as written (generated source).
std::string_view permission_keys_json();
bool is_permission_key(std::string_view key);

// Keys more than one module guards with.
inline constexpr const char* kMemberList = "member:list";
inline constexpr const char* kMemberDetail = "member:detail";  // edit, delete, restore, import
inline constexpr const char* kMemberPhone = "member:phone";
// The cashier registers customers from the counter's member picker.
inline constexpr const char* kTradeOrder = "trade:order";

// What stands in for a member's mobile before a user without `member:phone`.
inline constexpr const char* kMaskedMobile = "****";

// A stored mobile as a user sees it: "****" without `member:phone` (an empty
// one stays empty, so that "no mobile" still reads as such).
inline std::string shown_mobile(const std::string& mobile, bool show_mobile) {
  return show_mobile || mobile.empty() ? mobile : kMaskedMobile;
}

}  // namespace tolvane::http
