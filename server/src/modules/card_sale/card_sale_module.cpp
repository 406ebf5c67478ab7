// The card-sale counter: pricing and booking a card, a top-up or extra uses,
// and the member's held cards.
#include "core/clock.h"
#include "http/permission_keys.h"
#include "modules/card_ledger/held_cards.h"
#include "modules/card_sale/card_sale.h"
#include "modules/module.h"

namespace tolvane::modules {

namespace {

// Booking a card sale is the settle button's right on this screen.
constexpr const char* kTradeOpenCard = "trade:open-card";

// Only a submitted request (common.submit) books the sale, and only for callers holding
// kTradeOpenCard; any other request is a preview that prices the same input and writes nothing, so
// both paths return the same response shape.
http::ApiResult apply_card(Services& services, http::RequestContext& ctx) {
  auto request = card_sale::read_card_sale_request(ctx.json());
  if (!request) return std::unexpected(request.error());
  const http::Caller& caller = ctx.caller();
  http::ApiResult result;
  if (request->common.submit) {
    if (!ctx.has_permission(kTradeOpenCard)) return http::fail(http::kForbidden, "没有操作权限");
    result = card_sale::commit_card_sale(services.db, caller, *request, core::now_ms());
  } else {
    auto sale = card_sale::price_card_sale(services.db, caller, *request);
    if (!sale) return std::unexpected(sale.error());
    // No order id is passed, so a preview's response carries no order_id field.
    result = card_sale::card_sale_result(*sale, std::nullopt);
  }
  // A stored member's mobile stays hidden from users without the phone key.
  if (result && !ctx.has_permission(http::kMemberPhone)) {
    // The member object has an id only when the customer matched a stored member (card_sale_result
    // adds it only then), so a walk-in's typed mobile is returned as typed.
    nlohmann::json& member = (*result)["member"];
    if (member.contains("id")) member["mobile"] = http::kMaskedMobile;
  }
  return result;
}

http::ApiResult held_cards(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t member_id = f.integer("member_id");
  // Only the integer 1 turns the counter flag on; an absent or any other value leaves it off.
  bool counter = f.optional_integer("consume").value_or(0) == 1;
  if (auto e = f.error()) return std::unexpected(*e);
  // The member must belong to the caller's brand; a member of another brand reads as not found.
  auto member = services.db.query_one("SELECT id FROM members WHERE id = ? AND brand_id = ?",
                                      {member_id, ctx.caller().brand_id});
  if (!member) return http::internal_error(member.error());
  if (!*member) return http::not_found("会员不存在");
  auto list =
      card_ledger::held_card_list(services.db, member_id, card_ledger::local_day(core::now_ms()), counter);
  if (!list) return http::internal_error(list.error());
  return *list;
}

}  // namespace

void register_card_sale(http::Router& router, Services& services) {
  // The refund steps for the card-sale order types are registered together with the routes.
  card_sale::register_card_sale_refunds();
  router.post("/api/store/deal/applyCard", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return apply_card(services, ctx); });
  router.post("/api/store/member/card/list", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return held_cards(services, ctx); });
}

}  // namespace tolvane::modules
