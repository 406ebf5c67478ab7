#include "modules/member/member_list.h"

#include "core/clock.h"
#include "core/mobile.h"
#include "db/list_total.h"
#include "db/substring_search.h"
#include "http/paging.h"
#include "http/permission_keys.h"
#include "modules/member/member_json.h"

namespace tolvane::member {

namespace {

// The end of a registration range: a bare day ends at its last millisecond,
// a time at the last millisecond of its second.
std::optional<std::int64_t> range_end_ms(std::string_view text) {
  auto ms = core::local_time_ms(text, text.size() == 10 ? 1 : 0);
  if (!ms) return std::nullopt;
  return *ms + (text.size() == 10 ? -1 : 999);
}

// Every text that starts with `prefix` lies in [prefix, prefix + U+10FFFF):
// the last code point sorts after any other, and the bound is valid UTF-8,
// which PostgreSQL insists on. Exact under code-point ordering, which both
// engines use (SQLite compares bytes; the PostgreSQL database is created with
// a C collation).
std::string prefix_condition(std::string_view column) {
  return "(" + std::string(column) + " >= ? AND " + std::string(column) + " < ?)";
}
void add_prefix_params(db::Params& params, const std::string& prefix) {
  params.emplace_back(prefix);
  params.emplace_back(prefix + "\xF4\x8F\xBF\xBF");
}

// One or two characters (a surname, the first digits of a mobile) are too
// short for trigrams: they match the start of each column through its B-tree
// index. The matches are found two ways: the union of one indexed select a
// column, which finds rare matches at once but reads every match of a common
// one before the newest can be picked; and the newest-first scan of the
// brand's members testing each, which finds a page of a common surname after
// a few hundred rows but reads the whole brand for a rare one.
struct PrefixSearch {
  std::string indexed;
  db::Params indexed_params;
  std::string scan;
  db::Params scan_params;
};

PrefixSearch prefix_search(const std::string& branch, const db::Params& branch_params,
                           const std::vector<std::string_view>& columns, const std::string& words) {
  PrefixSearch search{{}, {}, branch + " AND (", branch_params};
  for (std::string_view column : columns) {
    if (!search.indexed.empty()) search.indexed += " UNION ";
    search.indexed += branch + " AND " + prefix_condition(column);
    search.indexed_params.insert(search.indexed_params.end(), branch_params.begin(), branch_params.end());
    add_prefix_params(search.indexed_params, words);
    search.scan +=
        (search.scan_params.size() > branch_params.size() ? " OR " : "") + prefix_condition(column);
    add_prefix_params(search.scan_params, words);
  }
  search.scan += ")";
  return search;
}

// Counting the union reads every match before the first is counted; each
// column's own count stops at the bound. Only when matches come from more
// than one column (all of them under the bound) is the union counted, so a
// member matching in two columns is counted once.
std::expected<db::ListTotal, std::string> prefix_total(db::Database& db, const PrefixSearch& search,
                                                       const std::string& branch,
                                                       const db::Params& branch_params,
                                                       const std::vector<std::string_view>& columns,
                                                       const std::string& words) {
  db::ListTotal sum;
  int matching_columns = 0;
  for (std::string_view column : columns) {
    db::Params params = branch_params;
    add_prefix_params(params, words);
    auto total = db::bounded_total(db, branch + " AND " + prefix_condition(column), params);
    if (!total || total->more) return total;
    sum.total += total->total;
    matching_columns += total->total > 0 ? 1 : 0;
  }
  if (matching_columns <= 1) return sum;
  return db::bounded_total(db, search.indexed, search.indexed_params);
}

}  // namespace

http::ApiResult member_list(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  http::Paging paging = http::read_paging(f, 10);
  std::string words(core::trim(f.optional_text("words")));
  bool trashed = f.flag("trashed", false);
  std::int64_t grade_id = f.optional_integer("grade_id").value_or(0);
  if (auto e = f.error()) return std::unexpected(*e);

  // The matching members' ids are found, counted and paged on the members
  // table alone (for live members from partial indexes, without reading
  // their rows) or through the substring index; only the page's rows are
  // then read whole.
  bool show_mobile = ctx.has_permission(http::kMemberPhone);
  // Mobiles are searched only by users who may see them, or trying digits
  // would reveal the masked numbers.
  std::vector<std::string_view> columns = {"name", "number"};
  if (show_mobile) columns.emplace_back("mobile");
  std::optional<db::SubstringMatch> match;
  if (db::served_by_trigrams(words))
    match = db::indexed_substring(services.db, {"members", "members_fts"}, columns, words);
  std::string branch = "SELECT " + (match ? match->id : std::string("id")) + " AS id" +
                       (trashed ? ", deleted_at" : "") + " FROM " + (match ? match->from : "members") +
                       " WHERE brand_id = ? AND deleted_at IS " + (trashed ? "NOT NULL" : "NULL");
  db::Params branch_params{ctx.caller().brand_id};
  if (const auto& range = ctx.json().value("created_at", nlohmann::json());
      range.is_array() && !range.empty()) {
    if (range.size() != 2 || !range[0].is_string() || !range[1].is_string())
      return http::bad_request("注册时间范围格式错误");
    auto from = core::local_time_ms(range[0].get<std::string>());
    auto to = range_end_ms(range[1].get<std::string>());
    if (!from || !to) return http::bad_request("注册时间范围格式错误");
    branch += " AND created_at >= ? AND created_at <= ?";
    branch_params.emplace_back(*from);
    branch_params.emplace_back(*to);
  }
  if (grade_id > 0) {
    branch += " AND grade_id = ?";
    branch_params.emplace_back(grade_id);
  }

  std::string ids = branch;
  db::Params params = branch_params;
  std::optional<PrefixSearch> prefix;
  if (match) {
    // Three characters or more match anywhere: a piece of a name, the last
    // digits of a mobile, the middle of a card number.
    ids += " AND " + match->condition;
    params.insert(params.end(), match->params.begin(), match->params.end());
  } else if (!words.empty()) {
    prefix = prefix_search(branch, branch_params, columns, words);
    ids = prefix->indexed;
    params = prefix->indexed_params;
  }

  bool unfiltered = words.empty() && !trashed && branch_params.size() == 1;
  auto total = unfiltered ? db::maintained_total(services.db, "members", ctx.caller().brand_id)
               : prefix   ? prefix_total(services.db, *prefix, branch, branch_params, columns, words)
                          : db::bounded_total(services.db, ids, params);
  if (!total) return http::internal_error(total.error());
  // Past the bound the matches are common: the newest-first scan finds the
  // page sooner than the union could.
  if (prefix && total->more) {
    ids = prefix->scan;
    params = prefix->scan_params;
  }
  params.emplace_back(paging.size);
  params.emplace_back(paging.offset());
  std::string order = trashed ? "deleted_at DESC, id DESC" : "id DESC";
  auto rows = services.db.query(std::string(kMemberSelect) + "WHERE m.id IN (SELECT id FROM (" + ids +
                                    ") AS matched ORDER BY " + order + " LIMIT ? OFFSET ?) ORDER BY m." +
                                    (trashed ? "deleted_at DESC, m.id DESC" : "id DESC"),
                                params);
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& row : *rows) list.push_back(member_json(row, show_mobile));
  return nlohmann::json{{"list", std::move(list)},
                        {"total", total->total},
                        {"total_more", total->more},
                        {"page", paging.page},
                        {"pageSize", paging.size}};
}

}  // namespace tolvane::member
