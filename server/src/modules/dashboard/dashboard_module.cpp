// The home screen's figures and announcements.
#include "core/clock.h"
#include "modules/dashboard/day_summary.h"
#include "modules/module.h"

namespace tolvane::modules {

// Both handlers capture `services` by reference, so it must outlive the router.
void register_dashboard(http::Router& router, Services& services) {
  router.post("/api/store/dashboard/webIndex", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                // The figures are for the caller's own store, over the seven days that end at the
                // current time.
                auto days = dashboard::seven_days(services.db, ctx.caller().store_id, core::now_ms());
                // A failed read becomes an internal error rather than a refusal.
                if (!days) return http::internal_error(days.error());
                return *days;
              });
  router.post(
      "/api/store/bulletin", http::Access::kSignedIn,
      [&services](http::RequestContext& ctx) -> http::ApiResult {
        // Shows the store's own announcements plus those with a null store id (shared by all
        // stores), ordered by sort then newest first, at most 50.
        auto rows = services.db.query(
            "SELECT id, title, content, created_at FROM announcements WHERE store_id = ? OR store_id IS NULL "
            "ORDER BY sort, id DESC LIMIT 50",
            {ctx.caller().store_id});
        if (!rows) return http::internal_error(rows.error());
        nlohmann::json list = nlohmann::json::array();
        for (const db::Row& r : *rows)
          list.push_back(
              {{"id", r.integer("id")}, {"title", r.text("title")}, {"content", r.text("content")}});
        return list;
      });
}

}  // namespace tolvane::modules
