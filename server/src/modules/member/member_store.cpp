/*
 * Writes the member row: a check that a mobile or number is free among the brand's live members,
 * the insert, the full update, and the updates of the grade or the avatar alone. The insert and
 * the full update store, next to the mobile, its characters reversed in mobile_rev. Each function
 * runs on the connection it is given and answers the database's error text when a statement fails.
 */
#include "modules/member/member_store.h"

#include <algorithm>

#include "core/clock.h"

namespace tolvane::member {

namespace {

// Reverses bytes, e.g. "13800001234" becomes "43210000831".
std::string reversed(std::string text) {
  std::reverse(text.begin(), text.end());
  return text;
}

// No grade is written as NULL.
db::Value grade_value(const MemberFields& fields) {
  return fields.grade_id ? db::Value{*fields.grade_id} : db::Value{};
}

}  // namespace

std::expected<std::optional<std::string>, std::string> taken_by_other(db::Database& db, std::int64_t brand_id,
                                                                      const std::string& mobile,
                                                                      const std::string& number,
                                                                      std::int64_t except_id) {
  // One query checks both values; deleted members, the member `except_id` and empty mobiles or
  // numbers never count as a clash.
  auto clash = db.query_one(
      "SELECT SUM(CASE WHEN mobile = ? THEN 1 ELSE 0 END) AS mobiles, "
      "SUM(CASE WHEN number = ? THEN 1 ELSE 0 END) AS numbers FROM members "
      "WHERE brand_id = ? AND deleted_at IS NULL AND id <> ? AND ((mobile = ? AND mobile <> '') OR "
      "(number = ? AND number <> ''))",
      {mobile, number, brand_id, except_id, mobile, number});
  if (!clash) return std::unexpected(clash.error());
  const std::optional<db::Row>& row = *clash;
  // When both values clash, the mobile is reported.
  if (row && row->integer("mobiles") > 0) return std::optional<std::string>{kMobileTaken};
  if (row && row->integer("numbers") > 0) return std::optional<std::string>{kNumberTaken};
  return std::optional<std::string>{};
}

std::expected<std::int64_t, std::string> insert_member(db::Database& tx, std::int64_t brand_id,
                                                       std::int64_t store_id, const MemberFields& f,
                                                       std::int64_t created_at) {
  auto rows = tx.query(
      "INSERT INTO members (brand_id, store_id, name, mobile, mobile_rev, avatar, gender, number, birthday, "
      "grade_id, remark, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      {brand_id, store_id, f.name, f.mobile, reversed(f.mobile), f.avatar, f.gender, f.number, f.birthday,
       grade_value(f), f.remark, created_at, created_at});
  if (!rows) return std::unexpected(rows.error());
  // A RETURNING without a row is answered as an error rather than a made-up id.
  if (rows->empty()) return std::unexpected(std::string("insert returned no id"));
  return rows->front().integer("id");
}

std::expected<void, std::string> update_member(db::Database& tx, std::int64_t id, const MemberFields& f) {
  // Every field is rewritten, so the caller passes the whole record; an id without a row changes
  // nothing and still answers success.
  auto rows = tx.query(
      "UPDATE members SET name = ?, mobile = ?, mobile_rev = ?, avatar = ?, gender = ?, number = ?, "
      "birthday = ?, grade_id = ?, remark = ?, updated_at = ? WHERE id = ?",
      {f.name, f.mobile, reversed(f.mobile), f.avatar, f.gender, f.number, f.birthday, grade_value(f),
       f.remark, core::now_ms(), id});
  if (!rows) return std::unexpected(rows.error());
  return {};
}

std::expected<void, std::string> set_grade(db::Database& tx, std::int64_t member_id,
                                           std::optional<std::int64_t> grade_id) {
  // An empty grade_id clears the grade to NULL.
  auto r = tx.query("UPDATE members SET grade_id = ?, updated_at = ? WHERE id = ?",
                    {grade_id ? db::Value{*grade_id} : db::Value{}, core::now_ms(), member_id});
  if (!r) return std::unexpected(r.error());
  return {};
}

}  // namespace tolvane::member

namespace tolvane::member {

std::expected<void, std::string> set_avatar(db::Database& db, std::int64_t member_id,
                                            const std::string& avatar) {
  // Only the avatar changes; updated_at stays as it was.
  auto done = db.query("UPDATE members SET avatar = ? WHERE id = ?", {avatar, member_id});
  if (!done) return std::unexpected(done.error());
  return {};
}

}  // namespace tolvane::member
