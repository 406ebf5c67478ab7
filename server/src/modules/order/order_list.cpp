#include "modules/order/order_list.h"

#include <algorithm>
#include <map>
#include <optional>

#include "core/clock.h"
#include "core/mobile.h"
#include "core/money.h"
#include "db/list_total.h"
#include "db/short_grams.h"
#include "db/substring_search.h"
#include "http/paging.h"
#include "http/permission_keys.h"
#include "modules/order/order_record.h"

namespace tolvane::order {

namespace {

constexpr std::int64_t kMaxPageSize = 100;
constexpr char kNewestFirst[] = " ORDER BY orders.created_at DESC, orders.id DESC";

// The local midnight that starts the day "YYYY-MM-DD", `days_after` days
// later (1 gives the exclusive end of a range that ends on that day).
std::optional<std::int64_t> day_start_ms(const nlohmann::json& value, int days_after) {
  if (!value.is_string() || value.get_ref<const std::string&>().size() != 10) return std::nullopt;
  return core::local_time_ms(value.get_ref<const std::string&>(), days_after);
}

// Column searched for each search type, and its short pieces where it has
// them; the words match anywhere in it, so the tail of an order number or a
// mobile finds it too. One or two digits of a number or a mobile match so
// many orders that the newest-first scan fills a page at once and counts to
// the bound soon, so only the customer's name keeps pieces (each kept piece
// costs every sale a write).
struct SearchColumn {
  std::string_view name;
  std::optional<db::GramField> pieces;
};
std::optional<SearchColumn> search_column(const std::string& type) {
  if (type == "order_no") return SearchColumn{"order_number", std::nullopt};
  if (type == "mobile") return SearchColumn{"member_mobile", std::nullopt};
  if (type == "name") return SearchColumn{"member_name", db::GramField::kOrderName};
  return std::nullopt;
}

// The lines of the listed orders, fetched in one query.
std::expected<std::map<std::int64_t, nlohmann::json>, std::string> lines_of(db::Database& db,
                                                                            const db::Rows& orders) {
  std::map<std::int64_t, nlohmann::json> lines;
  if (orders.empty()) return lines;
  std::string marks;
  db::Params ids;
  for (const db::Row& o : orders) {
    marks += marks.empty() ? "?" : ", ?";
    ids.emplace_back(o.integer("id"));
    lines[o.integer("id")] = nlohmann::json::array();
  }
  auto rows = db.query("SELECT id, order_id, product_name, number FROM order_products WHERE order_id IN (" +
                           marks + ") ORDER BY order_id, sort, id",
                       ids);
  if (!rows) return std::unexpected(rows.error());
  for (const db::Row& l : *rows)
    lines[l.integer("order_id")].push_back(
        {{"id", l.integer("id")}, {"product_name", l.text("product_name")}, {"number", l.integer("number")}});
  auto card_rows = db.query("SELECT id, order_id, name, number FROM order_card_lines WHERE order_id IN (" +
                                marks + ") ORDER BY order_id, id",
                            ids);
  if (!card_rows) return std::unexpected(card_rows.error());
  for (const db::Row& l : *card_rows)
    lines[l.integer("order_id")].push_back(
        {{"id", l.integer("id")}, {"product_name", l.text("name")}, {"number", l.integer("number")}});
  return lines;
}

}  // namespace

http::ApiResult order_list(db::Database& db, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  http::Paging paging = http::read_paging(f, 10);
  paging.size = std::min(paging.size, kMaxPageSize);
  std::string search_type = f.optional_text("searchType", "order_no");
  std::string words(core::trim(f.optional_text("words")));
  std::optional<std::int64_t> member_id = f.optional_integer("member_id");
  if (auto e = f.error()) return std::unexpected(*e);
  auto column = search_column(search_type);
  if (!column) return http::bad_request("搜索类型错误");
  bool show_mobile = ctx.has_permission(http::kMemberPhone);

  std::string where = " WHERE store_id = ? AND deleted_at IS NULL";
  db::Params params{ctx.caller().store_id};
  // One member's orders, for his profile.
  if (member_id && *member_id > 0) {
    where += " AND orders.member_id = ?";
    params.emplace_back(*member_id);
  }
  if (const auto& range = ctx.json().value("created_at", nlohmann::json());
      !range.is_null() && !(range.is_array() && range.empty())) {
    auto from = range.is_array() && range.size() == 2 ? day_start_ms(range[0], 0) : std::nullopt;
    auto to = range.is_array() && range.size() == 2 ? day_start_ms(range[1], 1) : std::nullopt;
    if (!from || !to) return http::bad_request("开单时间范围格式错误");
    where += " AND created_at >= ? AND created_at < ?";
    params.emplace_back(*from);
    params.emplace_back(*to);
  }
  // Scanning newest first and testing each order finds the page of a broad
  // search at once but reads every order for a rare one; an index (trigrams
  // for three characters or more, the customer name's short pieces for
  // fewer) finds a rare one at once. The index counts (to the bound) and,
  // while the matches stay under it, gives the ids of the orders to fetch by
  // key and sort; a broader search, or one no index serves, pages by the scan.
  std::string scan_where = where;
  db::Params scan_params = params;
  std::optional<db::GramIds> matched;
  std::optional<db::SubstringMatch> scan;
  if (!words.empty()) {
    // Trying digits against masked numbers would reveal them.
    if (search_type == "mobile" && !show_mobile) return http::fail(http::kForbidden, "没有查看手机号的权限");
    scan = db::scanned_substring("orders", {column->name}, words);
    scan_where += " AND " + scan->condition;
    scan_params.insert(scan_params.end(), scan->params.begin(), scan->params.end());
    std::int64_t store = ctx.caller().store_id;
    auto ids_of = [&](const db::SubstringMatch& match) {
      db::GramIds ids{"SELECT " + match.id + " AS id FROM " + match.from + where + " AND " + match.condition,
                      params};
      ids.params.insert(ids.params.end(), match.params.begin(), match.params.end());
      return ids;
    };
    // A short search with nothing else to check reads the pieces' index
    // alone, without touching an order.
    if (db::served_by_trigrams(words))
      matched = ids_of(db::indexed_substring(db, {"orders", "orders_fts"}, {column->name}, words));
    else if (column->pieces)
      matched = params.size() == 1
                    ? db::short_gram_ids(*column->pieces, store, words)
                    : ids_of(db::short_gram_substring("orders", *column->pieces, store, words));
  }

  // One or two digits of a number or a mobile are counted among the newest
  // orders only: a common pair fills the count at once, a rare one would
  // read every order of the store to be counted.
  auto total = words.empty() && params.size() == 1 ? db::maintained_total(db, "orders", ctx.caller().store_id)
               : matched                           ? db::bounded_total(db, matched->select, matched->params)
               : words.empty()
                   ? db::bounded_total(db, "SELECT orders.id FROM orders" + where, params)
                   : db::newest_rows_total(db, "orders",
                                           "SELECT orders.id, orders." + std::string(column->name) +
                                               " FROM orders" + where + kNewestFirst,
                                           params, scan->condition, scan->params);
  if (!total) return http::internal_error(total.error());
  // Fetched by key from the ids (on PostgreSQL an array of them, which a plan
  // kept for the statement cannot turn into reading every order to find a
  // few), or scanned newest first.
  bool by_key = matched && !total->more;
  where = by_key ? " WHERE " + db::among(db, "orders.id", matched->select) : scan_where;
  params = by_key ? matched->params : scan_params;
  params.emplace_back(paging.size);
  params.emplace_back(paging.offset());
  auto rows = db.query(
      "SELECT orders.id AS id, orders.member_name AS member_name, orders.member_mobile AS member_mobile, "
      "orders.type AS type, orders.pay_amount AS pay_amount, orders.created_at AS created_at, "
      "orders.refund AS refund FROM orders" +
          where + kNewestFirst + " LIMIT ? OFFSET ?",
      params);
  if (!rows) return http::internal_error(rows.error());
  // Counted among the newest orders only, the total must still reach the
  // page the scan found, so the pager leads to every match: a short page
  // is the last one, a full one has more after it.
  if (scan && !matched && total->more && !rows->empty()) {
    auto found = static_cast<std::int64_t>(rows->size());
    if (found < paging.size)
      *total = {paging.offset() + found, false};
    else
      total->total = std::max(total->total, paging.offset() + found + 1);
  }
  auto lines = lines_of(db, *rows);
  if (!lines) return http::internal_error(lines.error());

  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& o : *rows) {
    bool refunded = o.integer("refund") != 0;
    list.push_back({{"id", o.integer("id")},
                    {"member",
                     {{"name", o.text("member_name")},
                      {"mobile", http::shown_mobile(o.text("member_mobile"), show_mobile)}}},
                    {"type", o.integer("type")},
                    {"type_name", type_name(o.integer("type"))},
                    {"products", std::move((*lines)[o.integer("id")])},
                    {"pay_amount", core::format_yuan(o.integer("pay_amount"))},
                    {"created_at", core::format_time(o.integer("created_at"))},
                    {"status_name", status_name(refunded)},
                    {"refund", refunded ? 1 : 0}});
  }
  return nlohmann::json{{"list", std::move(list)},
                        {"total", total->total},
                        {"total_more", total->more},
                        {"page", paging.page},
                        {"pageSize", paging.size}};
}

}  // namespace tolvane::order
