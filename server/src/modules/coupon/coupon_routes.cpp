// The coupon screen's routes: templates, the store's coupon switch, the code
// picture, handing copies out, member copies and the figures.
#include <fmt/format.h>

#include "core/clock.h"
#include "core/mobile.h"
#include "core/png.h"
#include "db/list_total.h"
#include "db/substring_search.h"
#include "http/paging.h"
#include "modules/common/qr_picture.h"
#include "modules/coupon/coupon_figures.h"
#include "modules/coupon/coupon_form.h"
#include "modules/coupon/coupon_json.h"
#include "modules/coupon/coupon_ledger.h"
#include "modules/coupon/coupon_send.h"
#include "modules/coupon/coupon_switch.h"
#include "modules/module.h"

namespace tolvane::modules {

namespace {

// The permission key that register_coupon demands on every route but records; coupon_records
// checks it itself for template queries.
constexpr const char* kCouponKey = "marketing:coupon";
constexpr const char* kMissing = "优惠券不存在";
// coupon_members returns at most this many of the newest members, so the picker narrows by keyword
// instead of paging.
constexpr std::int64_t kMemberOptions = 50;

// The status of a copy as of a time: an unused copy past its end is expired
// even before the expiry is booked.
constexpr const char* kStatusNow =
    "(CASE WHEN mc.status = 0 AND mc.expire_at IS NOT NULL AND mc.expire_at <= ? THEN 2 ELSE mc.status END)";

// Lists the store's undeleted templates a page at a time, filtered by kind, sale state and a name
// substring. Each row also gets its received and used copy counts, counted from member_coupons per
// template.
http::ApiResult coupon_list(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  http::Paging paging = http::read_paging(f, 10);
  std::string keyword(core::trim(f.optional_text("keyword")));
  std::string state = f.optional_text("state", "all");
  if (auto e = f.error()) return std::unexpected(*e);
  // `type` is "" for all kinds, else 1 or 2.
  const nlohmann::json& type = ctx.json().value("type", nlohmann::json(""));
  // The count query and the page query share this FROM/WHERE tail, so both see the same filters
  // with the parameters in the same order.
  std::string where = " FROM coupon_templates t WHERE t.store_id = ? AND t.deleted_at IS NULL";
  db::Params params{ctx.caller().store_id};
  // The kind is read from the raw JSON because it may come as a number or a string; a string goes
  // through std::atoll, so "2" filters on t.type = 2.
  if (type.is_number_integer() || (type.is_string() && !type.get<std::string>().empty())) {
    std::int64_t kind =
        type.is_number_integer() ? type.get<std::int64_t>() : std::atoll(type.get<std::string>().c_str());
    where += " AND t.type = ?";
    params.emplace_back(kind);
  }
  // Any state other than online or offline, including the default all, adds no status filter.
  if (state == "online") where += " AND t.status = 1";
  if (state == "offline") where += " AND t.status = 0";
  if (!keyword.empty()) {
    where += " AND t.name LIKE ? ESCAPE '\\'";
    params.emplace_back(db::like_contains(keyword));
  }
  // The count is run before LIMIT and OFFSET are appended, because the count query has no
  // placeholders for them.
  auto total = services.db.query_one("SELECT COUNT(*) AS n" + where, params);
  if (!total) return http::internal_error(total.error());
  params.emplace_back(paging.size);
  params.emplace_back(paging.offset());
  // used_count_real counts the member_coupons rows whose stored status is 1, and is computed anew
  // on each read.
  auto rows = services.db.query(
      "SELECT t.*, (SELECT COUNT(*) FROM member_coupons mc WHERE mc.coupon_id = t.id) AS received_count, "
      "(SELECT COUNT(*) FROM member_coupons mc WHERE mc.coupon_id = t.id AND mc.status = 1) AS "
      "used_count_real" +
          where + " ORDER BY t.id DESC LIMIT ? OFFSET ?",
      params);
  if (!rows) return http::internal_error(rows.error());
  // The product lists of all templates on the page are fetched at once, then looked up by template
  // id as each row becomes JSON.
  auto items = coupon::template_items(services.db, *rows);
  if (!items) return http::internal_error(items.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& t : *rows) list.push_back(coupon::template_json(t, (*items)[t.integer("id")]));
  return nlohmann::json{{"list", std::move(list)}, {"total", (*total)->integer("n")}};
}

// Reading and checking the form and saving it are both done by coupon_form; an error from either
// is returned unchanged, and success answers with the saved template's id.
http::ApiResult coupon_save(Services& services, http::RequestContext& ctx) {
  std::int64_t store_id = ctx.caller().store_id;
  auto form = coupon::read_coupon_form(services.db, ctx.json(), store_id);
  if (!form) return std::unexpected(form.error());
  auto saved = coupon::save_coupon_form(services.db, store_id, *form, core::now_ms());
  if (!saved) return std::unexpected(saved.error());
  return nlohmann::json{{"id", *saved}};
}

// Puts a template on or off sale. A status other than 0 or 1 is refused. An id that is missing,
// deleted or of another store returns no row from RETURNING, so the answer is not found.
http::ApiResult coupon_toggle(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  std::int64_t status = f.integer("status");
  if (auto e = f.error()) return std::unexpected(*e);
  if (status != 0 && status != 1) return http::bad_request("上架状态只能为 0 或 1");
  auto updated = services.db.query(
      "UPDATE coupon_templates SET status = ? WHERE id = ? AND store_id = ? AND deleted_at IS NULL RETURNING "
      "id",
      {status, id, ctx.caller().store_id});
  if (!updated) return http::internal_error(updated.error());
  if (updated->empty()) return http::not_found(kMissing);
  return nlohmann::json();
}

http::ApiResult coupon_delete(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  // Only a template no member ever received goes: the condition is in the
  // update itself, so a copy handed out at the same moment keeps it.
  auto deleted = services.db.query(
      "UPDATE coupon_templates SET deleted_at = ? WHERE id = ? AND store_id = ? AND deleted_at IS NULL "
      "AND NOT EXISTS (SELECT 1 FROM member_coupons mc WHERE mc.coupon_id = coupon_templates.id) RETURNING "
      "id",
      {core::now_ms(), id, ctx.caller().store_id});
  if (!deleted) return http::internal_error(deleted.error());
  // A returned row means the soft delete took effect.
  if (!deleted->empty()) return nlohmann::json();
  // Nothing was deleted, so a missing template is told apart from one that has copies; the latter
  // is refused with a hint to take it off sale instead.
  auto found = services.db.query_one(
      "SELECT id FROM coupon_templates WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
      {id, ctx.caller().store_id});
  if (!found) return http::internal_error(found.error());
  if (!*found) return http::not_found(kMissing);
  return http::bad_request("已发放给会员的券不允许删除，只能下架");
}

// Feeds the hand-out picker with undeleted members of the caller's brand, newest first. Members
// are matched by name, and also by mobile when the caller has member:phone.
http::ApiResult coupon_members(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::string keyword(core::trim(f.optional_text("keyword")));
  if (auto e = f.error()) return std::unexpected(*e);
  std::string sql = "SELECT id, name, mobile FROM members WHERE brand_id = ? AND deleted_at IS NULL";
  db::Params params{ctx.caller().brand_id};
  bool show_mobile = ctx.has_permission("member:phone");
  if (!keyword.empty()) {
    // Without the right to see mobiles, a mobile cannot be searched either.
    sql += show_mobile ? " AND (name LIKE ? ESCAPE '\\' OR mobile LIKE ? ESCAPE '\\')"
                       : " AND name LIKE ? ESCAPE '\\'";
    params.emplace_back(db::like_contains(keyword));
    // The pattern is bound a second time to fill the mobile placeholder.
    if (show_mobile) params.emplace_back(db::like_contains(keyword));
  }
  params.emplace_back(kMemberOptions);
  auto rows = services.db.query(sql + " ORDER BY id DESC LIMIT ?", params);
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& m : *rows) {
    std::string mobile = m.text("mobile");
    // Without member:phone a mobile is shown as ****, but an empty mobile stays empty.
    list.push_back({{"id", m.integer("id")},
                    {"name", m.text("name")},
                    {"mobile", show_mobile || mobile.empty() ? mobile : std::string("****")}});
  }
  return list;
}

// Builds a HandOut from the request and lets coupon::hand_out book it. The answer carries the
// summary message and the counts of members and copies.
http::ApiResult coupon_send(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  coupon::HandOut request;
  request.coupon_id = f.integer("id");
  request.to_all = f.optional_integer("to_all").value_or(0) == 1;
  // count defaults to 1; hand_out checks its range.
  request.count = f.optional_integer("count").value_or(1);
  if (auto e = f.error()) return std::unexpected(*e);
  const nlohmann::json& ids = ctx.json().value("member_ids", nlohmann::json::array());
  if (!ids.is_array()) return http::bad_request("参数 member_ids 格式错误，应为列表");
  // With to_all the member_ids list is ignored. Otherwise every entry must be a JSON integer, so a
  // list such as ["5"] is refused as a whole.
  if (!request.to_all)
    for (const nlohmann::json& id : ids) {
      if (!id.is_number_integer()) return http::bad_request("参数 member_ids 格式错误，应为列表");
      request.member_ids.push_back(id.get<std::int64_t>());
    }
  const http::Caller& caller = ctx.caller();
  request.operator_id = caller.user_id;
  auto done = coupon::hand_out(services.db, caller.store_id, caller.brand_id, request, core::now_ms());
  if (!done) return std::unexpected(done.error());
  return nlohmann::json{
      {"message", coupon::hand_out_message(*done)}, {"members", done->members}, {"copies", done->copies}};
}

http::ApiResult coupon_qrcode(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  std::int64_t store_id = ctx.caller().store_id;
  // The template is looked up in the caller's store before the link is encoded, so the picture is
  // made only for this store's own live templates.
  auto found = services.db.query_one(
      "SELECT id FROM coupon_templates WHERE id = ? AND store_id = ? AND deleted_at IS NULL", {id, store_id});
  if (!found) return http::internal_error(found.error());
  if (!*found) return http::not_found(kMissing);
  // What the mini program's coupon centre opens on: this store, this coupon.
  std::string png = common::qr_png(fmt::format("tolvane://coupon-center?store={}&coupon={}", store_id, id));
  // An empty PNG is taken to mean the QR encoder failed.
  if (png.empty()) return http::internal_error("qr encoding failed");
  return nlohmann::json{{"image", "data:image/png;base64," + core::base64(png)}};
}

// Lists copies with their member and template terms, either of one template or of one member, a
// page at a time, with each status as of now.
http::ApiResult coupon_records(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  http::Paging paging = http::read_paging(f, 10);
  std::int64_t coupon_id = f.optional_integer("coupon_id").value_or(0);
  std::int64_t member_id = f.optional_integer("member_id").value_or(0);
  if (auto e = f.error()) return std::unexpected(*e);
  // The coupon screen asks by template, the member profile by member; each
  // needs the right of its own screen.
  if (member_id > 0 ? !ctx.has_permission("member:list") : !ctx.has_permission(kCouponKey))
    return http::fail(http::kForbidden, "没有权限");
  const nlohmann::json& status = ctx.json().value("status", nlohmann::json(""));
  std::int64_t now = core::now_ms();
  // Booking due expiries first keeps the stored statuses current. kStatusNow still covers any copy
  // whose end passes between the sweep and the query.
  if (auto swept = coupon::expire_due_coupons(services.db, ctx.caller().store_id, now); !swept)
    return http::internal_error(swept.error());
  std::string where =
      " FROM member_coupons mc JOIN coupon_templates t ON t.id = mc.coupon_id "
      "LEFT JOIN members m ON m.id = mc.member_id AND m.deleted_at IS NULL WHERE mc.store_id = ?";
  // now comes first because kStatusNow in the SELECT list holds the first placeholder; the
  // placeholders of the WHERE tail follow it.
  db::Params params{now, ctx.caller().store_id};
  if (member_id > 0) {
    where += " AND mc.member_id = ?";
    params.emplace_back(member_id);
  } else {
    where += " AND mc.coupon_id = ?";
    params.emplace_back(coupon_id);
  }
  // The filter uses the computed status, so asking for 2 also finds unused copies already past
  // their end. Each use of kStatusNow needs its own now, placed before the wanted value.
  if (status.is_number_integer() || (status.is_string() && !status.get<std::string>().empty())) {
    std::int64_t wanted = status.is_number_integer() ? status.get<std::int64_t>()
                                                     : std::atoll(status.get<std::string>().c_str());
    where += std::string(" AND ") + kStatusNow + " = ?";
    params.emplace_back(now);
    params.emplace_back(wanted);
  }
  // A template handed to a whole large store has many copies: they are
  // counted up to a bound, and the pager says "more than".
  auto total =
      db::bounded_total(services.db, "SELECT 1" + where, db::Params(params.begin() + 1, params.end()));
  if (!total) return http::internal_error(total.error());
  params.emplace_back(paging.size);
  params.emplace_back(paging.offset());
  auto rows = services.db.query(
      std::string("SELECT mc.id, mc.coupon_id, mc.member_id, ") + kStatusNow +
          " AS status, mc.source, mc.discount_amount, mc.order_id, mc.received_at, mc.used_at, mc.expire_at, "
          "m.name AS member_name, m.mobile AS member_mobile, t.name AS t_name, t.type AS t_type, "
          "t.value AS t_value, t.min_amount AS t_min_amount, t.scope_type AS t_scope_type" +
          where + " ORDER BY mc.id DESC LIMIT ? OFFSET ?",
      params);
  if (!rows) return http::internal_error(rows.error());
  bool show_mobile = ctx.has_permission("member:phone");
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& r : *rows) list.push_back(coupon::record_json(r, show_mobile));
  return nlohmann::json{{"list", std::move(list)}, {"total", total->total}, {"total_more", total->more}};
}

