#pragma once
// Taking payments for what the store buys from us (SMS packages and the
// like). The provider answers the address of the page where the buyer pays;
// when the payment is seen, the thing bought is delivered once.
//
// No real provider is wired in: the default one records each payment in
// payment_orders and answers this service's own page for it. A real provider
// plugs in behind the same interface and reports payments to /api/pay/notify.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "db/database.h"

namespace tolvane::payment {

struct PaymentRequest {
  std::int64_t store_id = 0;
  std::string subject;
  std::int64_t amount_fen = 0;
  std::string channel;  // "alipay", "wechat"
  std::string purpose;  // what settles it: the delivery registered under this name
  std::int64_t purpose_ref = 0;
  std::string origin;  // this service as the buyer reached it
};

struct PaymentStart {
  std::string out_trade_no;
  std::string redirect_url;
};

class PaymentProvider {
 public:
  virtual ~PaymentProvider() = default;
  // Runs inside the caller's transaction, so an order and its payment are
  // written together or not at all.
  virtual std::expected<PaymentStart, std::string> start(db::Database& tx, const PaymentRequest& request) = 0;
};

class DatabasePaymentProvider final : public PaymentProvider {
 public:
  std::expected<PaymentStart, std::string> start(db::Database& tx, const PaymentRequest& request) override;
};

// The provider every module uses.
PaymentProvider& provider();

// What a settled payment delivers, per purpose; called inside the
// transaction that marks the payment paid, exactly once per payment.
using Delivery = std::function<std::expected<void, std::string>(
    db::Database& tx, std::int64_t store_id, std::int64_t purpose_ref, std::int64_t now_ms)>;
void register_delivery(const std::string& purpose, Delivery delivery);

enum class Settled { kNow, kAlready, kUnknown };
// Marks the payment paid and delivers what it bought; a second report of the
// same payment changes nothing.
std::expected<Settled, std::string> settle(db::Database& db, const std::string& out_trade_no,
                                           std::int64_t now_ms);

}  // namespace tolvane::payment
