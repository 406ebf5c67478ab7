#pragma once
// The permission keys that guard members on the service, the same keys the
// page tests before it shows a button.
namespace tolvane::member {

inline constexpr const char* kMemberList = "member:list";
inline constexpr const char* kMemberDetail = "member:detail";  // edit, delete, restore, import
inline constexpr const char* kMemberPhone = "member:phone";

// What stands in for a member's mobile before a user without `member:phone`.
inline constexpr const char* kMaskedMobile = "****";

}  // namespace tolvane::member
