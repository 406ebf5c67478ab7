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
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/server_process.h"

using namespace tolvane::testing;
using Clock = std::chrono::steady_clock;

namespace {

double at(const std::vector<double>& sorted, double p) {
  return sorted.empty() ? 0 : sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

// p50 and p99 of `count` posts of one body.
void measure(httplib::Client& client, const httplib::Headers& auth, const std::string& label,
             const std::string& path, const nlohmann::json& body, int count = 200) {
  std::string text = body.dump();
  std::vector<double> ms;
  bool ok = true;
  for (int n = 0; n < count; ++n) {
    auto before = Clock::now();
    auto answer = client.Post(path, auth, text, "application/json");
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    if (ok && !(answer && answer->body.starts_with("{\"code\":0,")))
      fmt::print(stderr, "{} failed: {}\n", label, answer ? answer->body.substr(0, 200) : "no answer");
    ok = ok && answer && answer->body.starts_with("{\"code\":0,");
  }
  std::sort(ms.begin(), ms.end());
  fmt::print("{:<34} p50 {:7.2f} ms  p99 {:7.2f} ms{}\n", label, at(ms, 0.50), at(ms, 0.99),
             ok ? "" : "  (some failed)");
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t copies = argc > 1 ? std::stoll(argv[1]) : 400'000;
  double seconds = argc > 2 ? std::stod(argv[2]) : 3.0;
  TempDir dir;
  ServerProcess server({.db = dir.path() / "bench.db"});
  std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
  DbPeek db(dir.path() / "bench.db");
  std::string store =
      std::to_string(db.integer("SELECT store_id FROM users WHERE mobile = ?", {kOwnerMobile}));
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

  httplib::Client client("127.0.0.1", server.port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  const std::string api = "/api/store/marketing/coupon/";
  measure(client, auth, "store figures (stats)", api + "stats", nlohmann::json::object());
  measure(client, auth, "one template's figures", api + "stats", {{"coupon_id", first_tpl}});
  measure(client, auth, "a template's records, page 1", api + "records",
          {{"coupon_id", first_tpl}, {"status", ""}, {"page", 1}, {"pageSize", 10}});
  measure(client, auth, "a member's coupons, page 1", api + "records",
          {{"member_id", member}, {"page", 1}, {"pageSize", 10}});

  // Exchanges: a goods item of ample stock at 1 point, a member of ample points.
  db.exec(fmt::format("UPDATE members SET integral = 1000000000 WHERE id = {}", member));
  db.exec(
      fmt::format("INSERT INTO products (store_id, type, name, price, stock, integral_switch, integral, "
                  "created_at, updated_at) VALUES ({}, 1, 'bench gift', 100, 100000000, 1, 1, 0, 0)",
                  store));
  std::int64_t gift = db.integer("SELECT MAX(id) FROM products");
  std::vector<double> ms;
  std::size_t failed = 0;
  auto until =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (int n = 0; Clock::now() < until; ++n) {
    std::string body = nlohmann::json{{"member", {{"id", member}}},
                                      {"product_id", gift},
                                      {"number", 1},
                                      {"booking_key", fmt::format("bench-exchange-{:010}", n)}}
                           .dump();
    auto before = Clock::now();
    auto answer = client.Post("/api/store/deal/exchangeIntegral", auth, body, "application/json");
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    if (!answer || !answer->body.starts_with("{\"code\":0,")) ++failed;
  }
  std::sort(ms.begin(), ms.end());
  fmt::print(
      "points exchange commit (one client): {:.0f} commits/s  p50 {:.2f} ms  p99 {:.2f} ms  ({} failed)\n",
      static_cast<double>(ms.size()) / seconds, at(ms, 0.50), at(ms, 0.99), failed);
  return 0;
}
