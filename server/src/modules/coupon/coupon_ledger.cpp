/*
 * Moves member coupon copies between unused (0), used (1) and expired (2), and records each move.
 * Every move goes through log_coupon, which appends a movement row and adds to the running total
 * in coupon_tallies for that store, template and kind. Both writes are made on the caller's
 * handle, so they belong in the caller's transaction. use_coupon spends an unused copy.
 * give_back_coupon reverses a use made on the same order and, if the copy's end has already
 * passed, expires it at once. expire_due_coupons sweeps unused copies whose end has passed.
 */
#include "modules/coupon/coupon_ledger.h"

namespace tolvane::coupon {

namespace {

// The copy columns returned by the updates; give_back_coupon reads expire_at from them.
constexpr const char* kCopyColumns = "id, coupon_id, member_id, expire_at, discount_amount";

}  // namespace

std::expected<void, std::string> log_coupon(db::Database& tx, const CopyMovement& m,
                                            const core::MovementSource& from) {
  auto logged = tx.query(
      "INSERT INTO coupon_movements (member_coupon_id, coupon_id, member_id, store_id, user_id, order_id, "
      "voucher_id, kind, amount, usable_after, discount, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {m.member_coupon_id, m.coupon_id, m.member_id, from.store_id, db::nullable(from.operator_id),
       db::nullable(from.order_id), db::nullable(from.voucher_id), m.kind, m.amount, m.usable_after,
       m.discount, from.at_ms});
  if (!logged) return std::unexpected(logged.error());
  // The first movement of a kind creates the tally with 1 copy; each later one adds 1 copy and its
  // discount. Two uses of 500 fen and one give-back therefore leave "use" at 2 copies, 1000 fen,
  // and "refund" at 1 copy, −500 fen.
  auto tallied = tx.query(
      "INSERT INTO coupon_tallies (store_id, coupon_id, kind, copies, discount) VALUES (?, ?, ?, 1, ?) "
      "ON CONFLICT (store_id, coupon_id, kind) DO UPDATE SET copies = coupon_tallies.copies + 1, "
      "discount = coupon_tallies.discount + excluded.discount",
      {from.store_id, m.coupon_id, m.kind, m.discount});
  if (!tallied) return std::unexpected(tallied.error());
  return {};
}

core::Result<void> use_coupon(db::Database& tx, std::int64_t member_coupon_id, std::int64_t discount,
                              const core::MovementSource& from) {
  // Only an unused copy turns used, so two sales cannot both spend it.
  auto used = tx.query(std::string("UPDATE member_coupons SET status = 1, used_at = ?, order_id = ?, "
                                   "discount_amount = ? WHERE id = ? AND store_id = ? AND status = 0 "
                                   "RETURNING ") +
                           kCopyColumns,
                       {from.at_ms, db::nullable(from.order_id), discount, member_coupon_id, from.store_id});
  if (!used) return core::storage_failure(used.error());
  // An empty result covers a copy that is already used, expired, missing or belongs to another
  // store; all of these get the same refusal.
  if (used->empty()) return core::refuse("优惠券已被使用");
  const db::Row& copy = used->front();
  return core::stored(log_coupon(tx,
                                 {.member_coupon_id = member_coupon_id,
                                  .coupon_id = copy.integer("coupon_id"),
                                  .member_id = copy.integer("member_id"),
                                  .kind = "use",
                                  .amount = -1,
                                  .usable_after = 0,
                                  .discount = discount},
                                 from));
}

core::Result<void> give_back_coupon(db::Database& tx, std::int64_t member_coupon_id,
                                    const core::MovementSource& from) {
  // The discount is read before it is cleared: the give-back carries it back.
  auto before = tx.query_one(
      "SELECT discount_amount FROM member_coupons WHERE id = ? AND order_id = ? AND "
      "status = 1",
      {member_coupon_id, db::nullable(from.order_id)});
  if (!before) return core::storage_failure(before.error());
  // No used copy is tied to this order, so there is nothing to give back and the call succeeds
  // without writing anything.
  if (!*before) return {};
  std::int64_t discount = (*before)->integer("discount_amount");
  auto restored =
      tx.query(std::string("UPDATE member_coupons SET status = 0, used_at = NULL, order_id = NULL, "
                           "discount_amount = 0 WHERE id = ? AND order_id = ? AND status = 1 RETURNING ") +
                   kCopyColumns,
               {member_coupon_id, db::nullable(from.order_id)});
  if (!restored) return core::storage_failure(restored.error());
  // If the copy changed between the read and this update, the call also ends quietly and logs
  // nothing.
  if (restored->empty()) return {};
  const db::Row& copy = restored->front();
  CopyMovement back{.member_coupon_id = member_coupon_id,
                    .coupon_id = copy.integer("coupon_id"),
                    .member_id = copy.integer("member_id"),
                    .kind = "refund",
                    .amount = 1,
                    .usable_after = 1,
                    .discount = -discount};
  if (auto logged = log_coupon(tx, back, from); !logged) return core::storage_failure(logged.error());
  // A copy with no end, or one whose end is still ahead of from.at_ms, stays unused.
  if (copy.is_null("expire_at") || copy.integer("expire_at") > from.at_ms) return {};
  auto ran_out =
      tx.query("UPDATE member_coupons SET status = 2 WHERE id = ? AND status = 0", {member_coupon_id});
  if (!ran_out) return core::storage_failure(ran_out.error());
  back.kind = "expire";
  back.amount = -1;
  back.usable_after = 0;
  // The expire movement carries no money, so it leaves the discount totals unchanged.
  back.discount = 0;
  return core::stored(log_coupon(tx, back, from));
}

std::expected<std::int64_t, std::string> expire_due_coupons(db::Database& db,
                                                            std::optional<std::int64_t> store_id,
                                                            std::int64_t now_ms) {
  // The probe and the update share these params, so their order (now_ms, then store_id) must
  // follow the placeholders in `due`.
  db::Params params{now_ms};
  std::string due = " WHERE status = 0 AND expire_at IS NOT NULL AND expire_at <= ?";
  if (store_id) {
    due += " AND store_id = ?";
    params.emplace_back(*store_id);
  }
  // Most reads find nothing due; they stay reads and take no write lock.
  auto any = db.query_one("SELECT 1 AS due FROM member_coupons" + due + " LIMIT 1", params);
  if (!any) return std::unexpected(any.error());
  if (!*any) return 0;
  std::int64_t count = 0;
  auto done = db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    auto expired = tx.query("UPDATE member_coupons SET status = 2" + due +
                                " RETURNING id, coupon_id, member_id, store_id, expire_at",
                            params);
    if (!expired) return std::unexpected(expired.error());
    // The count comes from the rows this update actually changed, which can differ from what the
    // probe saw.
    count = static_cast<std::int64_t>(expired->size());
    for (const db::Row& copy : *expired)
      if (auto logged =
              log_coupon(tx,
                         {.member_coupon_id = copy.integer("id"),
                          .coupon_id = copy.integer("coupon_id"),
                          .member_id = copy.integer("member_id"),
                          .kind = "expire",
                          .amount = -1,
                          .usable_after = 0},
                         {.store_id = copy.integer("store_id"), .at_ms = copy.integer("expire_at")});
          !logged)
        return std::unexpected(logged.error());
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return count;
}

}  // namespace tolvane::coupon
