/*
 * Handles saving, showing and soft-deleting a brand's member grades. The form checks the request
 * fields in read_grade, confirms that an edited grade belongs to the caller's brand and that every
 * linked product is a live product of the caller's store, then writes the grade row and its item
 * links in one transaction. Links are scoped to the caller's store on both write and read, while
 * the grade row itself is brand-wide. Deletion refuses while members or card templates still point
 * at the grade, and reports that refusal only after the transaction ends.
 */
#include "modules/member/grade_form.h"

#include <set>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/mobile.h"
#include "core/text_rules.h"
#include "modules/member/grade_rules.h"

namespace tolvane::member {

namespace {

constexpr const char* kGradeMissing = "会员等级不存在";

// Holds the checked form values; discount stays 100 (full price) unless has_discount is set, and
// product_ids keeps each id once, in first-seen order.
struct GradeFields {
  std::string name, remark;
  bool has_discount = false, fast_consume_discount = false, balance_only = false, item_limit = false;
  std::int64_t discount = 100;
  std::vector<std::int64_t> product_ids;
};

// The body fields are read first and their collected error is reported before any content check,
// so a malformed field wins over an empty name; the discount and product_ids come from the raw
// JSON instead.
std::expected<GradeFields, http::ApiError> read_grade(http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  GradeFields g;
  g.name = std::string(core::trim(f.optional_text("name")));
  g.remark = std::string(core::trim(f.optional_text("remark")));
  g.has_discount = f.flag("has_discount", false);
  g.fast_consume_discount = f.flag("fast_consume_discount", false);
  g.balance_only = f.flag("balance_only", false);
  g.item_limit = f.flag("item_limit", false);
  if (auto e = f.error()) return std::unexpected(*e);
  if (g.name.empty()) return http::bad_request("请输入等级名称");
  if (core::char_count(g.name) > 10) return http::bad_request("等级名称最多 10 个字");
  if (core::char_count(g.remark) > 10) return http::bad_request("备注最多 10 个字");
  // A grade without discount keeps whatever the field held out of the price.
  if (g.has_discount) {
    // Example: "9.5" becomes 95; without has_discount this field is never parsed, so whatever it
    // holds cannot refuse the save and 100 is kept.
    auto percent = read_grade_discount(ctx.json().value("discount", nlohmann::json()));
    if (!percent) return http::bad_request(percent.error());
    g.discount = *percent;
  }
  const nlohmann::json& ids = ctx.json().value("product_ids", nlohmann::json::array());
  // A present product_ids of any other type is refused even when item_limit is off; null passes.
  if (!ids.is_array() && !ids.is_null()) return http::bad_request("参数 product_ids 格式错误，应为列表");
  // With item_limit off the list is dropped, so product_ids stays empty and replace_links clears
  // this store's links for the grade.
  if (g.item_limit && ids.is_array()) {
    std::set<std::int64_t> seen;
    for (const nlohmann::json& id : ids) {
      if (!id.is_number_integer()) return http::bad_request("参数 product_ids 格式错误，应为整数列表");
      // Duplicates are skipped: [3, 5, 3] stores 3 and 5 once each.
      if (seen.insert(id.get<std::int64_t>()).second) g.product_ids.push_back(id.get<std::int64_t>());
    }
  }
  return g;
}

// The grade of the caller's brand, or nullopt.
std::expected<bool, std::string> grade_exists(db::Database& db, std::int64_t brand_id, std::int64_t id) {
  // Yields true or false for a live grade of this brand (soft-deleted ones count as missing), or
  // the query error string; grade_destroy passes its transaction here.
  auto row = db.query_one("SELECT id FROM member_grade WHERE id = ? AND brand_id = ? AND deleted_at IS NULL",
                          {id, brand_id});
  if (!row) return std::unexpected(row.error());
  return row->has_value();
}

// Links are kept per store: this store's products are replaced by the ones
// chosen, the links another store of the brand made stay.
std::expected<void, std::string> replace_links(db::Database& tx, std::int64_t grade_id, std::int64_t store_id,
                                               const std::vector<std::int64_t>& product_ids) {
  // Deletes only links whose product belongs to store_id, then inserts the chosen ids, both
  // through the same tx so they stand or fall together.
  auto removed = tx.query(
      "DELETE FROM member_grade_items WHERE grade_id = ? AND product_id IN "
      "(SELECT id FROM products WHERE store_id = ?)",
      {grade_id, store_id});
  if (!removed) return std::unexpected(removed.error());
  for (std::int64_t product_id : product_ids) {
    auto added = tx.query("INSERT INTO member_grade_items (grade_id, product_id) VALUES (?, ?)",
                          {grade_id, product_id});
    if (!added) return std::unexpected(added.error());
  }
  return {};
}

}  // namespace

http::ApiResult grade_form(modules::Services& services, http::RequestContext& ctx) {
  const http::Caller& caller = ctx.caller();
  std::optional<std::int64_t> id = ctx.body().optional_integer("id");
  // A zero or negative id means create, the same as no id.
  if (id && *id <= 0) id.reset();
  auto grade = read_grade(ctx);
  if (!grade) return std::unexpected(grade.error());
  // Ownership is checked here because the UPDATE below filters by id alone.
  if (id) {
    auto exists = grade_exists(services.db, caller.brand_id, *id);
    if (!exists) return http::internal_error(exists.error());
    if (!*exists) return http::not_found(kGradeMissing);
  }
  // Every linked product must be a live product of the caller's store; one missing id refuses the
  // whole save before anything is written.
  for (std::int64_t product_id : grade->product_ids) {
    auto found =
        services.db.query_one("SELECT id FROM products WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                              {product_id, caller.store_id});
    if (!found) return http::internal_error(found.error());
    if (!*found) return http::bad_request("所选折扣项目不存在");
  }
  const GradeFields& g = *grade;
  auto done = services.db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    std::int64_t grade_id = 0;
    // Parameter order follows the column lists of both statements; the edit appends the id for
    // WHERE, the insert appends created_at.
    db::Params values{g.name,
                      std::int64_t{g.has_discount},
                      g.discount,
                      std::int64_t{g.fast_consume_discount},
                      std::int64_t{g.balance_only},
                      std::int64_t{g.item_limit},
                      g.remark};
    if (id) {
      values.emplace_back(*id);
      auto r = tx.query(
          "UPDATE member_grade SET name = ?, has_discount = ?, discount = ?, fast_consume_discount = ?, "
          "balance_only = ?, item_limit = ?, remark = ? WHERE id = ?",
          values);
      if (!r) return std::unexpected(r.error());
      grade_id = *id;
    } else {
      values.emplace_back(core::now_ms());
      auto r = tx.query(
          "INSERT INTO member_grade (brand_id, name, has_discount, discount, fast_consume_discount, "
          "balance_only, item_limit, remark, sort, created_at) VALUES (" +
              std::to_string(caller.brand_id) + ", ?, ?, ?, ?, ?, ?, ?, 0, ?) RETURNING id",
          values);
      if (!r) return std::unexpected(r.error());
      grade_id = r->front().integer("id");
    }
    // The link result becomes the transaction's result, so a link failure fails the whole save.
    return replace_links(tx, grade_id, caller.store_id, g.product_ids);
  });
  if (!done) return http::internal_error(done.error());
  return nlohmann::json();
}

