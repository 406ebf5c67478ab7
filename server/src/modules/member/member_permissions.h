#pragma once
// The permission keys that guard members on the service, the same keys the
// page tests before it shows a button.
#include <string>

namespace tolvane::member {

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

}  // namespace tolvane::member
