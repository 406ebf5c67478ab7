// Preview deals a second and latency percentiles against a real
// tolvane-server on a fresh demo database: a 10-line cart for a member with a
// coupon chosen and points switched on, each client thread holding one
// keep-alive connection. With `service-cores` (e.g. "0,1") the service is
// pinned to those cores and the client threads to the others, so the figure
// is the service's on that many cores.
//
//   bench-server-deal [seconds] [client-threads] [service-cores]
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

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::stod(argv[1]) : 5.0;
  int threads = argc > 2 ? std::stoi(argv[2]) : 4;
  std::string service_cores = argc > 3 ? argv[3] : "";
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

  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(threads));
  std::atomic<std::size_t> failures{0};
  auto start = Clock::now();
  auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", server.port());
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      auto& mine = latencies[static_cast<std::size_t>(t)];
      while (Clock::now() < end) {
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
  fmt::print(
      "preview deal, 10 lines, member + coupon + points: {:.0f} deals/s  p50 {:.2f} ms  p99 {:.2f} ms  "
      "({} requests, {} failed, {} client threads, service on cores {})\n",
      static_cast<double>(all.size()) / elapsed, percentile(all, 0.50), percentile(all, 0.99), all.size(),
      failures.load(), threads, service_cores.empty() ? "any" : service_cores);
  return failures == 0 ? 0 : 1;
}