// Lists only links to live products of the caller's store, ordered by id; type 2 rows go to
// link_service_ids and every other type to link_product_ids.
http::ApiResult grade_detail(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  auto exists = grade_exists(services.db, ctx.caller().brand_id, id);
  if (!exists) return http::internal_error(exists.error());
  if (!*exists) return http::not_found(kGradeMissing);
  auto rows = services.db.query(
      "SELECT p.id, p.type, p.name FROM member_grade_items i JOIN products p ON p.id = i.product_id "
      "WHERE i.grade_id = ? AND p.store_id = ? AND p.deleted_at IS NULL ORDER BY p.id",
      {id, ctx.caller().store_id});
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json services_list = nlohmann::json::array(), goods = nlohmann::json::array();
  for (const db::Row& row : *rows) {
    nlohmann::json entry{{"product_id", row.integer("id")}, {"name", row.text("name")}};
    (row.integer("type") == 2 ? services_list : goods).push_back(std::move(entry));
  }
  return nlohmann::json{{"id", id}, {"link_service_ids", services_list}, {"link_product_ids", goods}};
}

http::ApiResult grade_destroy(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  const http::Caller& caller = ctx.caller();
  std::optional<http::ApiError> refusal;
  // The checks and the soft delete share one transaction; refusals are stored in refusal while the
  // lambda returns success, so a database error is reported first and a refusal only after the
  // transaction finishes.
  auto done = services.db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    auto exists = grade_exists(tx, caller.brand_id, id);
    if (!exists) return std::unexpected(exists.error());
    if (!*exists) {
      refusal = http::ApiError{http::kNotFound, kGradeMissing};
      return {};
    }
    // A grade still held, or still brought by a card on sale, would leave
    // members or future sales pointing at a grade nobody can see.
    auto held =
        tx.query_one("SELECT COUNT(*) AS n FROM members WHERE grade_id = ? AND deleted_at IS NULL", {id});
    if (!held) return std::unexpected(held.error());
    if (std::int64_t n = (*held)->integer("n"); n > 0) {
      refusal =
          http::ApiError{http::kBadRequest, fmt::format("该等级下还有 {} 位会员，请先调整他们的等级", n)};
      return {};
    }
    auto on_sale = tx.query_one(
        "SELECT COUNT(*) AS n FROM card_templates WHERE grade_id = ? AND deleted_at IS NULL", {id});
    if (!on_sale) return std::unexpected(on_sale.error());
    // Card templates are counted whatever their sale state, as long as they are not deleted.
    if ((*on_sale)->integer("n") > 0) {
      refusal = http::ApiError{http::kBadRequest, "该等级已被储值卡项使用，不能删除"};
      return {};
    }
    // Only deleted_at is set; the row and its item links remain.
    auto r = tx.query("UPDATE member_grade SET deleted_at = ? WHERE id = ?", {core::now_ms(), id});
    if (!r) return std::unexpected(r.error());
    return {};
  });
  if (!done) return http::internal_error(done.error());
  if (refusal) return std::unexpected(*refusal);
  return nlohmann::json();
}

}  // namespace tolvane::member
