// The counter's pricing authority: a preview prices the cart as it stands,
// a commit prices it again inside its transaction and books it.
#include "core/clock.h"
#include "http/permission_keys.h"
#include "modules/deal/deal_commit.h"
#include "modules/deal/deal_data.h"
#include "modules/deal/deal_request.h"
#include "modules/deal/deal_result.h"
#include "modules/deal/points_exchange.h"
#include "modules/module.h"

namespace tolvane::modules {

namespace {

// Booking a sale is the settle button's right; pricing a cart is open to
// every signed-in user, as the counter previews before anyone settles.
constexpr const char* kTradeOrder = "trade:order";
constexpr const char* kTradeQuick = "trade:quick";

http::ApiResult priced_deal(Services& services, http::RequestContext& ctx, bool quick_amount) {
  auto request =
      quick_amount ? deal::read_quick_amount_request(ctx.json()) : deal::read_deal_request(ctx.json());
  if (!request) return std::unexpected(request.error());
  const http::Caller& caller = ctx.caller();
  std::int64_t now = core::now_ms();
  if (request->submit) {
    if (!ctx.has_permission(quick_amount ? kTradeQuick : kTradeOrder))
      return http::fail(http::kForbidden, "没有操作权限");
    return http::answer(
        deal::commit_deal(services.db, caller, *request, now, ctx.has_permission(http::kMemberPhone)));
  }
  auto loaded = deal::load_deal(services.db, caller.store_id, caller.brand_id, *request, now);
  if (!loaded) return http::refused(loaded.error());
  return deal::deal_result_json(*request, *loaded, deal::price_deal(loaded->input));
}

http::ApiResult masked_deal(Services& services, http::RequestContext& ctx, bool quick_amount) {
  auto result = priced_deal(services, ctx, quick_amount);
  // A stored member's mobile stays hidden from users without the phone key,
  // as in the member list; a walk-in's mobile is what the cashier typed.
  if (result && !ctx.has_permission(http::kMemberPhone)) {
    auto member = result->find("member");
    if (member != result->end() && member->is_object() && member->contains("id") &&
        !member->value("mobile", std::string()).empty()) {
      (*member)["mobile"] = http::kMaskedMobile;
    }
  }
  return result;
}

// The member profile's "积分兑换": the profile opens from the member list.
http::ApiResult exchange_points(Services& services, http::RequestContext& ctx) {
  auto request = deal::read_exchange_request(ctx.json());
  if (!request) return http::refused(request.error());
  return http::answer(deal::book_exchange(services.db, ctx.caller(), *request, core::now_ms()));
}

}  // namespace

void register_deal(http::Router& router, Services& services) {
  deal::register_exchange_refund();
  router.post("/api/store/deal/normal", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return masked_deal(services, ctx, false); });
  router.post("/api/store/deal/fastConsume", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return masked_deal(services, ctx, true); });
  router.post("/api/store/deal/exchangeIntegral", http::Permission{"member:list"},
              [&services](http::RequestContext& ctx) { return exchange_points(services, ctx); });
}

}  // namespace tolvane::modules
