// The store's orders: list, detail, refund, delete of refunded orders and
// the cloud print request.
#include "core/clock.h"
#include "http/permission_keys.h"
#include "modules/module.h"
#include "modules/order/order_list.h"
#include "modules/order/order_record.h"
#include "modules/order/order_refund.h"
#include "modules/printer/cloud_printer.h"

namespace tolvane::modules {

namespace {

// Detail checks kOrderDetail inside its handler, while refund requires kOrderRefund on its route.
constexpr const char* kOrderDetail = "order:detail";
constexpr const char* kOrderRefund = "order:refund";

// Reads the required integer id; checking f.error() afterwards turns a missing or malformed id
// into the field error.
std::expected<std::int64_t, http::ApiError> read_id(http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  return id;
}

http::ApiResult detail(Services& services, http::RequestContext& ctx) {
  auto id = read_id(ctx);
  if (!id) return std::unexpected(id.error());
  const http::Caller& caller = ctx.caller();
  auto record =
      order::order_record(services.db, caller.store_id, *id, ctx.has_permission(http::kMemberPhone));
  if (!record) return http::internal_error(record.error());
  // A null record means no undeleted order with that id exists in the caller's store.
  if (record->is_null()) return http::not_found("订单不存在");
  // The counter prints its own sale's receipt right after booking it, also
  // for a cashier who may not open other orders.
  if (!ctx.has_permission(kOrderDetail) && (*record)["operator"]["id"] != caller.user_id)
    return http::fail(http::kForbidden, "没有操作权限");
  return std::move(*record);
}

http::ApiResult destroy(Services& services, http::RequestContext& ctx) {
  auto id = read_id(ctx);
  if (!id) return std::unexpected(id.error());
  std::int64_t store_id = ctx.caller().store_id;
  // A soft delete that changes only an undeleted, refunded order of this store; RETURNING shows
  // whether any row changed.
  auto deleted = services.db.query(
      "UPDATE orders SET deleted_at = ? WHERE id = ? AND store_id = ? AND refund = 1 AND deleted_at IS NULL "
      "RETURNING id",
      {core::now_ms(), *id, store_id});
  if (!deleted) return http::internal_error(deleted.error());
  if (!deleted->empty()) return nlohmann::json();
  // Runs only when nothing was deleted: it separates a missing or already deleted order (404) from
  // an order that was not refunded (400).
  auto found = services.db.query_one(
      "SELECT id FROM orders WHERE id = ? AND store_id = ? AND deleted_at IS NULL", {*id, store_id});
  if (!found) return http::internal_error(found.error());
  if (!*found) return http::not_found("订单不存在");
  return http::bad_request("只能删除已退单的订单");
}

http::ApiResult cloud_print(Services& services, http::RequestContext& ctx) {
  auto id = read_id(ctx);
  if (!id) return std::unexpected(id.error());
  const http::Caller& caller = ctx.caller();
  // Printing is refused for an order that is missing, deleted or belongs to another store.
  auto found = services.db.query_one(
      "SELECT id FROM orders WHERE id = ? AND store_id = ? AND deleted_at IS NULL", {*id, caller.store_id});
  if (!found) return http::internal_error(found.error());
  if (!*found) return http::not_found("订单不存在");
  auto printer = printer::bound_printer(services.db, caller.store_id);
  if (!printer) return http::internal_error(printer.error());
  // Without a bound printer the caller is asked to set one first.
  if (!*printer) return http::bad_request("请先设置云打印机");
  // The job waits here for the printer's connector; no device exists yet.
  auto queued = services.db.query(
      "INSERT INTO print_jobs (store_id, order_id, printer_id, user_id, created_at) VALUES (?, ?, ?, ?, ?)",
      {caller.store_id, *id, (*printer)->id, caller.user_id, core::now_ms()});
  // Success only means the job row was queued; the response body is empty.
  if (!queued) return http::internal_error(queued.error());
  return nlohmann::json();
}

}  // namespace

// List, detail, destroy and print need only sign-in; refund is the one route gated by a permission
// key.
void register_order(http::Router& router, Services& services) {
  // The order page itself needs no key; mobiles in it are masked without
  // the phone key.
  router.post("/api/store/order/list", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return order::order_list(services.db, ctx); });
  router.post("/api/store/order/detail", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return detail(services, ctx); });
  router.post("/api/store/order/refund", http::Permission{kOrderRefund},
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                auto id = read_id(ctx);
                if (!id) return std::unexpected(id.error());
                // The refund is made in the caller's name at the current time, and its failure
                // reason is returned through refused.
                auto refunded = order::refund_order(services.db, ctx.caller(), *id, core::now_ms());
                if (!refunded) return http::refused(refunded.error());
                return http::ApiResult(nlohmann::json());
              });
  // Destroy has no key of its own; the refund = 1 condition in destroy is what limits it.
  router.post("/api/store/order/destroy", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return destroy(services, ctx); });
  router.post("/api/store/order/print", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return cloud_print(services, ctx); });
}

}  // namespace tolvane::modules
