/*
 * Keeps one points_settings row per store and turns sale amounts in fen into points. Loading joins
 * that row onto the store and falls back to defaults when none exists. Saving logs the new rules
 * to points_rules_history and replaces the row, all in one transaction. points_earned and
 * card_points_earned divide amounts by the configured yuan-per-point rates.
 */
#include "modules/points/points_settings.h"

namespace tolvane::points {

PointsSettings read_points_settings(const db::Row& row) {
  PointsSettings s;
  // A NULL ps_cash_rate means the join found no settings row, so the defaults are answered.
  if (row.is_null("ps_cash_rate")) return s;
  s.is_enable = row.integer("ps_is_enable");
  s.apply_card = row.integer("ps_apply_card");
  s.consume = row.integer("ps_consume");
  s.deduct_card = row.integer("ps_deduct_card");
  s.wemall = row.integer("ps_wemall");
  s.cash_enable = row.integer("ps_cash_enable");
  s.cash_rate = row.integer("ps_cash_rate");
  return s;
}

std::expected<PointsSettings, std::string> load_points_settings(db::Database& db, std::int64_t store_id) {
  auto row = db.query_one(
      std::string("SELECT ") + kPointsColumns + " FROM stores s " + kPointsJoin + " WHERE s.id = ?",
      {store_id, store_id});
  if (!row) return std::unexpected(row.error());
  if (!*row) return PointsSettings{};
  return read_points_settings(**row);
}

std::expected<void, std::string> save_points_settings(db::Database& db, std::int64_t store_id,
                                                      const PointsSettings& s, std::int64_t user_id,
                                                      std::int64_t now_ms) {
  // Delete and insert instead of an engine-specific upsert; one transaction
  // keeps the store from ever being without its record, and the record and
  // its history from telling two stories.
  return db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    // Every save adds a history row stamped with the saving user and now_ms, even when the values
    // are unchanged.
    auto logged = tx.query(
        "INSERT INTO points_rules_history (store_id, user_id, is_enable, apply_card, consume, deduct_card, "
        "wemall, cash_enable, cash_rate, effective_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {store_id, user_id, s.is_enable, s.apply_card, s.consume, s.deduct_card, s.wemall, s.cash_enable,
         s.cash_rate, now_ms});
    if (!logged) return std::unexpected(logged.error());
    if (auto r = tx.query("DELETE FROM points_settings WHERE store_id = ?", {store_id}); !r)
      return std::unexpected(r.error());
    auto r = tx.query(
        "INSERT INTO points_settings (store_id, is_enable, apply_card, consume, deduct_card, wemall, "
        "cash_enable, "
        "cash_rate) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {store_id, s.is_enable, s.apply_card, s.consume, s.deduct_card, s.wemall, s.cash_enable,
         s.cash_rate});
    if (!r) return std::unexpected(r.error());
    return {};
  });
}

namespace {

// Whole points for `fen` at `yuan_per_point`; a rate of 0 earns nothing.
std::int64_t at_rate(std::int64_t fen, std::int64_t yuan_per_point) {
  // Fractions of a point are dropped: 2550 fen at 10 yuan per point is 2550 / 1000 = 2 points. A
  // zero or negative amount or rate gives 0.
  return yuan_per_point > 0 && fen > 0 ? fen / (yuan_per_point * 100) : 0;
}

}  // namespace

std::int64_t points_earned(const PointsSettings& s, std::int64_t paid_fen, std::int64_t balance_fen) {
  if (!s.is_enable) return 0;
  // Cash paid and balance spent earn at their own rates. With consume 1 and deduct_card 2, 1250
  // fen paid and 500 fen of balance give 12 + 2 = 14 points.
  return at_rate(paid_fen, s.consume) + at_rate(balance_fen, s.deduct_card);
}

std::int64_t card_points_earned(const PointsSettings& s, std::int64_t paid_fen) {
  return s.is_enable ? at_rate(paid_fen, s.apply_card) : 0;
}

}  // namespace tolvane::points