// Books the store's due expiries first, so the figures, which are read from movement rows, include
// copies that have just run out. coupon_id is optional and passed on as given.
http::ApiResult coupon_stats(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::optional<std::int64_t> coupon_id = f.optional_integer("coupon_id");
  if (auto e = f.error()) return std::unexpected(*e);
  std::int64_t now = core::now_ms();
  if (auto swept = coupon::expire_due_coupons(services.db, ctx.caller().store_id, now); !swept)
    return http::internal_error(swept.error());
  auto figures = coupon::coupon_figures(services.db, ctx.caller().store_id, coupon_id, now);
  if (!figures) return http::internal_error(figures.error());
  return *figures;
}

http::ApiResult switch_detail(Services& services, http::RequestContext& ctx) {
  // A store without a settings row counts as enabled, as coupons_enabled reads it.
  auto enabled = coupon::coupons_enabled(services.db, ctx.caller().store_id);
  if (!enabled) return http::internal_error(enabled.error());
  return nlohmann::json{{"enabled", *enabled}};
}

http::ApiResult switch_form(Services& services, http::RequestContext& ctx) {
  const nlohmann::json& enabled = ctx.json().value("enabled", nlohmann::json());
  // Only a JSON boolean is accepted, so 1 or "true" is refused.
  if (!enabled.is_boolean()) return http::bad_request("参数 enabled 格式错误，应为 true 或 false");
  auto saved = coupon::set_coupons_enabled(services.db, ctx.caller().store_id, enabled.get<bool>());
  if (!saved) return http::internal_error(saved.error());
  return nlohmann::json();
}

}  // namespace

