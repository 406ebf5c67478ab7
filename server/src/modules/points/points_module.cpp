// The store's points rules: read and saved whole, as one record per store.
#include <algorithm>

#include "core/amount_bounds.h"
#include "core/clock.h"
#include "modules/module.h"
#include "modules/points/points_settings.h"

namespace tolvane::modules {

namespace {

// The keys match the field names save reads, so the detail answer can be posted back to the form
// route unchanged.
nlohmann::json to_json(const points::PointsSettings& s) {
  return {{"is_enable", s.is_enable},     {"apply_card", s.apply_card}, {"consume", s.consume},
          {"deduct_card", s.deduct_card}, {"wemall", s.wemall},         {"cash_enable", s.cash_enable},
          {"cash_rate", s.cash_rate}};
}

http::ApiResult save(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  points::PointsSettings s;
  s.is_enable = f.integer("is_enable");
  s.apply_card = f.integer("apply_card");
  s.consume = f.integer("consume");
  s.deduct_card = f.integer("deduct_card");
  s.wemall = f.integer("wemall");
  s.cash_enable = f.integer("cash_enable");
  s.cash_rate = f.integer("cash_rate");
  // All seven fields are read first, and any problem those reads recorded is answered before any
  // rule is checked.
  if (auto e = f.error()) return std::unexpected(*e);
  if ((s.is_enable != 0 && s.is_enable != 1) || (s.cash_enable != 0 && s.cash_enable != 1))
    return http::bad_request("开关只能为 0 或 1");
  if (s.apply_card < 0 || s.consume < 0 || s.deduct_card < 0 || s.wemall < 0)
    return http::bad_request("积分比例不能小于 0");
  // The four earning rates may be 0, which earns nothing, but cash_rate must be at least 1.
  if (s.cash_rate < 1) return http::bad_request("抵扣比例不能小于 1");
  // Every rate, cash_rate included, is capped at core::kMaxPointsRate.
  if (std::max({s.apply_card, s.consume, s.deduct_card, s.wemall, s.cash_rate}) > core::kMaxPointsRate)
    return http::bad_request("积分比例不能超过 10000");
  // The store and the recorded user come from the signed-in caller, never from the body.
  if (auto saved = points::save_points_settings(services.db, ctx.caller().store_id, s, ctx.caller().user_id,
                                                core::now_ms());
      !saved)
    return http::internal_error(saved.error());
  return nlohmann::json();
}

}  // namespace

void register_points(http::Router& router, Services& services) {
  // Any signed-in caller may read the rules; a store with no settings row gets PointsSettings
  // defaults.
  router.post("/api/store/setting/integral/detail", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                auto s = points::load_points_settings(services.db, ctx.caller().store_id);
                if (!s) return http::internal_error(s.error());
                return to_json(*s);
              });
  // The points rules page is marketing:integral's; the counter only reads them.
  router.post("/api/store/setting/integral/form", http::Permission{"marketing:integral"},
              [&services](http::RequestContext& ctx) { return save(services, ctx); });
}

}  // namespace tolvane::modules
