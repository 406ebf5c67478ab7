#include "modules/member/member_ledger.h"

#include <algorithm>

#include "core/amount_bounds.h"

namespace tolvane::member {

namespace {

// What a movement adds to the total recharged: money paid in (a top-up, a
// stored-value card's paid part, a manual add), and the paid part of a
// refunded card sale or top-up taken back. Gifts never count.
std::int64_t recharged_by(const core::Movement& m) {
  if (m.amount > 0 && (m.kind == "recharge" || m.kind == "manual_add" || m.kind == "card_charge"))
    return m.amount;
  if (m.amount < 0 && m.kind == kRefundRecharge) return m.amount;
  return 0;
}

// One conditional update: a take only applies while the value covers it, so
// two cashiers spending the same balance cannot both succeed.
core::Result<std::optional<std::int64_t>> apply(db::Database& tx, const char* sql, const db::Params& params,
                                                const char* column) {
  auto rows = tx.query(sql, params);
  if (!rows) return core::storage_failure(rows.error());
  if (rows->empty()) return std::optional<std::int64_t>{};
  return std::optional(rows->front().integer(column));
}

}  // namespace

core::Result<std::int64_t> move_balance(db::Database& tx, std::int64_t member_id, const core::Movement& m,
                                        const core::MovementSource& from) {
  std::int64_t recharge = recharged_by(m);
  // The total recharged never goes below 0, even when a refund takes back
  // money that was on the balance before the total was kept.
  auto after =
      apply(tx,
            "UPDATE members SET balance = balance + ?, total_recharge_amount = CASE WHEN "
            "total_recharge_amount + ? < 0 THEN 0 ELSE total_recharge_amount + ? END, updated_at = ? "
            "WHERE id = ? AND balance + ? >= 0 RETURNING balance",
            {m.amount, recharge, recharge, from.at_ms, member_id, m.amount}, "balance");
  if (!after) return std::unexpected(after.error());
  if (!*after) return core::refuse(kBalanceShort);
  auto logged = tx.query(
      "INSERT INTO member_balance_logs (member_id, store_id, user_id, order_id, voucher_id, kind, amount, "
      "balance_after, remark, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {member_id, from.store_id, db::nullable(from.operator_id), db::nullable(from.order_id),
       db::nullable(from.voucher_id), m.kind, m.amount, **after, m.remark, from.at_ms});
  if (!logged) return core::storage_failure(logged.error());
  return **after;
}

core::Result<std::int64_t> move_points(db::Database& tx, std::int64_t member_id, const core::Movement& m,
                                       const core::MovementSource& from) {
  auto after = apply(tx,
                     "UPDATE members SET integral = integral + ? WHERE id = ? AND integral + ? >= 0 "
                     "AND integral <= ? RETURNING integral",
                     {m.amount, member_id, m.amount, core::kMaxPoints - std::max<std::int64_t>(m.amount, 0)},
                     "integral");
  if (!after) return std::unexpected(after.error());
  // Only a take can find too little, only a gain can hit the ceiling.
  if (!*after) return core::refuse(m.amount > 0 ? core::kPointsFull : kPointsShort);
  auto logged = tx.query(
      "INSERT INTO member_integral_logs (member_id, store_id, user_id, order_id, voucher_id, kind, amount, "
      "integral_after, remark, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {member_id, from.store_id, db::nullable(from.operator_id), db::nullable(from.order_id),
       db::nullable(from.voucher_id), m.kind, m.amount, **after, m.remark, from.at_ms});
  if (!logged) return core::storage_failure(logged.error());
  return **after;
}

core::Result<std::int64_t> take_points_held(db::Database& tx, std::int64_t member_id, const std::string& kind,
                                            std::int64_t amount, const core::MovementSource& from) {
  auto held = tx.query_one("SELECT integral FROM members WHERE id = ?", {member_id});
  if (!held) return core::storage_failure(held.error());
  if (!*held) return std::int64_t{0};
  std::int64_t taken = std::min(amount, std::max<std::int64_t>((*held)->integer("integral"), 0));
  if (taken <= 0) return std::int64_t{0};
  auto moved = move_points(tx, member_id, {kind, -taken, ""}, from);
  if (!moved) return std::unexpected(moved.error());
  return taken;
}

core::Result<std::int64_t> order_points(db::Database& tx, std::int64_t member_id, std::int64_t order_id,
                                        const std::string& kind) {
  auto sum = tx.query_one(
      "SELECT COALESCE(SUM(amount), 0) AS n FROM member_integral_logs WHERE order_id = ? AND member_id = ? "
      "AND kind = ?",
      {order_id, member_id, kind});
  if (!sum) return core::storage_failure(sum.error());
  return *sum ? (*sum)->integer("n") : 0;
}

core::Result<void> move_consumption(db::Database& tx, std::int64_t member_id, const std::string& kind,
                                    std::int64_t amount, std::int64_t times,
                                    const core::MovementSource& from) {
  // Read locked: the totals are written back as read plus this movement, and
  // a second booking of the member must not read them in between.
  auto rows = tx.query_locked("SELECT total_consume_amount, total_consume_times FROM members WHERE id = ?",
                              {member_id});
  if (!rows) return core::storage_failure(rows.error());
  if (rows->empty()) return core::missing("会员不存在");
  const db::Row& now = rows->front();
  std::int64_t amount_after = std::max<std::int64_t>(now.integer("total_consume_amount") + amount, 0);
  std::int64_t times_after = std::max<std::int64_t>(now.integer("total_consume_times") + times, 0);
  if (amount_after > core::kMaxMemberTotalFen) return core::refuse(core::kPointsFull);
  // A purchase stamps its time; a refund leaves the stamps as they were.
  db::Value stamp = times > 0 ? db::Value{from.at_ms} : db::Value{};
  auto updated = tx.query(
      "UPDATE members SET total_consume_amount = ?, total_consume_times = ?, "
      "first_consume_at = COALESCE(first_consume_at, ?), last_consume_at = COALESCE(?, last_consume_at) "
      "WHERE id = ?",
      {amount_after, times_after, stamp, stamp, member_id});
  if (!updated) return core::storage_failure(updated.error());
  auto logged = tx.query(
      "INSERT INTO member_consume_logs (member_id, store_id, user_id, order_id, voucher_id, kind, amount, "
      "amount_after, times, times_after, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {member_id, from.store_id, db::nullable(from.operator_id), db::nullable(from.order_id),
       db::nullable(from.voucher_id), kind, amount_after - now.integer("total_consume_amount"), amount_after,
       times_after - now.integer("total_consume_times"), times_after, from.at_ms});
  if (!logged) return core::storage_failure(logged.error());
  return {};
}

}  // namespace tolvane::member
