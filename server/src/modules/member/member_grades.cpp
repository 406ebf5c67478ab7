/*
 * Lists a brand's live grades for display or for choice fields, and inserts a batch of grades with
 * their sort order; discounts are stored as payable percents and shown as 折 text.
 */
#include "modules/member/member_grades.h"

#include <fmt/format.h>

#include "core/clock.h"

namespace tolvane::member {

namespace {
// 95 → "9.5", 80 → "8", 100 → "10"
std::string discount_text(std::int64_t percent) {
  return percent % 10 == 0 ? fmt::format("{}", percent / 10)
                           : fmt::format("{}.{}", percent / 10, percent % 10);
}
}  // namespace

http::ApiResult grade_list(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  bool base = f.flag("base", false);
  if (auto e = f.error()) return std::unexpected(*e);
  std::string sql =
      "SELECT g.id, g.name, g.has_discount, g.discount, g.fast_consume_discount, g.balance_only, "
      "g.item_limit, "
      "g.remark";
  // Base mode selects a constant 0 so the per-grade member count subquery is not run; its rows
  // then carry only id and name.
  sql += base ? ", 0 AS members_count"
              : ", (SELECT COUNT(*) FROM members m WHERE m.grade_id = g.id AND m.deleted_at IS NULL) AS "
                "members_count";
  sql += " FROM member_grade g WHERE g.brand_id = ? AND g.deleted_at IS NULL ORDER BY g.sort, g.id";
  auto rows = services.db.query(sql, {ctx.caller().brand_id});
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& row : *rows) {
    nlohmann::json grade{{"id", row.integer("id")}, {"name", row.text("name")}};
    if (!base) {
      grade["has_discount"] = row.integer("has_discount");
      // A grade without discount shows empty discount text whatever percent is stored.
      grade["discount"] = row.integer("has_discount") ? discount_text(row.integer("discount")) : "";
      grade["fast_consume_discount"] = row.integer("fast_consume_discount");
      grade["balance_only"] = row.integer("balance_only");
      grade["item_limit"] = row.integer("item_limit");
      grade["remark"] = row.text("remark");
      grade["members_count"] = row.integer("members_count");
    }
    list.push_back(std::move(grade));
  }
  return list;
}

std::expected<std::vector<std::int64_t>, std::string> insert_grades(db::Database& tx, std::int64_t brand_id,
                                                                    const std::vector<NewGrade>& grades) {
  std::vector<std::int64_t> ids;
  std::int64_t sort = 0;
  for (const NewGrade& grade : grades) {
    auto rows = tx.query(
        "INSERT INTO member_grade (brand_id, name, has_discount, discount, sort, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?) RETURNING id",
        {brand_id, grade.name, std::int64_t{grade.discount_percent < 100}, grade.discount_percent, ++sort,
         core::now_ms()});
    // The first failed insert ends the loop and returns its error; otherwise ids keeps the input
    // order.
    if (!rows) return std::unexpected(rows.error());
    ids.push_back(rows->front().integer("id"));
  }
  return ids;
}

}  // namespace tolvane::member
