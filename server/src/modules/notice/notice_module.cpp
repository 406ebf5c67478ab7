// Notification routes: the unread count every open window polls, the list,
// and marking read.
#include "core/clock.h"
#include "modules/common/query_number.h"
#include "modules/module.h"
#include "modules/notice/notices.h"

namespace tolvane::modules {

void register_notice(http::Router& router, Services& services) {
  router.get("/api/store/notification/unread", http::Access::kSignedIn,
             [&services](http::RequestContext& ctx) -> http::ApiResult {
               // The count is scoped to the caller's store, so one store never sees another's
               // notifications; a database failure becomes an internal error.
               auto count = notice::unread_count(services.db, ctx.caller().store_id);
               if (!count) return http::internal_error(count.error());
               return nlohmann::json{{"count", *count}};
             });
  router.get("/api/store/notification/list", http::Access::kSignedIn,
             [&services](http::RequestContext& ctx) -> http::ApiResult {
               // Defaults to page 1 with 10 rows, within the bounds given to query_number;
               // only_unread is on only for the literal "1".
               notice::NoticePage page{.page = common::query_number(ctx, "page", 1, 1, 1'000'000),
                                       .size = common::query_number(ctx, "pageSize", 10, 1, 100),
                                       .only_unread = ctx.query("only_unread") == "1"};
               auto list = notice::list_notices(services.db, ctx.caller().store_id, page);
               if (!list) return http::internal_error(list.error());
               return *list;
             });
  router.post("/api/store/notification/read", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                http::Fields f = ctx.body();
                std::int64_t id = f.optional_integer("id").value_or(0);
                // Only an integer 1 selects all; a missing id reads as 0.
                bool all = f.optional_integer("all").value_or(0) == 1;
                // Checked after both reads, so a malformed field of either kind is reported before
                // anything is used.
                if (auto e = f.error()) return std::unexpected(*e);
                // Neither a positive id nor all: there is nothing to mark.
                if (id <= 0 && !all) return http::bad_request("请指定要标记的通知");
                auto done =
                    notice::mark_read(services.db, ctx.caller().store_id, all ? 0 : id, core::now_ms());
                if (!done) return http::internal_error(done.error());
                // False means the id does not belong to this store.
                if (!*done) return http::not_found("通知不存在");
                return nlohmann::json();
              });
}

}  // namespace tolvane::modules
