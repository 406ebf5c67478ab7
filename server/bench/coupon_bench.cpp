// Coupon figures and records at a large store's size, and points exchanges
// booked a second, against a real tolvane-server on a fresh demo database.
// `copies` member coupons of ten templates are written straight into the
// database over the last 30 days with their ledger movements (each issued,
// every second one used, the rest past their week run out), then the store's
// figures, one template's figures, a template's records and a member's
// records are asked for; then exchanges are committed, each with its own
// booking key.
//
//   bench-server-coupons [copies] [exchange-seconds]
#include <chrono>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench_kit.h"

using namespace tolvane;
using namespace tolvane::testing;
using Clock = std::chrono::steady_clock;

namespace {

// p50 and p99 of 200 posts of one body.
void measure(const ServerProcess& server, const std::string& token, const std::string& label,
             const std::string& path, const nlohmann::json& body) {
  bench::ClientFigures f = bench::repeat_post(server.port(), path, token, body.dump(), 200);
  if (f.failed) fmt::print(stderr, "{} failed: {}\n", label, f.first_failure);
  fmt::print("{:<34} p50 {:7.2f} ms  p99 {:7.2f} ms{}\n", label, f.p50, f.p99,
             f.failed ? "  (some failed)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t copies = argc > 1 ? std::stoll(argv[1]) : 400'000;
  double seconds = argc > 2 ? std::stod(argv[2]) : 3.0;
  bench::DemoService demo;
  auto& [dir, server, token, db, store] = demo;
  std::string brand = std::to_string(db.integer("SELECT brand_id FROM stores WHERE id = ?", {store}));
  std::int64_t member = db.integer("SELECT MIN(id) FROM members WHERE brand_id = ?", {brand});
  if (token.empty() || member == 0) {
    fmt::print(stderr, "demo data missing\n{}\n", server.log());
    return 1;
  }
  auto start = Clock::now();
  std::int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  constexpr std::int64_t kMonthMs = 30LL * 86'400'000;
  for (int t = 0; t < 10; ++t)
    db.exec(
        fmt::format("INSERT INTO coupon_templates (store_id, name, type, value, min_amount, status, "
                    "created_at) VALUES ({}, 'bench {}', 2, 1000, 0, 1, 0)",
                    store, t));
  std::int64_t first_tpl = db.integer("SELECT MIN(id) FROM coupon_templates WHERE name LIKE 'bench %'");
  // The copies go to the brand's members in turn; a copy's day is spread
  // over the month, its end a week later (ahead for the newest).
  db.exec(fmt::format(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {0} - 1), "
      "m AS (SELECT id, ROW_NUMBER() OVER (ORDER BY id) - 1 AS k, COUNT(*) OVER () AS c FROM members "
      "WHERE brand_id = {1}) "
      "INSERT INTO member_coupons (store_id, coupon_id, member_id, status, source, received_at, expire_at, "
      "used_at, discount_amount) "
      "SELECT {2}, {3} + i % 10, m.id, CASE WHEN i % 2 = 1 THEN 1 WHEN i * {5} / {0} + 604800000 <= {5} "
      "THEN 2 ELSE 0 END, 2, "
      "{4} - {5} + i * {5} / {0}, {4} - {5} + i * {5} / {0} + 604800000, "
      "CASE WHEN i % 2 = 1 THEN {4} - {5} + i * {5} / {0} + 3600000 END, CASE WHEN i % 2 = 1 THEN 1000 ELSE "
      "0 "
      "END FROM n JOIN m ON m.k = n.i % m.c",
      copies, brand, store, first_tpl, now_ms, kMonthMs));
  const char* movement =
      "INSERT INTO coupon_movements (member_coupon_id, coupon_id, member_id, store_id, kind, amount, "
      "usable_after, discount, created_at) SELECT id, coupon_id, member_id, store_id, ";
  db.exec(std::string(movement) + "'issue', 1, 1, 0, received_at FROM member_coupons WHERE coupon_id >= " +
          std::to_string(first_tpl));
  db.exec(std::string(movement) +
          "'use', -1, 0, discount_amount, used_at FROM member_coupons WHERE status = 1 "
          "AND coupon_id >= " +
          std::to_string(first_tpl));
  db.exec(std::string(movement) +
          "'expire', -1, 0, 0, expire_at FROM member_coupons WHERE status = 2 "
          "AND coupon_id >= " +
          std::to_string(first_tpl));
  // The totals, as the service keeps them beside the movements.
  db.exec(
      "INSERT INTO coupon_tallies (store_id, coupon_id, kind, copies, discount) SELECT store_id, coupon_id, "
      "kind, COUNT(*), SUM(discount) FROM coupon_movements WHERE coupon_id >= " +
      std::to_string(first_tpl) + " GROUP BY store_id, coupon_id, kind");
  db.exec("ANALYZE");
  fmt::print("seeded {} copies, {} movements in {:.1f} s\n", copies,
             db.integer("SELECT COUNT(*) FROM coupon_movements"),
             std::chrono::duration<double>(Clock::now() - start).count());

  const std::string api = "/api/store/marketing/coupon/";
  measure(server, token, "store figures (stats)", api + "stats", nlohmann::json::object());
  measure(server, token, "one template's figures", api + "stats", {{"coupon_id", first_tpl}});
  measure(server, token, "a template's records, page 1", api + "records",
          {{"coupon_id", first_tpl}, {"status", ""}, {"page", 1}, {"pageSize", 10}});
  measure(server, token, "a member's coupons, page 1", api + "records",
          {{"member_id", member}, {"page", 1}, {"pageSize", 10}});

  // Exchanges: a goods item of ample stock at 1 point, a member of ample points.
  db.exec(fmt::format("UPDATE members SET integral = 1000000000 WHERE id = {}", member));
  db.exec(
      fmt::format("INSERT INTO products (store_id, type, name, price, stock, integral_switch, integral, "
                  "created_at, updated_at) VALUES ({}, 1, 'bench gift', 100, 100000000, 1, 1, 0, 0)",
                  store));
  std::int64_t gift = db.integer("SELECT MAX(id) FROM products");
  bench::ClientFigures f = bench::run_clients(
      {server.port()}, "/api/store/deal/exchangeIntegral", token, seconds, 1, [&](int, std::size_t n) {
        return nlohmann::json{{"member", {{"id", member}}},
                              {"product_id", gift},
                              {"number", 1},
                              {"booking_key", fmt::format("bench-exchange-{:010}", n)}}
            .dump();
      });
  fmt::print(
      "points exchange commit (one client): {:.0f} commits/s  p50 {:.2f} ms  p99 {:.2f} ms  ({} failed)\n",
      f.rate, f.p50, f.p99, f.failed);
  return 0;
}
