// SMS management of the settings page: the consumption notice switch, the
// balance, the send record and buying packages through the payment provider.
#include <fmt/format.h>

#include "core/clock.h"
#include "core/money.h"
#include "modules/common/query_number.h"
#include "modules/common/store_clock_of.h"
#include "modules/module.h"
#include "modules/payment/payment_provider.h"
#include "modules/sms_account/sms_balance.h"

namespace tolvane::modules {

namespace {

// Permission key that guards every route this file registers, both the settings page endpoints and
// the package ordering ones.
constexpr const char* kSettingSms = "setting:sms";

// Reads the store's SMS settings row. A store without a row yet reports balance 0 and the switch
// off rather than not found, and only a stored value of exactly 1 counts as on.
http::ApiResult sms_detail(Services& services, http::RequestContext& ctx) {
  auto row = services.db.query_one("SELECT consume_switch, balance FROM sms_settings WHERE store_id = ?",
                                   {ctx.caller().store_id});
  // query_one fails only on a database error; a missing row is an empty optional inside a success,
  // handled on the next lines.
  if (!row) return http::internal_error(row.error());
  bool on = *row && (*row)->integer("consume_switch") == 1;
  return nlohmann::json{{"balance", *row ? (*row)->integer("balance") : 0}, {"consume_switch", on}};
}

// Accepts consume_switch as a JSON boolean or as the numbers 0 and 1, and refuses anything else,
// including a missing field, which reads as null. Example: true or 1 store 1, false or 0 store 0.
http::ApiResult sms_form(Services& services, http::RequestContext& ctx) {
  const nlohmann::json value = ctx.json().value("consume_switch", nlohmann::json());
  if (!value.is_boolean() && value != 0 && value != 1) return http::bad_request("请选择是否开启消费通知");
  std::int64_t on = (value.is_boolean() ? value.get<bool>() : value == 1) ? 1 : 0;
  // Upsert, so the first save creates the store's settings row; on conflict only the switch
  // changes and the balance stays as it was.
  auto saved = services.db.query(
      "INSERT INTO sms_settings (store_id, consume_switch) VALUES (?, ?) ON CONFLICT (store_id) DO UPDATE "
      "SET "
      "consume_switch = excluded.consume_switch",
      {ctx.caller().store_id, on});
  if (!saved) return http::internal_error(saved.error());
  return nlohmann::json();
}

// Paged send log, newest first by id. current is clamped to 1..1,000,000 and pageSize to 1..100,
// with defaults 1 and 10; page 3 of size 10 reads OFFSET 20.
http::ApiResult sms_record(Services& services, http::RequestContext& ctx) {
  std::int64_t store = ctx.caller().store_id;
  std::int64_t page = common::query_number(ctx, "current", 1, 1, 1'000'000);
  std::int64_t size = common::query_number(ctx, "pageSize", 10, 1, 100);
  auto clock = common::store_clock_of(services.db, store);
  if (!clock) return http::internal_error(clock.error());
  // The total counts all of the store's records, independent of the page, so the client can draw
  // its pager.
  auto total = services.db.query_one("SELECT COUNT(*) AS n FROM sms_records WHERE store_id = ?", {store});
  if (!total) return http::internal_error(total.error());
  auto rows = services.db.query(
      "SELECT type_name, mobile, signature, content, created_at FROM sms_records WHERE store_id = ? ORDER BY "
      "id DESC "
      "LIMIT ? OFFSET ?",
      {store, size, (page - 1) * size});
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& r : *rows)
    list.push_back({{"type_name", r.text("type_name")},
                    {"mobile", r.text("mobile")},
                    {"signature", r.text("signature")},
                    {"content", r.text("content")},
                    {"created_at", clock->format(r.integer("created_at"))}});
  return nlohmann::json{{"list", list}, {"total", (*total)->integer("n")}};
}

// Lists every package, ordered by sort then id, for any store. price is held in fen, as
// order_package passes it as amount_fen, and is turned into a yuan string by format_yuan.
http::ApiResult packages(Services& services) {
  auto rows = services.db.query("SELECT id, name, number, price FROM sms_packages ORDER BY sort, id");
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& r : *rows)
    list.push_back({{"id", r.integer("id")},
                    {"name", r.text("name")},
                    {"number", r.integer("number")},
                    {"price", core::format_yuan(r.integer("price"))}});
  return list;
}

