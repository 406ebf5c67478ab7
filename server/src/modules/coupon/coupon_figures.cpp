#include "modules/coupon/coupon_figures.h"

#include <array>
#include <cmath>

#include "core/clock.h"
#include "core/money.h"

namespace tolvane::coupon {

namespace {

constexpr int kTrendDays = 7;
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

struct Day {
  std::int64_t issued = 0, used = 0, expired = 0, discount = 0;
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
  std::int64_t today = core::start_of_day_ms(now_ms);
  auto copies = db.query_one(
      "SELECT COUNT(*) AS issued, COUNT(DISTINCT member_id) AS members, "
      "COALESCE(SUM(CASE WHEN status = 1 THEN 1 ELSE 0 END), 0) AS used, "
      "COALESCE(SUM(CASE WHEN status = 2 OR (status = 0 AND expire_at IS NOT NULL AND expire_at <= ?) "
      "THEN 1 ELSE 0 END), 0) AS expired, "
      "COALESCE(SUM(CASE WHEN status = 1 THEN discount_amount ELSE 0 END), 0) AS discount, "
      "COALESCE(SUM(CASE WHEN received_at >= ? THEN 1 ELSE 0 END), 0) AS today "
      "FROM member_coupons WHERE store_id = ?" +
          only_copies,
      scoped({now_ms, today, store_id}));
  if (!copies) return std::unexpected(copies.error());

  // The days, each counted by the database: copies received, used (with the
  // money they took off) and run out on each of the last seven local days.
  // Local days are whole multiples of a day from the first one's midnight
  // (the service's zone keeps no summer time).
  std::int64_t first = today - (kTrendDays - 1) * kDayMs;
  std::array<Day, kTrendDays> days{};
  // Each count reads only its index, save the money of the used copies.
  struct PerDay {
    const char* column;
    const char* only;
    const char* discount;
    std::int64_t Day::*count;
  };
  for (const PerDay& per :
       {PerDay{"received_at", "", "0", &Day::issued},
        PerDay{"used_at", " AND status = 1", "COALESCE(SUM(discount_amount), 0)", &Day::used},
        PerDay{"expire_at", " AND status <> 1", "0", &Day::expired}}) {
    std::string column = per.column;
    std::string sql = "SELECT (" + column + " - ?) / ? AS day, COUNT(*) AS n, ";
    sql += per.discount;
    sql += " AS discount FROM member_coupons WHERE store_id = ? AND ";
    sql += column;
    sql += " >= ? AND ";
    sql += column;
    sql += " <= ?";
    sql += per.only;
    sql += only_copies;
    sql += " GROUP BY day";
    auto rows = db.query(sql, scoped({first, kDayMs, store_id, first, now_ms}));
    if (!rows) return std::unexpected(rows.error());
    for (const db::Row& r : *rows) {
      std::int64_t day = r.integer("day");
      if (day < 0 || day >= kTrendDays) continue;
      days[static_cast<std::size_t>(day)].*per.count = r.integer("n");
      if (per.count == &Day::used) days[static_cast<std::size_t>(day)].discount = r.integer("discount");
    }
  }
  nlohmann::json trend = nlohmann::json::array();
  for (int i = 0; i < kTrendDays; ++i) {
    std::string date = core::format_time(first + i * kDayMs + kDayMs / 2).substr(5, 5);
    trend.push_back({{"date", date},
                     {"issued", days[i].issued},
                     {"used", days[i].used},
                     {"expired", days[i].expired},
                     {"discount", core::format_yuan(days[i].discount)}});
  }
  const db::Row& c = **copies;
  std::int64_t issued = c.integer("issued");
  std::int64_t used = c.integer("used");
  double rate =
      issued > 0 ? std::round(static_cast<double>(used) * 1000.0 / static_cast<double>(issued)) / 10.0 : 0;
  return nlohmann::json{{"coupon_count", (*templates)->integer("n")},
                        {"online_count", (*templates)->integer("online")},
                        {"issued_count", issued},
                        {"used_count", used},
                        {"expired_count", c.integer("expired")},
                        {"used_rate", rate},
                        {"member_count", c.integer("members")},
                        {"today_issued", c.integer("today")},
                        {"discount_total", core::format_yuan(c.integer("discount"))},
                        {"trend", std::move(trend)}};
}

}  // namespace tolvane::coupon
