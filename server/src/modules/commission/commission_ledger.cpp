/*
 * Writes and reads the staff_commissions ledger, using the transaction the caller passes in.
 * credit_booked_line looks up the item's unit cost and has credit_line turn the line into
 * per-staff shares. It then hands those shares to book_line, which inserts one 'sale' row per
 * share. reverse_order appends negated 'refund' copies of an order's sale rows, and staffs_by_line
 * reads the sale rows back, grouped by order line, as JSON for the order detail.
 */
#include "modules/commission/commission_ledger.h"

#include "core/money.h"
#include "modules/commission/commission_items.h"

namespace tolvane::commission {

namespace {

// Maps an absent id to SQL NULL; it is used for both the order line and the operator.
db::Value optional_value(const std::optional<std::int64_t>& v) {
  return v ? db::Value(*v) : db::Value(std::monostate{});
}

}  // namespace

std::expected<void, std::string> book_line(db::Database& tx, const Booking& from,
                                           std::optional<std::int64_t> order_line_id,
                                           const std::vector<CreditedShare>& shares) {
  // One insert per share; the first failing insert stops the loop and returns its error, leaving
  // the rows already inserted to the caller's transaction.
  for (const CreditedShare& s : shares) {
    auto booked = tx.query(
        "INSERT INTO staff_commissions (store_id, staff_id, staff_name, order_id, order_line_id, kind, "
        "performance, commission, appoint_commission, is_manual, is_appoint, operator_id, created_at) "
        "VALUES (?, ?, ?, ?, ?, 'sale', ?, ?, ?, ?, ?, ?, ?)",
        {from.store_id, s.staff_id, s.staff_name, from.order_id, optional_value(order_line_id),
         s.share.performance, s.share.commission, s.share.appoint_commission,
         std::int64_t{s.credit.manual ? 1 : 0}, std::int64_t{s.credit.designated ? 1 : 0},
         optional_value(from.operator_id), from.at_ms});
    if (!booked) return std::unexpected(booked.error());
  }
  return {};
}

core::Result<void> credit_booked_line(db::Database& tx, const Booking& from,
                                      std::optional<std::int64_t> order_line_id, std::int64_t kind,
                                      std::int64_t item_id, const Line& line,
                                      const std::vector<StaffCredit>& staffs) {
  // With no staff credited, nothing is looked up or booked, not even the unit cost.
  if (staffs.empty()) return {};
  auto cost = unit_cost(tx, from.store_id, kind, item_id);
  if (!cost) return core::storage_failure(cost.error());
  auto shares = credit_line(tx, from.store_id, kind, item_id, {line.amount, line.number, *cost}, staffs);
  if (!shares) {
    // credit_line reports database trouble as kInternal, which becomes a storage failure; any
    // other error, such as an unknown employee, becomes a refusal of the request.
    if (shares.error().code == http::kInternal) return core::storage_failure(shares.error().msg);
    return core::refuse(shares.error().msg);
  }
  return core::stored(book_line(tx, from, order_line_id, *shares));
}

// The refund rows carry this booking's operator and time, not the ones stored on the sale rows
// they negate.
std::expected<void, std::string> reverse_order(db::Database& tx, const Booking& from) {
  // One statement: the refund rows copy the sale rows negated, only while
  // the order has none yet, so a second reversal adds nothing.
  auto reversed = tx.query(
      "INSERT INTO staff_commissions (store_id, staff_id, staff_name, order_id, order_line_id, kind, "
      "performance, commission, appoint_commission, is_manual, is_appoint, operator_id, created_at) "
      "SELECT store_id, staff_id, staff_name, order_id, order_line_id, 'refund', -performance, -commission, "
      "-appoint_commission, is_manual, is_appoint, ?, ? FROM staff_commissions s "
      "WHERE s.order_id = ? AND s.kind = 'sale' AND NOT EXISTS "
      "(SELECT 1 FROM staff_commissions r WHERE r.order_id = s.order_id AND r.kind = 'refund')",
      {optional_value(from.operator_id), from.at_ms, from.order_id});
  if (!reversed) return std::unexpected(reversed.error());
  return {};
}

std::expected<std::map<std::int64_t, nlohmann::json>, std::string> staffs_by_line(db::Database& db,
                                                                                  std::int64_t order_id) {
  // ORDER BY id keeps each line's staff in the order their rows were inserted.
  auto rows = db.query(
      "SELECT order_line_id, staff_id, staff_name, performance, commission, appoint_commission, is_manual, "
      "is_appoint FROM staff_commissions WHERE order_id = ? AND kind = 'sale' ORDER BY id",
      {order_id});
  if (!rows) return std::unexpected(rows.error());
  std::map<std::int64_t, nlohmann::json> lines;
  for (const db::Row& r : *rows) {
    // Rows without an order line gather under key 0. The first row of a key finds a null JSON
    // value there and turns it into an array before pushing.
    nlohmann::json& staffs = lines[r.is_null("order_line_id") ? 0 : r.integer("order_line_id")];
    if (staffs.is_null()) staffs = nlohmann::json::array();
    // Fen amounts leave as formatted yuan text, while the manual and designated flags stay 0/1
    // integers.
    staffs.push_back({{"staff_id", r.integer("staff_id")},
                      {"staff_name", r.text("staff_name")},
                      {"performance", core::format_yuan(r.integer("performance"))},
                      {"commission", core::format_yuan(r.integer("commission"))},
                      {"appoint_commission", core::format_yuan(r.integer("appoint_commission"))},
                      {"is_manual", r.integer("is_manual")},
                      {"is_appoint", r.integer("is_appoint")}});
  }
  return lines;
}

}  // namespace tolvane::commission
