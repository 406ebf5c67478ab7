#include "modules/coupon/coupon_figures.h"

#include <array>
#include <cmath>

#include "core/clock.h"
#include "core/money.h"

namespace tolvane::coupon {

namespace {

constexpr int kTrendDays = 7;
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

// What the movements of one kind add up to, in all or on one day.
struct Tally {
  std::int64_t issued = 0, used = 0, given_back = 0, expired = 0, discount = 0;

  void add(const std::string& kind, std::int64_t n, std::int64_t discount_fen) {
    // Copies from before the ledger kept movements count as issued.
    if (kind == "issue" || kind == "opening") issued += n;
    if (kind == "use") used += n;
    if (kind == "refund") given_back += n;
    if (kind == "expire") expired += n;
    discount += discount_fen;
  }
};

}  // namespace

std::expected<nlohmann::json, std::string> coupon_figures(db::Database& db, std::int64_t store_id,
                                                          std::optional<std::int64_t> coupon_id,
                                                          std::int64_t now_ms) {
  std::string only_template = coupon_id ? " AND id = ?" : "";
  std::string only_copies = coupon_id ? " AND coupon_id = ?" : "";
  auto scoped = [&](db::Params params) {
    if (coupon_id) params.emplace_back(*coupon_id);
    return params;
  };
  auto templates = db.query_one(
      "SELECT COUNT(*) AS n, COALESCE(SUM(status), 0) AS online FROM coupon_templates "
      "WHERE store_id = ? AND deleted_at IS NULL" +
          only_template,
      scoped({store_id}));
  if (!templates) return std::unexpected(templates.error());
  auto holders = db.query_one(
      "SELECT COUNT(DISTINCT member_id) AS n FROM member_coupons WHERE store_id = ?" + only_copies,
      scoped({store_id}));
  if (!holders) return std::unexpected(holders.error());

  // Everything else is the movements: per kind in all (kept as they are
  // booked, so a large store's figures read a few rows), and per kind and
  // local day for the last seven days (whole multiples of a day from the
  // first one's midnight; the service's zone keeps no summer time).
  Tally all;
  auto kinds = db.query(
      "SELECT kind, COALESCE(SUM(copies), 0) AS n, COALESCE(SUM(discount), 0) AS discount FROM "
      "coupon_tallies "
      "WHERE store_id = ?" +
          only_copies + " GROUP BY kind",
      scoped({store_id}));
  if (!kinds) return std::unexpected(kinds.error());
  for (const db::Row& r : *kinds) all.add(r.text("kind"), r.integer("n"), r.integer("discount"));

  std::int64_t today = core::start_of_day_ms(now_ms);
  std::int64_t first = today - (kTrendDays - 1) * kDayMs;
  std::array<Tally, kTrendDays> days{};
  auto per_day = db.query(
      "SELECT kind, (created_at - ?) / ? AS day, COUNT(*) AS n, COALESCE(SUM(discount), 0) AS discount "
      "FROM coupon_movements WHERE store_id = ? AND created_at >= ? AND created_at <= ?" +
          only_copies + " GROUP BY kind, day",
      scoped({first, kDayMs, store_id, first, now_ms}));
  if (!per_day) return std::unexpected(per_day.error());
  for (const db::Row& r : *per_day) {
    std::int64_t day = r.integer("day");
    if (day < 0 || day >= kTrendDays) continue;
    days[static_cast<std::size_t>(day)].add(r.text("kind"), r.integer("n"), r.integer("discount"));
  }
  nlohmann::json trend = nlohmann::json::array();
  for (int i = 0; i < kTrendDays; ++i) {
    const Tally& d = days[static_cast<std::size_t>(i)];
    std::string date = core::format_time(first + i * kDayMs + kDayMs / 2).substr(5, 5);
    trend.push_back({{"date", date},
                     {"issued", d.issued},
                     {"used", d.used},
                     {"refunded", d.given_back},
                     {"expired", d.expired},
                     {"discount", core::format_yuan(d.discount)}});
  }
  // A copy given back by a refund is no longer used, nor its money taken off.
  std::int64_t used = all.used - all.given_back;
  double rate = all.issued > 0
                    ? std::round(static_cast<double>(used) * 1000.0 / static_cast<double>(all.issued)) / 10.0
                    : 0;
  return nlohmann::json{{"coupon_count", (*templates)->integer("n")},
                        {"online_count", (*templates)->integer("online")},
                        {"issued_count", all.issued},
                        {"used_count", used},
                        {"expired_count", all.expired},
                        {"used_rate", rate},
                        {"member_count", (*holders)->integer("n")},
                        {"today_issued", days[kTrendDays - 1].issued},
                        {"discount_total", core::format_yuan(all.discount)},
                        {"trend", std::move(trend)}};
}

}  // namespace tolvane::coupon
