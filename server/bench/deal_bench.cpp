// Deals a second and latency percentiles against a real tolvane-server on a
// fresh demo database, each client thread holding one keep-alive connection.
//   preview  a 10-line cart for a member with a coupon chosen and points on
//   commit   booking a 3-line member sale paid in cash (each its own key)
//   day      commits at the start of a day and again once the store's day
//            holds 100,000 orders
// With `service-cores` (e.g. "0,1") the service is pinned to those cores and
// the client threads to the others, so the figure is the service's on that
// many cores. TOLVANE_SERVER_EXE names another build to compare against.
//
//   bench-server-deal [seconds] [client-threads] [service-cores] [preview|commit|day]
#include <httplib.h>
#include <sched.h>

#include <cstdlib>
#include <set>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/server_process.h"

using namespace tolvane::testing;
using Clock = std::chrono::steady_clock;

namespace {

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

struct Figures {
  double rate = 0, p50 = 0, p99 = 0;
  std::size_t requests = 0, failed = 0;
};

// Each thread posts the body `make_body` gives it until time is up.
template <class MakeBody>
Figures run_clients(int port, const httplib::Headers& auth, double seconds, int threads, MakeBody make_body) {
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(threads));
  std::atomic<std::size_t> failures{0};
  auto start = Clock::now();
  auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      auto& mine = latencies[static_cast<std::size_t>(t)];
      for (std::size_t n = 0; Clock::now() < end; ++n) {
        std::string body = make_body(t, n);
        auto before = Clock::now();
        auto answer = client.Post("/api/store/deal/normal", auth, body, "application/json");
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        if (!answer || !answer->body.starts_with("{\"code\":0,")) ++failures;
      }
    });
  for (auto& worker : workers) worker.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& list : latencies) all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  return {static_cast<double>(all.size()) / elapsed, percentile(all, 0.50), percentile(all, 0.99), all.size(),
          failures.load()};
}

void report(const char* what, const Figures& f, int threads, const std::string& cores) {
  fmt::print(
      "{}: {:.0f} deals/s  p50 {:.2f} ms  p99 {:.2f} ms  ({} requests, {} failed, {} client threads, "
      "service on cores {})\n",
      what, f.rate, f.p50, f.p99, f.requests, f.failed, threads, cores.empty() ? "any" : cores);
}

// A body per request: its own booking key, so every commit books.
std::string commit_body(nlohmann::json cart, int thread, std::size_t n) {
  cart["booking_key"] = fmt::format("bench-{:04d}-{:012d}", thread, n);
  return cart.dump();
}