// Every route except records is guarded by kCouponKey at the router. records is open to any
// signed-in caller and checks rights in coupon_records.
void register_coupon(http::Router& router, Services& services) {
  // router is used only while register_coupon runs. The stored handler lambda copies the function
  // pointer and refers to services, so services must outlive the router.
  auto route = [&](const char* path, http::ApiResult (*handler)(Services&, http::RequestContext&)) {
    router.post(path, http::Permission{kCouponKey},
                [&services, handler](http::RequestContext& ctx) { return handler(services, ctx); });
  };
  route("/api/store/marketing/coupon/list", coupon_list);
  route("/api/store/marketing/coupon/save", coupon_save);
  route("/api/store/marketing/coupon/toggle", coupon_toggle);
  route("/api/store/marketing/coupon/delete", coupon_delete);
  route("/api/store/marketing/coupon/members", coupon_members);
  route("/api/store/marketing/coupon/send", coupon_send);
  route("/api/store/marketing/coupon/qrcode", coupon_qrcode);
  route("/api/store/marketing/coupon/stats", coupon_stats);
  route("/api/store/marketing/coupon/switchDetail", switch_detail);
  route("/api/store/marketing/coupon/switchForm", switch_form);
  router.post("/api/store/marketing/coupon/records", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return coupon_records(services, ctx); });
}

}  // namespace tolvane::modules
