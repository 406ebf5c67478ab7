// "扣卡结账": a visit settled against a card the member holds. Pricing is
// open to the counter; booking needs `trade:usecard`. The stored balance is
// spent through the normal deal instead.
#include "core/clock.h"
#include "http/permission_keys.h"
#include "modules/card_redeem/redeem_visit.h"
#include "modules/module.h"

namespace tolvane::modules {

namespace {

constexpr const char* kTradeUseCard = "trade:usecard";

http::ApiResult use_card(Services& services, http::RequestContext& ctx) {
  auto request = deal::read_deal_request(ctx.json());
  if (!request) return std::unexpected(request.error());
  http::Fields f = ctx.body();
  std::int64_t card_id = f.integer("card_id");
  if (auto e = f.error()) return std::unexpected(*e);
  const http::Caller& caller = ctx.caller();
  bool show_mobile = ctx.has_permission(http::kMemberPhone);
  std::int64_t now = core::now_ms();
  if (request->submit) {
    if (!ctx.has_permission(kTradeUseCard)) return http::fail(http::kForbidden, "没有操作权限");
    return http::answer(card_redeem::commit_visit(services.db, caller, *request, card_id, now, show_mobile));
  }
  auto visit = card_redeem::load_visit(services.db, caller, *request, card_id, now);
  if (!visit) return http::refused(visit.error());
  return card_redeem::visit_json(*visit, show_mobile);
}

}  // namespace

void register_card_redeem(http::Router& router, Services& services) {
  card_redeem::register_visit_refund();
  router.post("/api/store/deal/useCard", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return use_card(services, ctx); });
}

}  // namespace tolvane::modules
