// The counter's pricing authority: a preview prices the cart as it stands,
// a commit prices it again inside its transaction and books it.
#include "core/clock.h"
#include "modules/deal/deal_commit.h"
#include "modules/deal/deal_data.h"
#include "modules/deal/deal_request.h"
#include "modules/deal/deal_result.h"
#include "modules/module.h"

namespace tolvane::modules {

namespace {

http::ApiResult normal_deal(Services& services, http::RequestContext& ctx) {
  auto request = deal::read_deal_request(ctx.json());
  if (!request) return std::unexpected(request.error());
  const http::Caller& caller = ctx.caller();
  std::int64_t now = core::now_ms();
  if (request->submit) return deal::commit_deal(services.db, caller, *request, now);
  auto loaded = deal::load_deal(services.db, caller.store_id, caller.brand_id, *request, now);
  if (!loaded) return std::unexpected(loaded.error());
  return deal::deal_result_json(*request, *loaded, deal::price_deal(loaded->input));
}

}  // namespace

void register_deal(http::Router& router, Services& services) {
  router.post("/api/store/deal/normal", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return normal_deal(services, ctx); });
}

}  // namespace tolvane::modules
