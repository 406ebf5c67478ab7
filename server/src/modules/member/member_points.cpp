/*
 * Hand-made points changes, their one-time reversal and the member's paged points records, all of
 * it run through the points ledger's move_points. adjust_points wraps one move in a transaction.
 * revoke_points, also in one transaction, finds the record within the caller's brand, claims it in
 * member_points_revocations, moves the opposite amount as a "revoke" movement, then writes that
 * movement's log id onto the claim. points_records reads member_integral_logs through kShown, so a
 * revoked record and its reversal both drop out of the page and out of its totals.
 */
#include "modules/member/member_points.h"

#include <map>

#include "core/clock.h"
#include "db/transact.h"
#include "modules/member/member_ledger.h"

namespace tolvane::member {

namespace {

// Records and their reversals both leave the list.
constexpr const char* kShown =
    " FROM member_integral_logs l WHERE l.member_id = ? AND NOT EXISTS (SELECT 1 FROM "
    "member_points_revocations r "
    "WHERE r.record_id = l.id OR r.revoke_log_id = l.id)";

// Built once, on the first call, and shared by every later lookup.
const std::map<std::string, std::string>& kind_names() {
  static const std::map<std::string, std::string> kNames = {
      {"manual_add", "手动增加"}, {"manual_deduct", "手动扣除"}, {"consume", "消费获得"},
      {"deduct", "积分抵现"},     {"refund_deduct", "退单退回"}, {"refund_consume", "退单扣回"},
      {"opening", "期初积分"},    {"exchange", "积分兑换"},      {"revoke", "撤销"},
  };
  return kNames;
}

// A kind missing from the map answers the fallback name instead of failing, so a new kind still
// lists.
std::string kind_name(const std::string& kind) {
  auto it = kind_names().find(kind);
  return it == kind_names().end() ? "其他" : it->second;
}

// Only hand-made additions and deductions can be reversed; every other kind, "revoke" included,
// answers false, so a reversal is never reversed again.
bool revocable(const std::string& kind) {
  return kind == kPointsAdd || kind == kPointsDeduct;
}

}  // namespace

// The sign picks the kind: 30 goes in as manual_add +30, -30 as manual_deduct -30, and 0 as
// manual_deduct 0. A refusal from move_points (too few points, or the ceiling) comes back
// unchanged.
core::Result<std::int64_t> adjust_points(db::Database& db, std::int64_t member_id, std::int64_t amount,
                                         const std::string& remark, const core::MovementSource& from) {
  return db::transact(db, [&](db::Database& tx) -> core::Result<std::int64_t> {
    return move_points(tx, member_id, {amount > 0 ? kPointsAdd : kPointsDeduct, amount, remark}, from);
  });
}

core::Result<void> revoke_points(db::Database& db, std::int64_t brand_id, std::int64_t record_id,
                                 const core::MovementSource& from) {
  return db::transact(db, [&](db::Database& tx) -> core::Result<void> {
    // The join on the member's brand makes a record of another brand read as missing, not as
    // refused.
    auto record = tx.query_one(
        "SELECT l.id, l.member_id, l.kind, l.amount FROM member_integral_logs l JOIN members m ON m.id = "
        "l.member_id "
        "WHERE l.id = ? AND m.brand_id = ?",
        {record_id, brand_id});
    if (!record) return core::storage_failure(record.error());
    if (!*record) return core::missing("积分记录不存在");
    if (!revocable((*record)->text("kind"))) return core::refuse("该积分记录不能撤销");
    std::int64_t member_id = (*record)->integer("member_id");
    // Claimed first, on the condition that nobody has: of two revocations
    // of one record only one goes on.
    auto claimed = tx.query(
        "INSERT INTO member_points_revocations (record_id, member_id, user_id, created_at) "
        "SELECT ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM member_points_revocations WHERE record_id = ?) "
        "RETURNING record_id",
        {record_id, member_id, db::nullable(from.operator_id), from.at_ms, record_id});
    if (!claimed) return core::storage_failure(claimed.error());
    if (claimed->empty()) return core::refuse("该积分记录已撤销");
    // The record's amount is negated: a +50 addition moves -50, refused when the member holds
    // fewer than 50, which leaves nothing of the claim committed; a -20 deduction moves +20.
    auto moved = move_points(tx, member_id, {kPointsRevoke, -(*record)->integer("amount"), ""}, from);
    if (!moved) return std::unexpected(moved.error());
    // The member's newest "revoke" log is the one move_points has just written in this
    // transaction; storing its id makes kShown hide the reversal as well.
    auto linked = tx.query(
        "UPDATE member_points_revocations SET revoke_log_id = (SELECT MAX(id) FROM member_integral_logs "
        "WHERE member_id = ? AND kind = ?) WHERE record_id = ?",
        {member_id, std::string(kPointsRevoke), record_id});
    if (!linked) return core::storage_failure(linked.error());
    return {};
  });
}

core::Result<nlohmann::json> points_records(db::Database& db, const PointsQuery& q) {
  std::string where = kShown;
  db::Params params{q.member_id};
  // The range applies only when both ends are given, as [from, until).
  if (q.from_ms && q.until_ms) {
    where += " AND l.created_at >= ? AND l.created_at < ?";
    params.emplace_back(*q.from_ms);
    params.emplace_back(*q.until_ms);
  }
  // Totals are taken over the whole filtered range, not the page: rows +50, -20 and +10 give n 3,
  // earned 60, deducted 20.
  auto sums = db.query_one(
      "SELECT COUNT(*) AS n, COALESCE(SUM(CASE WHEN l.amount > 0 THEN l.amount ELSE 0 END), 0) AS earned, "
      "COALESCE(SUM(CASE WHEN l.amount < 0 THEN -l.amount ELSE 0 END), 0) AS deducted" +
          where,
      params);
  if (!sums) return core::storage_failure(sums.error());
  // Limit and offset are appended only after the totals query, which binds the filter parameters
  // alone.
  params.emplace_back(q.limit);
  params.emplace_back(q.offset);
  // The id breaks ties between records of the same millisecond, so pages neither repeat nor skip a
  // row.
  auto rows = db.query("SELECT l.id, l.kind, l.amount, l.remark, l.created_at" + where +
                           " ORDER BY l.created_at DESC, l.id DESC LIMIT ? OFFSET ?",
                       params);
  if (!rows) return core::storage_failure(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& r : *rows)
    list.push_back({{"id", r.integer("id")},
                    {"type", r.text("kind")},
                    {"type_name", kind_name(r.text("kind"))},
                    {"change", r.integer("amount")},
                    {"created_at", core::format_time(r.integer("created_at"))},
                    {"remark", r.text("remark")},
                    {"can_revoke", revocable(r.text("kind"))}});
  return nlohmann::json{{"list", std::move(list)},
                        {"total", (*sums)->integer("n")},
                        {"earned_total", (*sums)->integer("earned")},
                        {"deducted_total", (*sums)->integer("deducted")}};
}

}  // namespace tolvane::member
