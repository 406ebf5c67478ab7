// The member profile's own calls: the member's QR picture, the avatar and
// the service notes. Everyone who may open the member list may use them.
#include <charconv>

#include <fmt/format.h>

#include "http/permission_keys.h"
#include "modules/member/member_store.h"
#include "modules/member_profile/member_notes.h"
#include "modules/member_profile/profile_member.h"
#include "modules/member_profile/profile_points.h"
#include "modules/module.h"
#include "modules/upload/stored_upload.h"

namespace tolvane::member_profile {

std::expected<void, http::ApiError> require_member(db::Database& db, const http::Caller& caller,
                                                   std::int64_t member_id) {
  auto row = db.query_one("SELECT id FROM members WHERE id = ? AND brand_id = ? AND deleted_at IS NULL",
                          {member_id, caller.brand_id});
  if (!row) return http::internal_error(row.error());
  if (!*row) return http::not_found("会员不存在");
  return {};
}

std::expected<MemberPage, http::ApiError> read_member_page(db::Database& db, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  MemberPage page{.member_id = 0, .paging = http::read_paging(f, 10)};
  page.member_id = f.integer("member_id");
  if (auto e = f.error()) return std::unexpected(*e);
  if (auto found = require_member(db, ctx.caller(), page.member_id); !found)
    return std::unexpected(found.error());
  return page;
}

namespace {

// The picture's source: the service's own QR endpoint for the member's
// code, which the member scans to bind his messaging account.
http::ApiResult member_qrcode(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  if (auto found = require_member(services.db, ctx.caller(), id); !found)
    return std::unexpected(found.error());
  return fmt::format("/qrcode?code=tolvane%3A%2F%2Fmember%2F{}", id);
}

http::ApiResult member_avatar(modules::Services& services, http::RequestContext& ctx) {
  // The multipart form carries the id as a plain part beside the picture.
  std::optional<http::UploadedFile> id_part = ctx.file("id");
  std::int64_t id = 0;
  if (id_part) {
    const std::string& text = id_part->content;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size()) id = 0;
  }
  if (id <= 0) return http::bad_request("缺少参数 id");
  if (auto found = require_member(services.db, ctx.caller(), id); !found)
    return std::unexpected(found.error());
  auto stored = upload::store_upload(services, ctx);
  if (!stored) return std::unexpected(stored.error());
  auto saved = member::set_avatar(services.db, id, *stored);
  if (!saved) return http::internal_error(saved.error());
  return *stored;
}

}  // namespace

}  // namespace tolvane::member_profile

namespace tolvane::modules {

void register_member_profile(http::Router& router, Services& services) {
  auto route = [&](const char* path, http::ApiResult (*handler)(Services&, http::RequestContext&)) {
    router.post(path, http::Permission{http::kMemberList},
                [&services, handler](http::RequestContext& ctx) { return handler(services, ctx); });
  };
  route("/api/store/member/qrcode", member_profile::member_qrcode);
  route("/api/store/member/avatar", member_profile::member_avatar);
  route("/api/store/member/note/list", member_profile::note_list);
  route("/api/store/member/note/form", member_profile::note_form);
  route("/api/store/member/note/destroy", member_profile::note_destroy);
  route("/api/store/member/integral-record", member_profile::points_records);
  // Adding and deducting each have their key; the handler checks the one asked for.
  router.post(
      "/api/store/member/adjust-integral", http::Access::kSignedIn,
      [&services](http::RequestContext& ctx) { return member_profile::adjust_points(services, ctx); });
  router.post(
      "/api/store/member/revoke-integral", http::Permission{"member:integral-revoke"},
      [&services](http::RequestContext& ctx) { return member_profile::revoke_points(services, ctx); });
}

}  // namespace tolvane::modules
