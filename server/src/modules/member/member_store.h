#pragma once
// Writing members: the form, the import and the demo data all go through
// these, so the brand-wide uniqueness of mobile and card number is checked in
// one place.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "db/database.h"

namespace tolvane::member {

struct MemberFields {
  std::string name;
  std::string mobile;
  std::string avatar;
  std::string gender = "1";
  std::string number;
  std::string birthday;
  std::optional<std::int64_t> grade_id;
  std::string remark;
};

inline constexpr const char* kMobileTaken = "该手机号已被其他会员使用";
inline constexpr const char* kNumberTaken = "该会员卡号已被其他会员使用";

// kMobileTaken or kNumberTaken when another live member of the brand holds the
// mobile or the card number; nullopt when both are free.
std::expected<std::optional<std::string>, std::string> taken_by_other(db::Database& db, std::int64_t brand_id,
                                                                      const std::string& mobile,
                                                                      const std::string& number,
                                                                      std::int64_t except_id);

std::expected<std::int64_t, std::string> insert_member(db::Database& tx, std::int64_t brand_id,
                                                       std::int64_t store_id, const MemberFields& fields,
                                                       std::int64_t created_at);
std::expected<void, std::string> update_member(db::Database& tx, std::int64_t id, const MemberFields& fields);

// The member's grade, changed by a card that brings one.
std::expected<void, std::string> set_grade(db::Database& tx, std::int64_t member_id,
                                           std::optional<std::int64_t> grade_id);

}  // namespace tolvane::member

namespace tolvane::member {

// The member's picture, changed from the profile.
std::expected<void, std::string> set_avatar(db::Database& db, std::int64_t member_id,
                                            const std::string& avatar);

}  // namespace tolvane::member
