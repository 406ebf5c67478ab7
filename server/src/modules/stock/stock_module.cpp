// The stock screens' service: vouchers by hand in and out, their list and
// detail, and the change records. The stock itself is the product module's
// ledger; this module only asks it to book and reads what it recorded.
#include <fmt/format.h>

#include "core/clock.h"
#include "core/mobile.h"
#include "http/paging.h"
#include "modules/booking/book_once.h"
#include "modules/module.h"
#include "modules/stock/stock_queries.h"
#include "modules/stock/voucher_request.h"

namespace tolvane::modules {

namespace {

constexpr const char* kStockIn = "stock:in";
constexpr const char* kStockOut = "stock:out";

// Any direction other than "in" maps to the out permission, so callers check the direction first
// or pass one read back from a stored voucher.
const char* direction_key(std::string_view direction) {
  return direction == "in" ? kStockIn : kStockOut;
}

http::ApiResult voucher_list(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  // Paging defaults to ten per page when the body sends no size.
  http::Paging paging = http::read_paging(f, 10);
  std::string keyword(core::trim(f.optional_text("keyword")));
  // A missing type lists inbound vouchers.
  std::string type = f.optional_text("type", "in");
  // Fields gathers the first read error and is checked once, after every field has been read.
  if (auto e = f.error()) return std::unexpected(*e);
  if (type != "in" && type != "out") return http::bad_request("单据类型不正确");
  // The list route only requires sign-in, so the right for the listed direction is checked here: a
  // caller with stock:in alone can list inbound vouchers but gets a refusal for type "out".
  if (!ctx.has_permission(direction_key(type))) return http::fail(http::kForbidden, "没有操作权限");
  return http::answer(stock::list_vouchers(services.db, ctx.caller().store_id, type, keyword, paging));
}

http::ApiResult voucher_detail(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  // The store id is part of the lookup, so another store's voucher id reads as missing rather than
  // forbidden.
  auto voucher = stock::voucher_detail(services.db, ctx.caller().store_id, id);
  if (!voucher) return http::refused(voucher.error());
  // The permission depends on the voucher's stored direction, so it can only be checked after the
  // voucher is loaded; voucher_json exposes that column as "type".
  if (!ctx.has_permission(direction_key((*voucher)["type"].get<std::string>())))
    return http::fail(http::kForbidden, "没有操作权限");
  return *voucher;
}

// One voucher per booking key: a retry after a lost answer gets the first
// voucher back instead of moving the stock twice.
http::ApiResult post_voucher(Services& services, http::RequestContext& ctx, std::string_view direction) {
  // One timestamp serves as the default voucher date, the booking's time and the movements' time,
  // so all three agree.
  const std::int64_t now = core::now_ms();
  auto request = stock::read_voucher_request(ctx.json(), direction, now);
  if (!request) return std::unexpected(request.error());
  const http::Caller& caller = ctx.caller();
  // The fingerprint is only computed when the request carries a booking key, since only keyed
  // requests can be repeated.
  booking::Once once{
      .store_id = caller.store_id,
      .key = request->booking_key,
      .kind = "stock_voucher",
      .fingerprint = request->booking_key ? stock::voucher_fingerprint(*request) : std::string(),
      .at_ms = now};
  // Inside the closure all writes go through the handle book_once passes in, not through
  // services.db.
  auto booked = booking::book_once(services.db, once, [&](db::Database& tx) -> core::Result<booking::Booked> {
    // A hand voucher belongs to no order, so order_id stays empty.
    core::MovementSource from{.store_id = caller.store_id,
                              .operator_id = caller.user_id,
                              .order_id = {},
                              .voucher_id = {},
                              .at_ms = now};
    auto voucher = product::post_voucher(tx, request->head, request->lines, from);
    if (!voucher) return std::unexpected(voucher.error());
    // The answer carries the new voucher's id and number, which is what a retry under the same key
    // receives.
    return booking::Booked{std::nullopt,
                           nlohmann::json{{"id", voucher->id}, {"order_no", voucher->order_no}}};
  });
  return http::answer(std::move(booked));
}

http::ApiResult history(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  http::Paging paging = http::read_paging(f, 10);
  stock::HistoryFilter filter;
  // An empty type means both directions; any other value is rejected below.
  filter.direction = f.optional_text("type");
  filter.product_id = f.optional_integer("product_id");
  filter.words = std::string(core::trim(f.optional_text("words")));
  std::string from_day = f.optional_text("start_date");
  std::string to_day = f.optional_text("end_date");
  if (auto e = f.error()) return std::unexpected(*e);
  if (filter.direction != "" && filter.direction != "in" && filter.direction != "out")
    return http::bad_request("单据类型不正确");
  // A product id of zero or below is treated as no product filter, so 0 lists all products.
  if (filter.product_id && *filter.product_id <= 0) filter.product_id.reset();
  // A day range: from the first day's midnight to the end of the last day.
  if (!from_day.empty()) {
    filter.from_ms = core::local_time_ms(from_day);
    if (!filter.from_ms) return http::bad_request("日期格式不正确");
  }
  if (!to_day.empty()) {
    // change_records compares date_at with "<" against this bound, so it is exclusive; choosing
    // the same start and end day gives one whole local day.
    filter.to_ms = core::local_time_ms(to_day, 1);
    if (!filter.to_ms) return http::bad_request("日期格式不正确");
  }
  return http::answer(stock::change_records(services.db, ctx.caller().store_id, filter, paging));
}

}  // namespace

// List, detail and history only require sign-in and check the direction right themselves; posting
// a voucher is refused at the router without the right for its direction.
void register_stock(http::Router& router, Services& services) {
  router.post("/api/store/stock/list", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return voucher_list(services, ctx); });
  router.post("/api/store/stock/detail", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return voucher_detail(services, ctx); });
  router.post("/api/store/stock/inbound", http::Permission{kStockIn},
              [&services](http::RequestContext& ctx) { return post_voucher(services, ctx, "in"); });
  router.post("/api/store/stock/outbound", http::Permission{kStockOut},
              [&services](http::RequestContext& ctx) { return post_voucher(services, ctx, "out"); });
  router.post("/api/store/stock/history", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return history(services, ctx); });
}

}  // namespace tolvane::modules
