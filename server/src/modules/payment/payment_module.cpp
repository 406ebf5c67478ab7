// The default provider's payment page and the route where a provider reports
// a payment, signed with the shared key.
#include <sodium.h>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/money.h"
#include "core/text_escape.h"
#include "modules/module.h"
#include "modules/payment/payment_provider.h"

namespace tolvane::modules {

namespace {

// True only when hex_signature is the hex HMAC-SHA-256 of message keyed with secret. An empty
// secret refuses every report, and a signature that is not exactly 64 hex characters is refused
// before any hashing.
bool signature_holds(const std::string& secret, const std::string& message,
                     const std::string& hex_signature) {
  if (secret.empty() || hex_signature.size() != crypto_auth_hmacsha256_BYTES * 2) return false;
  // Idempotent; the digest picks its implementation there.
  if (sodium_init() < 0) return false;
  // The digest the sender should have produced, computed with the shared key over the trade
  // number.
  unsigned char expected[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                message.size());
  crypto_auth_hmacsha256_final(&state, expected);
  unsigned char given[crypto_auth_hmacsha256_BYTES];
  std::size_t length = 0;
  // Non-hex characters make sodium_hex2bin fail, and the length check requires all 32 bytes to
  // have been decoded.
  if (sodium_hex2bin(given, sizeof given, hex_signature.data(), hex_signature.size(), nullptr, &length,
                     nullptr) != 0 ||
      length != sizeof given)
    return false;
  // sodium_memcmp takes the same time wherever the bytes differ.
  return sodium_memcmp(expected, given, sizeof given) == 0;
}

std::expected<http::FileReply, http::ApiError> payment_page(Services& services, http::RequestContext& ctx) {
  std::string no = ctx.query("no");
  // Trade numbers from DatabasePaymentProvider are 25 characters; an empty one or one over 64 is
  // answered as unknown without a query.
  if (no.empty() || no.size() > 64) return http::not_found("支付订单不存在");
  auto row = services.db.query_one(
      "SELECT subject, amount, status FROM payment_orders WHERE out_trade_no = ?", {no});
  if (!row) return http::internal_error(row.error());
  if (!*row) return http::not_found("支付订单不存在");
  // Status 1 is what settle writes when it marks a payment paid; 0 means still waiting.
  bool paid = (*row)->integer("status") == 1;
  // The subject and trade number are stored or query text, so both are escaped before going into
  // the markup; the amount is kept in fen and shown as yuan.
  std::string body = fmt::format(
      "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>订单支付</title></head>"
      "<body style=\"font-family:sans-serif;max-width:480px;margin:48px auto\"><h2>{}</h2><p>订单号：{}</p>"
      "<p>金额：¥{}</p><p>{}</p></body></html>",
      core::escape_markup((*row)->text("subject")), core::escape_markup(no),
      core::format_yuan((*row)->integer("amount")),
      paid ? "已支付，请回到门店系统刷新页面查看结果。"
           : "等待支付：支付完成后回到门店系统刷新页面查看结果。");
  // no-store so that a refresh shows the current status instead of a cached waiting page.
  return http::FileReply{.content_type = "text/html; charset=utf-8",
                         .body = std::move(body),
                         .cache_control = "no-store",
                         .download_name = {}};
}

}  // namespace

void register_payment(http::Router& router, Services& services) {
  router.get_file("/pay", http::Access::kPublic,
                  [&services](http::RequestContext& ctx) { return payment_page(services, ctx); });
  // Public, as a provider calls it; only a report signed with the shared key
  // (HMAC-SHA-256 of the trade number, hex) settles anything.
  router.post("/api/pay/notify", http::Access::kPublic,
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                http::Fields f = ctx.body();
                std::string no = f.text("out_trade_no");
                std::string sign = f.text("sign");
                // Both fields are read first, and f.error() then answers any problem those reads
                // recorded.
                if (auto e = f.error()) return std::unexpected(*e);
                // Only the trade number is signed, and it is the only field settle is given.
                if (!signature_holds(services.settings.pay_notify_secret, no, sign))
                  return http::fail(http::kForbidden, "支付通知签名无效");
                auto settled = payment::settle(services.db, no, core::now_ms());
                if (!settled) return http::internal_error(settled.error());
                if (*settled == payment::Settled::kUnknown) return http::not_found("支付订单不存在");
                // A repeat report of a payment already paid answers settled false instead of an
                // error.
                return nlohmann::json{{"settled", *settled == payment::Settled::kNow}};
              });
}

}  // namespace tolvane::modules
