/*
 * Serves a member's service notes: a paged list, one form call that creates or edits a note, and a
 * soft delete. Lookups filter by the caller's brand, and deletion only sets deleted_at, which the
 * queries here test to hide a note. The form validates text and pictures before touching the
 * database, checks the member through require_member, and then chooses update or insert by whether
 * a positive id was sent. Pictures are stored as a JSON list in a text column and parsed back when
 * notes are listed.
 */
#include "modules/member_profile/member_notes.h"

#include <fmt/format.h>

#include "core/clock.h"
#include "core/mobile.h"
#include "core/text_check.h"
#include "core/text_rules.h"
#include "modules/member_profile/profile_member.h"

namespace tolvane::member_profile {

namespace {

// contents is measured in characters with char_count, image addresses in bytes with size().
constexpr std::size_t kMaxContents = 180;
constexpr std::size_t kMaxImages = 9;
constexpr std::size_t kMaxImageLength = 500;

// The pictures as a JSON list of addresses, or the reason they are refused.
std::expected<std::string, http::ApiError> read_images(const nlohmann::json& body) {
  nlohmann::json images = nlohmann::json::array();
  auto it = body.find("images");
  // Absent or null images are stored as an empty JSON list.
  if (it == body.end() || it->is_null()) return images.dump();
  if (!it->is_array()) return http::bad_request("参数 images 格式错误，应为图片地址列表");
  if (it->size() > kMaxImages) return http::bad_request(fmt::format("图片最多 {} 张", kMaxImages));
  // A single bad entry (not a string, over 500 bytes, or failing is_clean_text) rejects the whole
  // request; nothing is dropped silently.
  for (const nlohmann::json& image : *it) {
    if (!image.is_string() || image.get_ref<const std::string&>().size() > kMaxImageLength ||
        !core::is_clean_text(image.get_ref<const std::string&>()))
      return http::bad_request("参数 images 格式错误，应为图片地址列表");
    images.push_back(image);
  }
  return images.dump();
}

nlohmann::json note_json(const db::Row& row) {
  // Parsed without exceptions, so broken or non-list stored text becomes an empty list instead of
  // failing the page.
  nlohmann::json images = nlohmann::json::parse(row.text("images"), nullptr, false);
  if (!images.is_array()) images = nlohmann::json::array();
  // created_at is kept in milliseconds and formatted here; operator_name comes from the users join
  // in note_list.
  return {{"id", row.integer("id")},
          {"member_id", row.integer("member_id")},
          {"contents", row.text("contents")},
          {"images", std::move(images)},
          {"created_at", core::format_time(row.integer("created_at"))},
          {"operator", {{"id", row.integer("user_id")}, {"name", row.text("operator_name")}}}};
}

// A live note on a member of the caller's brand.
std::expected<bool, http::ApiError> note_exists(db::Database& db, const http::Caller& caller,
                                                std::int64_t id) {
  // Filtering by brand on the note itself makes another brand's note id read as missing.
  auto row = db.query_one("SELECT id FROM member_notes WHERE id = ? AND brand_id = ? AND deleted_at IS NULL",
                          {id, caller.brand_id});
  if (!row) return http::internal_error(row.error());
  // true when a row came back; a query failure takes the error branch above instead.
  return row->has_value();
}

}  // namespace

http::ApiResult note_list(modules::Services& services, http::RequestContext& ctx) {
  auto page = read_member_page(services.db, ctx);
  if (!page) return std::unexpected(page.error());
  const auto& [member_id, paging] = *page;
  // The same two parameters serve the count and the page query; size and offset are appended for
  // LIMIT and OFFSET.
  db::Params params{member_id, ctx.caller().brand_id};
  auto total = services.db.query_one(
      "SELECT COUNT(*) AS n FROM member_notes WHERE member_id = ? AND brand_id = ? AND deleted_at IS NULL",
      params);
  if (!total) return http::internal_error(total.error());
  params.emplace_back(paging.size);
  params.emplace_back(paging.offset());
  // The id tiebreak fixes the order of notes with equal created_at, so paging neither repeats nor
  // skips them.
  auto rows = services.db.query(
      "SELECT n.id, n.member_id, n.user_id, n.contents, n.images, n.created_at, u.name AS operator_name "
      "FROM member_notes n JOIN users u ON u.id = n.user_id "
      "WHERE n.member_id = ? AND n.brand_id = ? AND n.deleted_at IS NULL "
      "ORDER BY n.created_at DESC, n.id DESC LIMIT ? OFFSET ?",
      params);
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& row : *rows) list.push_back(note_json(row));
  // total counts all live notes of the member, not only this page.
  return nlohmann::json{{"list", std::move(list)}, {"total", (*total)->integer("n")}};
}

http::ApiResult note_form(modules::Services& services, http::RequestContext& ctx) {
  const http::Caller& caller = ctx.caller();
  http::Fields f = ctx.body();
  std::optional<std::int64_t> id = f.optional_integer("id");
  std::int64_t member_id = f.integer("member_id");
  std::string contents(core::trim(f.optional_text("contents")));
  if (auto e = f.error()) return std::unexpected(*e);
  // Trimming first means whitespace alone counts as no content.
  if (contents.empty()) return http::bad_request("请输入跟进内容");
  if (core::char_count(contents) > kMaxContents)
    return http::bad_request(fmt::format("跟进内容最多 {} 个字", kMaxContents));
  auto images = read_images(ctx.json());
  if (!images) return std::unexpected(images.error());
  // The member is checked only after every input check, so bad input is answered without a
  // database call.
  if (auto found = require_member(services.db, caller, member_id); !found)
    return std::unexpected(found.error());
  std::int64_t now = core::now_ms();
  // A missing id or one of zero or less creates a note; a positive id edits that note.
  if (id && *id > 0) {
    auto exists = note_exists(services.db, caller, *id);
    if (!exists) return std::unexpected(exists.error());
    if (!*exists) return http::not_found("服务日志不存在");
    // The update also matches member_id, so only a row of the named member changes.
    auto updated = services.db.query(
        "UPDATE member_notes SET contents = ?, images = ?, updated_at = ? WHERE id = ? AND member_id = ?",
        {contents, *images, now, *id, member_id});
    if (!updated) return http::internal_error(updated.error());
    // An edit answers null, a create answers the new id.
    return nullptr;
  }
  // store_id and user_id record where and by whom the note was written; created_at and updated_at
  // start equal.
  auto inserted = services.db.query(
      "INSERT INTO member_notes (brand_id, store_id, member_id, user_id, contents, images, created_at, "
      "updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      {caller.brand_id, caller.store_id, member_id, caller.user_id, contents, *images, now, now});
  if (!inserted) return http::internal_error(inserted.error());
  return nlohmann::json{{"id", inserted->front().integer("id")}};
}

http::ApiResult note_destroy(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  auto exists = note_exists(services.db, ctx.caller(), id);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return http::not_found("服务日志不存在");
  // The row stays; deleted_at hides it from the list and from later edits or deletes through
  // note_exists.
  auto done = services.db.query("UPDATE member_notes SET deleted_at = ? WHERE id = ? AND brand_id = ?",
                                {core::now_ms(), id, ctx.caller().brand_id});
  if (!done) return http::internal_error(done.error());
  return nullptr;
}

}  // namespace tolvane::member_profile
