#include "modules/coupon/coupon_ledger.h"

namespace tolvane::coupon {

std::expected<void, std::string> log_coupon(db::Database& tx, std::int64_t member_coupon_id,
                                            std::int64_t member_id, const std::string& kind,
                                            std::int64_t amount, std::int64_t usable_after,
                                            const core::MovementSource& from) {
  auto logged = tx.query(
      "INSERT INTO coupon_movements (member_coupon_id, member_id, store_id, user_id, order_id, voucher_id, "
      "kind, amount, usable_after, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {member_coupon_id, member_id, from.store_id, db::nullable(from.operator_id),
       db::nullable(from.order_id), db::nullable(from.voucher_id), kind, amount, usable_after, from.at_ms});
  if (!logged) return std::unexpected(logged.error());
  return {};
}

core::Result<void> use_coupon(db::Database& tx, std::int64_t member_coupon_id, std::int64_t discount,
                              const core::MovementSource& from) {
  // Only an unused copy turns used, so two sales cannot both spend it.
  auto used = tx.query(
      "UPDATE member_coupons SET status = 1, used_at = ?, order_id = ?, discount_amount = ? "
      "WHERE id = ? AND store_id = ? AND status = 0 RETURNING member_id",
      {from.at_ms, db::nullable(from.order_id), discount, member_coupon_id, from.store_id});
  if (!used) return core::storage_failure(used.error());
  if (used->empty()) return core::refuse("优惠券已被使用");
  return core::stored(
      log_coupon(tx, member_coupon_id, used->front().integer("member_id"), "use", -1, 0, from));
}

core::Result<void> give_back_coupon(db::Database& tx, std::int64_t member_coupon_id,
                                    const core::MovementSource& from) {
  auto restored = tx.query(
      "UPDATE member_coupons SET status = 0, used_at = NULL, order_id = NULL, discount_amount = 0 "
      "WHERE id = ? AND order_id = ? AND status = 1 RETURNING member_id",
      {member_coupon_id, db::nullable(from.order_id)});
  if (!restored) return core::storage_failure(restored.error());
  if (restored->empty()) return {};
  return core::stored(
      log_coupon(tx, member_coupon_id, restored->front().integer("member_id"), "refund", 1, 1, from));
}

}  // namespace tolvane::coupon
