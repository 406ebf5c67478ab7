// Points from the member profile: the records, adjustments by hand and
// their revocation, each under its own permission key.
#include "modules/member_profile/profile_points.h"

#include "core/amount_bounds.h"
#include "core/clock.h"
#include "core/mobile.h"
#include "core/text_rules.h"
#include "http/permission_keys.h"
#include "modules/member/member_points.h"
#include "modules/member_profile/profile_member.h"

namespace tolvane::member_profile {

namespace {

// Counted in characters with char_count.
constexpr std::size_t kMaxRemark = 100;
// Checked inside adjust_points, one key per direction, because its route only requires a signed-in
// caller.
constexpr const char* kIntegralAdd = "member:integral-add";
constexpr const char* kIntegralDeduct = "member:integral-deduct";
// A hand adjustment is a correction, not a sale: a million points at once
// is already far beyond any store's scheme.
constexpr std::int64_t kMaxAdjustment = 1'000'000;

// Only a string of exactly 10 characters is passed to local_time_ms; anything else yields nullopt,
// which the caller reports as a bad range.
std::optional<std::int64_t> day_ms(const nlohmann::json& value, int days_after) {
  if (!value.is_string() || value.get_ref<const std::string&>().size() != 10) return std::nullopt;
  return core::local_time_ms(value.get_ref<const std::string&>(), days_after);
}

// Stamps a movement with the caller's store, the caller's user and the current time.
core::MovementSource source(const http::Caller& caller) {
  core::MovementSource from;
  from.store_id = caller.store_id;
  from.operator_id = caller.user_id;
  from.at_ms = core::now_ms();
  return from;
}

}  // namespace

http::ApiResult points_records(modules::Services& services, http::RequestContext& ctx) {
  auto page = read_member_page(services.db, ctx);
  if (!page) return std::unexpected(page.error());
  const auto& [member_id, paging] = *page;
  member::PointsQuery q;
  q.member_id = member_id;
  q.limit = paging.size;
  q.offset = paging.offset();
  // A missing date, null or an empty list means no filter; anything else must be a list of exactly
  // two day strings.
  if (const auto& range = ctx.json().value("date", nlohmann::json());
      !range.is_null() && !(range.is_array() && range.empty())) {
    q.from_ms = range.is_array() && range.size() == 2 ? day_ms(range[0], 0) : std::nullopt;
    q.until_ms = range.is_array() && range.size() == 2 ? day_ms(range[1], 1) : std::nullopt;
    // Both bounds are required, so a list of one or three items, or one unreadable day, fails
    // here.
    if (!q.from_ms || !q.until_ms) return http::bad_request("日期范围格式错误");
  }
  return http::answer(member::points_records(services.db, q));
}

http::ApiResult adjust_points(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t member_id = f.integer("member_id");
  std::string type = f.text("type");
  std::int64_t amount = f.integer("amount");
  std::string remark(core::trim(f.optional_text("remark")));
  if (auto e = f.error()) return std::unexpected(*e);
  // type is checked before permission, so an unknown type is a bad request rather than forbidden.
  if (type != "add" && type != "deduct") return http::bad_request("调整类型错误");
  if (!ctx.has_permission(type == "add" ? kIntegralAdd : kIntegralDeduct))
    return http::fail(http::kForbidden, type == "add" ? "无增加积分权限" : "无扣除积分权限");
  if (amount <= 0) return http::bad_request("请输入大于 0 的积分数量");
  if (amount > kMaxAdjustment) return http::bad_request("单次调整积分不能超过 1000000");
  if (core::char_count(remark) > kMaxRemark) return http::bad_request("备注最多 100 个字");
  if (auto found = require_member(services.db, ctx.caller(), member_id); !found)
    return std::unexpected(found.error());
  // A deduction is sent as a negative delta; the value returned on success is answered as
  // integral.
  auto moved = member::adjust_points(services.db, member_id, type == "add" ? amount : -amount, remark,
                                     source(ctx.caller()));
  if (!moved) return http::refused(moved.error());
  return nlohmann::json{{"integral", *moved}};
}

http::ApiResult revoke_points(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t record_id = f.integer("record_id");
  if (auto e = f.error()) return std::unexpected(*e);
  // The record is looked up by brand and id only; no member is checked here.
  auto done = member::revoke_points(services.db, ctx.caller().brand_id, record_id, source(ctx.caller()));
  if (!done) return http::refused(done.error());
  return nullptr;
}

}  // namespace tolvane::member_profile
