/*
 * Starts payments by writing a waiting payment_orders row under a random trade number. settle
 * flips that row from waiting to paid and runs the delivery registered for its purpose in the same
 * transaction. Deliveries live in one map shared across threads and guarded by deliveries_lock. A
 * payment whose purpose has no registered delivery cannot be settled.
 */
#include "modules/payment/payment_provider.h"

#include <map>
#include <mutex>

#include <sodium.h>

#include "core/clock.h"

namespace tolvane::payment {

namespace {

std::mutex deliveries_lock;
std::map<std::string, Delivery>& deliveries() {
  static std::map<std::string, Delivery> kDeliveries;
  return kDeliveries;
}

std::string random_hex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  // sodium_bin2hex writes two characters per byte plus a terminating NUL, so the buffer has one
  // extra byte and pop_back removes it; 12 bytes give 24 hex characters.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
  hex.pop_back();
  return hex;
}

}  // namespace

std::expected<PaymentStart, std::string> DatabasePaymentProvider::start(db::Database& tx,
                                                                        const PaymentRequest& request) {
  // Unguessable, so the payment page's address reveals nothing else.
  std::string no = "P" + random_hex(12);
  // Status 0 marks the payment as waiting; the page and the notify route look it up by this trade
  // number, "P" plus 24 hex characters.
  auto made = tx.query(
      "INSERT INTO payment_orders (store_id, out_trade_no, subject, amount, channel, purpose, purpose_ref, "
      "status, "
      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)",
      {request.store_id, no, request.subject, request.amount_fen, request.channel, request.purpose,
       request.purpose_ref, core::now_ms()});
  if (!made) return std::unexpected(made.error());
  return PaymentStart{no, request.origin + "/pay?no=" + no};
}

PaymentProvider& provider() {
  static DatabasePaymentProvider kDefault;
  return kDefault;
}

void register_delivery(const std::string& purpose, Delivery delivery) {
  std::lock_guard lock(deliveries_lock);
  deliveries()[purpose] = std::move(delivery);
}

std::expected<Settled, std::string> settle(db::Database& db, const std::string& out_trade_no,
                                           std::int64_t now_ms) {
  Settled outcome = Settled::kUnknown;
  auto done = db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    // The status = 0 condition lets only one of two repeated or concurrent reports mark the row;
    // the other gets no row back.
    auto paid = tx.query_one(
        "UPDATE payment_orders SET status = 1, paid_at = ? WHERE out_trade_no = ? AND status = 0 "
        "RETURNING store_id, purpose, purpose_ref",
        {now_ms, out_trade_no});
    if (!paid) return std::unexpected(paid.error());
    if (!*paid) {
      auto known = tx.query_one("SELECT id FROM payment_orders WHERE out_trade_no = ?", {out_trade_no});
      if (!known) return std::unexpected(known.error());
      // No row was updated, so the payment is either already paid or was never started.
      outcome = *known ? Settled::kAlready : Settled::kUnknown;
      return {};
    }
    Delivery delivery;
    {
      // The delivery is copied out under the lock and run after the lock is released, so a slow
      // delivery does not block other lookups.
      std::lock_guard lock(deliveries_lock);
      auto it = deliveries().find((*paid)->text("purpose"));
      if (it == deliveries().end()) return std::unexpected("no delivery for " + (*paid)->text("purpose"));
      delivery = it->second;
    }
    outcome = Settled::kNow;
    // outcome is set before delivering, but a failed delivery makes settle answer the error, so
    // kNow reaches the caller only after a delivery succeeded.
    return delivery(tx, (*paid)->integer("store_id"), (*paid)->integer("purpose_ref"), now_ms);
  });
  if (!done) return std::unexpected(done.error());
  return outcome;
}

}  // namespace tolvane::payment
