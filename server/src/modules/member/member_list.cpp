#include "modules/member/member_list.h"

#include <algorithm>
#include <functional>

#include "core/clock.h"
#include "core/mobile.h"
#include "db/list_total.h"
#include "db/short_grams.h"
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

// Up to this many matches of a trigram search are read in one pass.
constexpr std::int64_t kFewMatches = 2000;

// The ids of the page among `found` (each with its id, and its deletion
// time in the trash), in the list's order: newest first, or last deleted
// first in the trash.
db::Params page_of(const db::Rows& found, bool trashed, const http::Paging& paging) {
  std::vector<std::pair<std::int64_t, std::int64_t>> keys;  // (deleted_at or 0, id)
  keys.reserve(found.size());
  for (const db::Row& row : found)
    keys.emplace_back(trashed ? row.integer("deleted_at") : 0, row.integer("id"));
  std::ranges::sort(keys, std::greater<>());
  db::Params ids;
  for (auto i = static_cast<std::size_t>(std::max<std::int64_t>(paging.offset(), 0));
       i < keys.size() && static_cast<std::int64_t>(ids.size()) < paging.size; ++i)
    ids.emplace_back(keys[i].second);
  return ids;
}

}  // namespace

http::ApiResult member_list(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  http::Paging paging = http::read_paging(f, 10);
  std::string words(core::trim(f.optional_text("words")));
  bool trashed = f.flag("trashed", false);
  std::int64_t grade_id = f.optional_integer("grade_id").value_or(0);
  if (auto e = f.error()) return std::unexpected(*e);

  // The matching members' ids are found, counted and paged through an index
  // (the maintained count, the trigram index or the short pieces); only the
  // page's rows are then read whole.
  bool show_mobile = ctx.has_permission(http::kMemberPhone);
  // Mobiles are searched only by users who may see them, or trying digits
  // would reveal the masked numbers.
  std::vector<std::string_view> columns = {"name", "number"};
  if (show_mobile) columns.emplace_back("mobile");
  std::optional<db::SubstringMatch> match;
  std::optional<db::GramIds> gram_ids;
  if (db::served_by_trigrams(words)) {
    // Three characters or more: a piece of a name, the last digits of a
    // mobile, the middle of a card number, through the trigram index.
    match = db::indexed_substring(services.db, {"members", "members_fts"}, columns, words);
  } else if (db::served_by_short_grams(words) && !trashed) {
    // One or two characters (a surname, two digits) anywhere, through the
    // live members' pieces.
    auto field = show_mobile ? db::GramField::kMemberNameNumberMobile : db::GramField::kMemberNameNumber;
    match = db::short_gram_substring("members", field, ctx.caller().brand_id, words);
    gram_ids = db::short_gram_ids(field, ctx.caller().brand_id, words);
  } else if (!words.empty()) {
    // The pieces hold live members only; the trash is read row by row.
    match = db::scanned_substring("members", columns, words);
  }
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
  if (match) {
    ids += " AND " + match->condition;
    params.insert(params.end(), match->params.begin(), match->params.end());
  }
  bool no_other_condition = !trashed && branch_params.size() == 1;
  // A short search with nothing else to check counts and pages from the
  // pieces' index alone, without reading a member.
  if (gram_ids && no_other_condition) {
    ids = gram_ids->select;
    params = gram_ids->params;
  }
  std::string order = trashed ? "deleted_at DESC, id DESC" : "id DESC";
  std::optional<db::ListTotal> total;
  std::optional<db::Params> page_ids;  // the page, when cut from the matches read
  if (match && db::served_by_trigrams(words)) {
    // A trigram search with a few matches reads them once, for the count
    // and the page; on PostgreSQL this also keeps a rare word off a kept
    // plan that would walk the brand newest first to fill a page. A broad
    // one is counted to the bound, its page read newest first.
    auto found = db::rows_if_few(services.db, ids, params, kFewMatches);
    if (!found) return http::internal_error(found.error());
    if (std::ssize(*found) <= kFewMatches) {
      total = db::ListTotal{std::ssize(*found), false};
      page_ids = page_of(*found, trashed, paging);
    }
  }
  if (!total) {
    auto counted = words.empty() && no_other_condition
                       ? db::maintained_total(services.db, "members", ctx.caller().brand_id)
                       : db::bounded_total(services.db, ids, params);
    if (!counted) return http::internal_error(counted.error());
    total = *counted;
  }
  std::expected<db::Rows, std::string> rows = db::Rows{};
  if (page_ids) {
    // Each id is fetched by its key.
    if (!page_ids->empty()) {
      std::string marks;
      for (std::size_t i = 0; i < page_ids->size(); ++i) marks += i ? ", ?" : "?";
      rows = services.db.query(std::string(kMemberSelect) + "WHERE m.id IN (" + marks + ") ORDER BY m." +
                                   (trashed ? "deleted_at DESC, m.id DESC" : "id DESC"),
                               *page_ids);
    }
  } else {
    params.emplace_back(paging.size);
    params.emplace_back(paging.offset());
    std::string page = "SELECT id FROM (" + ids + ") AS matched ORDER BY " + order + " LIMIT ? OFFSET ?";
    rows = services.db.query(std::string(kMemberSelect) + "WHERE " + db::among(services.db, "m.id", page) +
                                 " ORDER BY m." + (trashed ? "deleted_at DESC, m.id DESC" : "id DESC"),
                             params);
  }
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
