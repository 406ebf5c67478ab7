/*
 * Reads the stock screens' data with SQL scoped to the caller's store_id and shapes each row into
 * the JSON the screens expect. Each paged list is counted with db::bounded_total first, using the
 * same WHERE clause and parameters. The LIMIT and OFFSET parameters are appended only after that
 * count, and paged() wraps the rows with the totals and the paging echo. Change records build
 * their joins from the filter: the count carries only the joins the filter needs, and the row
 * query adds the joins still missing for display.
 */
#include "modules/stock/stock_queries.h"

#include "core/clock.h"
#include "core/money.h"
#include "db/list_total.h"
#include "db/substring_search.h"
#include "modules/product/stock_vouchers.h"

namespace tolvane::stock {

namespace {

// total and total_more come straight from bounded_total; page and perPage echo the paging read
// from the request.
nlohmann::json paged(nlohmann::json list, const db::ListTotal& total, const http::Paging& paging) {
  return {{"list", std::move(list)},
          {"total", total.total},
          {"total_more", total.more},
          {"page", paging.page},
          {"perPage", paging.size}};
}

// The direction column is exposed as "type", which voucher_detail's route reads for its permission
// check.
nlohmann::json voucher_json(const db::Row& v) {
  return {{"id", v.integer("id")},
          {"order_no", v.text("order_no")},
          {"type", v.text("direction")},
          {"sub_type", v.text("sub_type")},
          {"sub_type_text", product::sub_type_text(v.text("sub_type"))},
          {"date", core::format_time(v.integer("date_at"))},
          {"operator", v.text("operator_name")},
          {"remark", v.text("remark")},
          {"created_at", core::format_time(v.integer("created_at"))}};
}

}  // namespace

core::Result<nlohmann::json> list_vouchers(db::Database& db, std::int64_t store_id,
                                           const std::string& direction, const std::string& keyword,
                                           const http::Paging& paging) {
  // store_id is in every WHERE clause, so one store never lists another's vouchers.
  std::string where = " WHERE store_id = ? AND direction = ?";
  db::Params params{store_id, direction};
  if (!keyword.empty()) {
    where += " AND order_no LIKE ? ESCAPE '\\'";
    params.emplace_back(db::like_contains(keyword));
  }
  // Counted before the paging parameters are appended, since the count query has no LIMIT or
  // OFFSET placeholders.
  auto total = db::bounded_total(db, "SELECT id FROM stock_vouchers" + where, params);
  if (!total) return core::storage_failure(total.error());
  params.emplace_back(paging.size);
  params.emplace_back(paging.offset());
  // Newest first by id; with size 10 the second page skips the first ten rows.
  auto rows = db.query("SELECT * FROM stock_vouchers" + where + " ORDER BY id DESC LIMIT ? OFFSET ?", params);
  if (!rows) return core::storage_failure(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& v : *rows) list.push_back(voucher_json(v));
  return paged(std::move(list), *total, paging);
}

core::Result<nlohmann::json> voucher_detail(db::Database& db, std::int64_t store_id, std::int64_t id) {
  auto found = db.query_one("SELECT * FROM stock_vouchers WHERE id = ? AND store_id = ?", {id, store_id});
  if (!found) return core::storage_failure(found.error());
  // found holds an optional row, so a storage error and an unknown id give different results.
  if (!*found) return core::missing("单据不存在");
  nlohmann::json voucher = voucher_json(**found);
  // Lines come from the movements booked under this voucher, in movement id order.
  auto lines = db.query(
      "SELECT m.product_id, p.name, m.amount, m.price FROM stock_movements m JOIN products p ON p.id = "
      "m.product_id "
      "WHERE m.voucher_id = ? ORDER BY m.id",
      {id});
  if (!lines) return core::storage_failure(lines.error());
  nlohmann::json products = nlohmann::json::array();
  for (const db::Row& l : *lines) {
    // Amounts are signed by direction, so an outbound line stored as -5 is shown as quantity 5.
    std::int64_t amount = l.integer("amount");
    products.push_back({{"product_id", l.integer("product_id")},
                        {"name", l.text("name")},
                        {"quantity", amount < 0 ? -amount : amount},
                        {"price", core::format_yuan(l.integer("price"))}});
  }
  voucher["products"] = std::move(products);
  return voucher;
}

core::Result<nlohmann::json> change_records(db::Database& db, std::int64_t store_id,
                                            const HistoryFilter& filter, const http::Paging& paging) {
  // The count joins only what the filter needs, so an unfiltered count
  // walks one index.
  std::string joins;
  // The direction filter uses the sign of the amount: "in" keeps positive amounts and "out" keeps
  // negative ones. With an empty direction neither condition is added.
  std::string where = " WHERE m.store_id = ?";
  db::Params params{store_id};
  if (filter.product_id) {
    where += " AND m.product_id = ?";
    params.emplace_back(*filter.product_id);
  }
  if (filter.direction == "in") where += " AND m.amount > 0";
  if (filter.direction == "out") where += " AND m.amount < 0";
  if (!filter.words.empty()) {
    // The products join is needed here only for the name and barcode search; one pattern is bound
    // twice, once for each LIKE.
    joins += " JOIN products p ON p.id = m.product_id";
    where += " AND (p.name LIKE ? ESCAPE '\\' OR p.bar_code LIKE ? ESCAPE '\\')";
    params.emplace_back(db::like_contains(filter.words));
    params.emplace_back(db::like_contains(filter.words));
  }
  if (filter.from_ms || filter.to_ms) {
    // The date range is the voucher's business date, so this inner join leaves out movements with
    // no voucher whenever a date filter is set.
    joins += " JOIN stock_vouchers v ON v.id = m.voucher_id";
    if (filter.from_ms) {
      where += " AND v.date_at >= ?";
      params.emplace_back(*filter.from_ms);
    }
    if (filter.to_ms) {
      where += " AND v.date_at < ?";
      params.emplace_back(*filter.to_ms);
    }
  }
  // The count uses only the joins the filter added, so an unfiltered count reads stock_movements
  // alone.
  auto total = db::bounded_total(db, "SELECT m.id FROM stock_movements m" + joins + where, params);
  if (!total) return core::storage_failure(total.error());

  std::string from = " FROM stock_movements m";
  // The products join is added only if the filter did not already add it, because the product name
  // is always shown.
  if (joins.find("products p") == std::string::npos) from += " JOIN products p ON p.id = m.product_id";
  // A LEFT join keeps movements without a voucher in the unfiltered list; their voucher columns
  // come back null.
  if (joins.find("stock_vouchers v") == std::string::npos)
    from += " LEFT JOIN stock_vouchers v ON v.id = m.voucher_id";
  // Appended after the count, as in list_vouchers, so the count's placeholders still match.
  params.emplace_back(paging.size);
  params.emplace_back(paging.offset());
  auto rows = db.query(
      "SELECT m.id, m.product_id, p.name AS product_name, m.amount, m.price, m.stock_after, m.created_at, "
      "v.order_no, v.sub_type, v.date_at, v.operator_name, v.remark" +
          from + joins + where + " ORDER BY m.id DESC LIMIT ? OFFSET ?",
      params);
  if (!rows) return core::storage_failure(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& r : *rows) {
    std::int64_t amount = r.integer("amount");
    // The voucher columns are null for movements without a voucher, and each one falls back to an
    // empty string.
    std::string sub_type = r.is_null("sub_type") ? std::string() : r.text("sub_type");
    // Without a voucher date, the movement's own creation time is shown instead.
    std::int64_t at = r.is_null("date_at") ? r.integer("created_at") : r.integer("date_at");
    list.push_back({{"id", r.integer("id")},
                    {"order_no", r.is_null("order_no") ? std::string() : r.text("order_no")},
                    {"product", {{"id", r.integer("product_id")}, {"name", r.text("product_name")}}},
                    {"transaction_type", amount > 0 ? "in" : "out"},
                    {"quantity", amount < 0 ? -amount : amount},
                    {"price", core::format_yuan(r.integer("price"))},
                    {"stock_after", r.integer("stock_after")},
                    {"remark", r.is_null("remark") ? std::string() : r.text("remark")},
                    {"transaction",
                     {{"sub_type", sub_type},
                      {"sub_type_text", product::sub_type_text(sub_type)},
                      {"date", core::format_time(at)},
                      {"operator", r.is_null("operator_name") ? std::string() : r.text("operator_name")}}}});
  }
  return paged(std::move(list), *total, paging);
}

}  // namespace tolvane::stock