// Starts a package purchase. It checks the id and the channel, which defaults to alipay and must
// be alipay or wechat, records an sms_orders row with the package's count and price copied at
// order time, and asks the payment provider for a redirect. Messages are credited later by
// deliver_package, not here.
http::ApiResult order_package(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  std::string channel = f.optional_text("payment_channel", "alipay");
  // Fields collects read errors, so they are checked once after both reads.
  if (auto e = f.error()) return std::unexpected(*e);
  if (channel != "alipay" && channel != "wechat") return http::bad_request("不支持的支付方式");
  auto package = services.db.query_one("SELECT id, name, number, price FROM sms_packages WHERE id = ?", {id});
  if (!package) return http::internal_error(package.error());
  if (!*package) return http::not_found("短信套餐不存在");
  const http::Caller& caller = ctx.caller();
  std::int64_t now = core::now_ms();
  payment::PaymentStart start;
  // The order insert and the payment start share one transaction, so a failed start rolls the
  // order row back instead of leaving an order with no payment.
  auto done = services.db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    auto order = tx.query_one(
        "INSERT INTO sms_orders (store_id, package_id, number, price, user_id, created_at) VALUES (?, ?, ?, "
        "?, ?, ?) "
        "RETURNING id",
        {caller.store_id, id, (*package)->integer("number"), (*package)->integer("price"), caller.user_id,
         now});
    if (!order) return std::unexpected(order.error());
    // The purpose "sms", with the order id as purpose_ref, matches the delivery registered in
    // register_sms_account, which is how deliver_package later receives this order.
    auto started = payment::provider().start(
        tx, {.store_id = caller.store_id,
             .subject =
                 fmt::format("短信套餐 {}（{} 条）", (*package)->text("name"), (*package)->integer("number")),
             .amount_fen = (*package)->integer("price"),
             .channel = channel,
             .purpose = "sms",
             .purpose_ref = (*order)->integer("id"),
             .origin = ctx.own_origin()});
    if (!started) return std::unexpected(started.error());
    // start is copied out of the lambda and read only after the transaction has committed.
    start = *started;
    return {};
  });
  if (!done) return http::internal_error(done.error());
  return nlohmann::json{{"redirect_url", start.redirect_url}, {"out_trade_no", start.out_trade_no}};
}

// A paid package adds its messages to the balance.
std::expected<void, std::string> deliver_package(db::Database& tx, std::int64_t store_id,
                                                 std::int64_t order_id, std::int64_t now_ms) {
  // The store id is part of the lookup, so an order of another store is reported missing instead
  // of crediting the wrong balance.
  auto order =
      tx.query_one("SELECT number FROM sms_orders WHERE id = ? AND store_id = ?", {order_id, store_id});
  if (!order) return std::unexpected(order.error());
  if (!*order) return std::unexpected("sms order missing");
  // Credits the number of messages copied into the order, not the package's current number, and
  // uses the order id as the movement's reference.
  auto credited =
      sms_account::credit(tx, store_id, "purchase", (*order)->integer("number"), order_id, now_ms);
  if (!credited) return std::unexpected(credited.error());
  return {};
}

}  // namespace

// Registers the delivery callback for purpose "sms" alongside the routes. services is captured by
// reference, so it must outlive the router.
void register_sms_account(http::Router& router, Services& services) {
  payment::register_delivery("sms", deliver_package);
  router.post("/api/store/setting/sms/detail", http::Permission{kSettingSms},
              [&services](http::RequestContext& ctx) { return sms_detail(services, ctx); });
  router.post("/api/store/setting/sms/form", http::Permission{kSettingSms},
              [&services](http::RequestContext& ctx) { return sms_form(services, ctx); });
  // The only GET route here; it reads its paging from the query string.
  router.get("/api/store/setting/sms/record", http::Permission{kSettingSms},
             [&services](http::RequestContext& ctx) { return sms_record(services, ctx); });
  router.post("/api/store/sms-order/packages", http::Permission{kSettingSms},
              [&services](http::RequestContext&) { return packages(services); });
  router.post("/api/store/sms-order/order", http::Permission{kSettingSms},
              [&services](http::RequestContext& ctx) { return order_package(services, ctx); });
}

}  // namespace tolvane::modules
