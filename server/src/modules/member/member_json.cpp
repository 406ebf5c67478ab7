/*
 * Defines the shared member query and turns one of its rows into the member JSON. kMemberSelect
 * ends before WHERE, so callers append their own filter; it adds the grade name and two computed
 * counts to every member column. member_json formats money, times and the mobile for the caller
 * and nests the grade only when its name joined.
 */
#include "modules/member/member_json.h"

#include "core/clock.h"
#include "core/money.h"
#include "http/permission_keys.h"

namespace tolvane::member {

// products_count adds three sums: remaining on member card items, current_number of items on
// status-0 held cards except type-2 cards, and current_number of the status-0 held cards
// themselves; card_count counts card items with anything remaining.
const char* const kMemberSelect =
    "SELECT m.*, g.name AS grade_name, "
    "(SELECT COALESCE(SUM(c.remaining), 0) FROM member_card_items c WHERE c.member_id = m.id) + "
    "(SELECT COALESCE(SUM(CASE WHEN h.type = 2 THEN 0 ELSE i.current_number END), 0) FROM held_cards h "
    "JOIN held_card_items i ON i.held_card_id = h.id WHERE h.member_id = m.id AND h.status = 0) + "
    "(SELECT COALESCE(SUM(h.current_number), 0) FROM held_cards h WHERE h.member_id = m.id AND h.status = 0) "
    "AS "
    "products_count, "
    "(SELECT COUNT(*) FROM member_card_items c WHERE c.member_id = m.id AND c.remaining > 0) AS card_count "
    "FROM members m LEFT JOIN member_grade g ON g.id = m.grade_id ";

namespace {
// A null column stays JSON null instead of being formatted as a time.
nlohmann::json time_or_null(const db::Row& row, std::string_view column) {
  if (row.is_null(column)) return nullptr;
  return core::format_time(row.integer(column));
}
}  // namespace

nlohmann::json member_json(const db::Row& row, bool show_mobile) {
  nlohmann::json grade = nullptr;
  // The grade object is null when the member has no grade or the LEFT JOIN found no grade row; the
  // join does not filter deleted grades, so a deleted grade's name still shows.
  if (!row.is_null("grade_id") && !row.is_null("grade_name"))
    grade = {{"id", row.integer("grade_id")}, {"name", row.text("grade_name")}};
  // product_count repeats products_count under a second key.
  return {
      {"id", row.integer("id")},
      {"store_id", row.integer("store_id")},
      {"name", row.text("name")},
      {"mobile", http::shown_mobile(row.text("mobile"), show_mobile)},
      {"avatar", row.text("avatar")},
      {"gender", row.text("gender")},
      {"number", row.text("number")},
      {"birthday", row.text("birthday")},
      {"grade_id",
       row.is_null("grade_id") ? nlohmann::json(nullptr) : nlohmann::json(row.integer("grade_id"))},
      {"grade", grade},
      {"remark", row.text("remark")},
      {"balance", core::format_yuan(row.integer("balance"))},
      {"products_count", row.integer("products_count")},
      {"card_count", row.integer("card_count")},
      {"product_count", row.integer("products_count")},
      {"integral", row.integer("integral")},
      {"total_recharge_amount", core::format_yuan(row.integer("total_recharge_amount"))},
      {"total_consume_amount", core::format_yuan(row.integer("total_consume_amount"))},
      {"total_consume_times", row.integer("total_consume_times")},
      {"first_consume_at", time_or_null(row, "first_consume_at")},
      {"last_consume_at", time_or_null(row, "last_consume_at")},
      {"openid", row.text("openid")},
      {"unionid", row.text("unionid")},
      {"pid", row.integer("pid")},
      {"created_at", core::format_time(row.integer("created_at"))},
      {"updated_at", core::format_time(row.integer("updated_at"))},
      {"deleted_at", time_or_null(row, "deleted_at")},
  };
}

}  // namespace tolvane::member
