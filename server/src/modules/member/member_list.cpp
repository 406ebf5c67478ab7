#include "modules/member/member_list.h"

#include <algorithm>

#include "core/clock.h"
#include "core/mobile.h"
#include "db/list_total.h"
#include "modules/member/member_json.h"
#include "modules/member/member_permissions.h"
#include "modules/member/paging.h"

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
// a C collation). Each column gets its own indexed select with the list's
// other conditions; their union is the match set.
void add_prefix_select(std::string& sql, db::Params& params, const std::string& branch,
                       const db::Params& branch_params, const char* column, const std::string& prefix) {
  if (!sql.empty()) sql += " UNION ";
  sql += branch + " AND " + column + " >= ? AND " + column + " < ?";
  params.insert(params.end(), branch_params.begin(), branch_params.end());
  params.emplace_back(prefix);
  params.emplace_back(prefix + "\xF4\x8F\xBF\xBF");
}

}  // namespace

http::ApiResult member_list(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  Paging paging = read_paging(f, 10);
  std::string words(core::trim(f.optional_text("words")));
  bool trashed = f.flag("trashed", false);
  std::int64_t grade_id = f.optional_integer("grade_id").value_or(0);
  if (auto e = f.error()) return std::unexpected(*e);

  // The matching members' ids are found, counted and paged on the members
  // table alone (for live members from partial indexes, without reading
  // their rows); only the page's rows are then read whole.
  std::string branch =
      trashed ? "SELECT id, deleted_at FROM members WHERE brand_id = ? AND deleted_at IS NOT NULL"
              : "SELECT id FROM members WHERE brand_id = ? AND deleted_at IS NULL";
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

  std::string ids;
  db::Params params;
  bool show_mobile = ctx.has_permission(kMemberPhone);
  if (words.empty()) {
    ids = branch;
    params = branch_params;
  } else {
    // Prefix search on indexed columns keeps a brand of 100,000 members fast;
    // a run of digits also finds mobiles by their last digits, as staff
    // often ask for those. Mobiles are searched only by users who may see
    // them, or trying digits would reveal the masked numbers.
    add_prefix_select(ids, params, branch, branch_params, "name", words);
    if (show_mobile) add_prefix_select(ids, params, branch, branch_params, "mobile", words);
    add_prefix_select(ids, params, branch, branch_params, "number", words);
    bool digits = std::all_of(words.begin(), words.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (show_mobile && digits && words.size() >= 4)
      add_prefix_select(ids, params, branch, branch_params, "mobile_rev",
                        std::string(words.rbegin(), words.rend()));
  }

  bool unfiltered = ids == branch && !trashed && branch_params.size() == 1;
  auto total = unfiltered ? db::maintained_total(services.db, "members", ctx.caller().brand_id)
                          : db::bounded_total(services.db, ids, params);
  if (!total) return http::internal_error(total.error());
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
