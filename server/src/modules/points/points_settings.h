#pragma once
// A store's points rules: how many yuan of each kind of payment earn one
// point, and whether and at what rate points pay cash at the counter.
#include <cstdint>
#include <expected>
#include <string>

#include "db/database.h"

namespace tolvane::points {

struct PointsSettings {
  std::int64_t is_enable = 0;
  std::int64_t apply_card = 1;
  std::int64_t consume = 1;
  std::int64_t deduct_card = 1;
  std::int64_t wemall = 1;
  std::int64_t cash_enable = 0;
  std::int64_t cash_rate = 100;
};

// Columns and join that bring the store's record into a query: the join
// takes the store id.
inline constexpr const char* kPointsColumns =
    "ps.is_enable AS ps_is_enable, ps.apply_card AS ps_apply_card, ps.consume AS ps_consume, "
    "ps.deduct_card AS ps_deduct_card, ps.wemall AS ps_wemall, ps.cash_enable AS ps_cash_enable, "
    "ps.cash_rate AS ps_cash_rate";
inline constexpr const char* kPointsJoin = "LEFT JOIN points_settings ps ON ps.store_id = ?";

// The record of a row selected with kPointsColumns; the defaults when the
// store never saved one.
PointsSettings read_points_settings(const db::Row& row);

// The store's record, or the defaults for a store that never saved one.
std::expected<PointsSettings, std::string> load_points_settings(db::Database& db, std::int64_t store_id);
// Replaces the store's record and adds it to the rules' history; payments
// booked from then on earn by it, earlier ones keep what they earned.
std::expected<void, std::string> save_points_settings(db::Database& db, std::int64_t store_id,
                                                      const PointsSettings& settings, std::int64_t user_id,
                                                      std::int64_t now_ms);

// Points earned by a sale: the cash part at the `consume` rate, the part paid
// from the stored balance at the `deduct_card` rate (whole yuan per point;
// a rate of 0 earns nothing).
std::int64_t points_earned(const PointsSettings& settings, std::int64_t paid_fen, std::int64_t balance_fen);

// Points earned by paying for a card, a top-up or extra uses, at the
// `apply_card` rate (whole yuan per point; 0 earns nothing).
std::int64_t card_points_earned(const PointsSettings& settings, std::int64_t paid_fen);

}  // namespace tolvane::points