// Fills the store's current day (the yyMMdd of a booked order number) up to
// `orders` orders, as a busy day would, counter included where there is one.
void fill_day(const DbPeek& db, std::int64_t store, const std::string& day, int orders) {
  db.exec(fmt::format(
      "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < {1}) "
      "INSERT INTO orders (store_id, order_number, type, total_original_price, pay_amount, created_at) "
      "SELECT {0}, '{2}' || printf('%04d', i), 1, 100, 100, CAST(strftime('%s','now') AS INTEGER) * 1000 "
      "FROM n",
      store, orders, day));
  if (db.integer("SELECT COUNT(*) FROM sqlite_master WHERE name = 'order_day_counters'") > 0)
    db.exec(fmt::format("UPDATE order_day_counters SET last_place = {} WHERE store_id = {} AND day = '{}'",
                        orders, store, day));
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::stod(argv[1]) : 5.0;
  int threads = argc > 2 ? std::stoi(argv[2]) : 4;
  std::string service_cores = argc > 3 ? argv[3] : "";
  std::string mode = argc > 4 ? argv[4] : "preview";
  TempDir dir;
  ServerProcess server({.db = dir.path() / "bench.db"});
  if (!service_cores.empty()) {
    // Every thread of the service onto its cores, this process off them.
    std::string pin = fmt::format("taskset -a -cp {} $(pgrep -n -f 'tolvane-server --db {}') > /dev/null",
                                  service_cores, (dir.path() / "bench.db").string());
    cpu_set_t mine;
    CPU_ZERO(&mine);
    std::set<int> taken;
    for (std::size_t at = 0; at < service_cores.size();) {
      std::size_t comma = service_cores.find(',', at);
      taken.insert(std::stoi(service_cores.substr(at, comma - at)));
      at = comma == std::string::npos ? service_cores.size() : comma + 1;
    }
    for (int cpu = 0; cpu < static_cast<int>(std::thread::hardware_concurrency()); ++cpu)
      if (!taken.contains(cpu)) CPU_SET(cpu, &mine);
    if (std::system(pin.c_str()) != 0 || sched_setaffinity(0, sizeof mine, &mine) != 0) {
      fmt::print(stderr, "cannot pin the service to cores {}\n", service_cores);
      return 1;
    }
  }
  std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
  DbPeek db(dir.path() / "bench.db");
  std::int64_t store = db.integer("SELECT store_id FROM users WHERE mobile = ?", {kOwnerMobile});
  // The demo's first member holds coupons of this store, points and a balance.
  std::int64_t member =
      db.integer("SELECT MIN(member_id) FROM member_coupons WHERE store_id = ?", {std::to_string(store)});
  std::int64_t coupon =
      db.integer("SELECT MIN(id) FROM member_coupons WHERE member_id = ?", {std::to_string(member)});
  std::int64_t products =
      db.integer("SELECT COUNT(*) FROM products WHERE store_id = ?", {std::to_string(store)});
  if (token.empty() || member == 0 || products < 10) {
    fmt::print(stderr, "demo data missing\n{}\n", server.log());
    return 1;
  }
  nlohmann::json lines = nlohmann::json::array();
  for (int i = 0; i < 10; ++i) {
    std::int64_t id = db.integer(
        "SELECT id FROM products WHERE store_id = ? ORDER BY id LIMIT 1 OFFSET " + std::to_string(i),
        {std::to_string(store)});
    lines.push_back({{"id", id},
                     {"price", "1"},
                     {"number", 1 + i % 3},
                     {"staffs", nlohmann::json::array()},
                     {"is_custom_price", false}});
  }
  const std::string body = nlohmann::json{
      {"member", {{"id", member}, {"name", "bench"}, {"mobile", "-"}}},
      {"payment", {{"id", 1}, {"name", "现金"}}},
      {"products", lines},
      {"submit", false},
      {"use_integral", 1},
      {"change_give", 3},
      {"coupon_id", coupon},
      {"images", nlohmann::json::array()},
      {"remark", ""}}.dump();
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  {
    httplib::Client check("127.0.0.1", server.port());
    auto answer = check.Post("/api/store/deal/normal", auth, body, "application/json");
    auto data = answer ? nlohmann::json::parse(answer->body, nullptr, false) : nlohmann::json();
    if (!data.is_object() || data.value("code", -1) != 0 || data["data"]["coupon_id"] != coupon ||
        data["data"]["use_integral"] == 0) {
      fmt::print(stderr, "the bench cart does not price with coupon and points: {}\n",
                 answer ? answer->body : "");
      return 1;
    }
  }

  if (mode == "preview") {
    Figures f = run_clients(server.port(), auth, seconds, threads, [&](int, std::size_t) { return body; });
    report("preview deal, 10 lines, member + coupon + points", f, threads, service_cores);
    return f.failed == 0 ? 0 : 1;
  }

  // Commits: goods that never run out, services, a member paying cash who
  // earns points, each booking with its own key.
  db.exec(fmt::format("UPDATE products SET stock = 1000000000 WHERE store_id = {}", store));
  nlohmann::json cart = nlohmann::json::parse(body);
  cart["submit"] = true;
  cart["products"] = {lines[0], lines[3], lines[6]};
  cart.erase("coupon_id");
  cart["use_integral"] = 0;
  cart["change_give"] = 0;
  auto commits = [&](int t, std::size_t n) { return commit_body(cart, t, n); };
  Figures start = run_clients(server.port(), auth, seconds, threads, commits);
  report("commit, 3 lines, member paying cash", start, threads, service_cores);
  if (mode != "day") return start.failed == 0 ? 0 : 1;

  auto day = db.text("SELECT substr(order_number, 1, 6) FROM orders ORDER BY id DESC LIMIT 1");
  fill_day(db, store, day.value_or(""), 100000);
  Figures full = run_clients(server.port(), auth, seconds, threads,
                             [&](int t, std::size_t n) { return commit_body(cart, t + 1000, n); });
  report("commit, the day holding 100,000 orders", full, threads, service_cores);
  fmt::print("commit rate at 100,000 orders / at the start of the day: {:.2f}\n", full.rate / start.rate);
  return start.failed == 0 && full.failed == 0 ? 0 : 1;
}
