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
      "WHERE store_id = ? AND deleted_at IS NULL" + only_template,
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
      "FROM member_coupons WHERE store_id = ?" + only_copies,
      scoped({now_ms, today, store_id}));
  if (!copies) return std::unexpected(copies.error());

  // The days: copies received, used and run out on each, counted in the
  // service's local days.
  std::int64_t first = today - (kTrendDays - 1) * kDayMs;
  std::array<Day, kTrendDays> days{};
  auto day_of = [&](std::int64_t at) -> Day* {
    if (at < first || at > now_ms) return nullptr;
    auto index = static_cast<std::size_t>((core::start_of_day_ms(at) - first + kDayMs / 2) / kDayMs);
    return index < days.size() ? &days[index] : nullptr;
  };
  auto recent = db.query(
      "SELECT received_at, status, used_at, expire_at, discount_amount FROM member_coupons WHERE store_id = ? "
      "AND (received_at >= ? OR used_at >= ? OR (expire_at >= ? AND expire_at <= ?))" + only_copies,
      scoped({store_id, first, first, first, now_ms}));
  if (!recent) return std::unexpected(recent.error());
  for (const db::Row& r : *recent) {
    if (Day* d = day_of(r.integer("received_at"))) d->issued++;
    std::int64_t status = r.integer("status");
    if (status == 1 && !r.is_null("used_at"))
      if (Day* d = day_of(r.integer("used_at"))) {
        d->used++;
        d->discount += r.integer("discount_amount");
      }
    if (status != 1 && !r.is_null("expire_at"))
      if (Day* d = day_of(r.integer("expire_at"))) d->expired++;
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
  double rate = issued > 0 ? std::round(static_cast<double>(used) * 1000.0 / static_cast<double>(issued)) / 10.0 : 0;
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
