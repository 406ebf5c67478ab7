// Deals a second and latency percentiles against a real tolvane-server on a
// fresh demo database, each client thread holding one keep-alive connection,
// on SQLite, on PostgreSQL and with two instances on one PostgreSQL database
// (the client threads spread over them) side by side in one run.
//   preview  a 10-line cart for a member with a coupon chosen and points on
//   commit   booking a 3-line member sale paid in cash (each its own key)
//   day      commits at the start of a day and again once the store's day
//            holds 100,000 orders
// With `service-cores` (e.g. "0,1") the services are pinned to those cores
// ("0,1/2,3": one set an instance) and the client threads to the others, so
// the figure is the service's on that many cores; PostgreSQL itself is not
// pinned. `set-ups` picks among "sqlite,postgresql,postgresql-x2" (all by
// default). `members` "one" (the default) has every client sell to the same
// member; "many" gives each client thread a member of its own, as counters
// serving different customers do. TOLVANE_SERVER_EXE names another build to
// compare against.
//
//   bench-server-deal [seconds] [client-threads] [service-cores] [preview|commit|day] [set-ups] [members]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench_kit.h"

using namespace tolvane;
using namespace tolvane::testing;

namespace {

constexpr const char* kDealPath = "/api/store/deal/normal";

void report(const std::string& setup, const char* what, const bench::ClientFigures& f, int threads,
            const std::string& cores) {
  fmt::print(
      "{:<14} {}: {:.0f} deals/s  p50 {:.2f} ms  p99 {:.2f} ms  ({} requests, {} failed, {} client threads, "
      "service on cores {})\n",
      setup, what, f.rate, f.p50, f.p99, f.requests, f.failed, threads, cores.empty() ? "any" : cores);
  if (f.failed) fmt::print(stderr, "{:<14} a failed answer: {}\n", setup, f.first_failure);
}

// A body per request: its own booking key, so every commit books.
std::string commit_body(nlohmann::json cart, int thread, std::size_t n) {
  cart["booking_key"] = fmt::format("bench-{:04d}-{:012d}", thread, n);
  return cart.dump();
}

// The first column of the first row as a whole number (0 when none).
std::int64_t integer(db::Database& db, const std::string& sql, const db::Params& params = {}) {
  auto row = db.query_one(sql, params);
  if (!row || !*row) return 0;
  const db::Value& value = (**row).values().at(0);
  if (const auto* n = std::get_if<std::int64_t>(&value)) return *n;
  if (const auto* text = std::get_if<std::string>(&value)) return std::stoll(*text);
  return 0;
}

// Fills the store's current day (the yyMMdd of a booked order number) up to
// `orders` orders, as a busy day would, counter included.
bool fill_day(db::Database& db, std::int64_t store, const std::string& day, int orders) {
  std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  auto rows = [&] {
    return bench::insert_rows(db,
                              "INSERT INTO orders (store_id, order_number, type, total_original_price, "
                              "pay_amount, created_at) VALUES ",
                              "(?, ?, 1, 100, 100, ?)", orders - 99, [&](std::int64_t i, db::Params& p) {
                                p.insert(p.end(), {store, fmt::format("{}{:04d}", day, i + 100), now});
                              });
  };
  return bench::bulk_seed(db, {"orders"}, rows) &&
         db.query("UPDATE order_day_counters SET last_place = ? WHERE store_id = ? AND day = ?",
                  {std::int64_t{orders}, store, day})
             .has_value();
}

// One set-up's figures; false when a deal failed or the set-up did.
bool bench_setup(const bench::Setup& setup, const std::filesystem::path& place, double seconds, int threads,
                 const std::string& service_cores, const std::string& mode, bool many_members) {
  bench::Services services(setup, place, service_cores);
  if (!services.ok()) return false;
  db::Database& db = services.db();
  std::string token = sign_in(services.first(), kOwnerMobile, kDemoPassword);
  std::int64_t store =
      integer(db, "SELECT store_id FROM users WHERE mobile = ?", {std::string(kOwnerMobile)});
  // The demo's first member holds coupons of this store, points and a balance.
  std::int64_t member = integer(db, "SELECT MIN(member_id) FROM member_coupons WHERE store_id = ?", {store});
  std::int64_t coupon = integer(db, "SELECT MIN(id) FROM member_coupons WHERE member_id = ?", {member});
  std::int64_t products = integer(db, "SELECT COUNT(*) FROM products WHERE store_id = ?", {store});
  if (token.empty() || member == 0 || products < 10) {
    fmt::print(stderr, "demo data missing\n{}\n", services.log());
    return false;
  }
  nlohmann::json lines = nlohmann::json::array();
  for (int i = 0; i < 10; ++i) {
    std::int64_t id = integer(
        db, "SELECT id FROM products WHERE store_id = ? ORDER BY id LIMIT 1 OFFSET " + std::to_string(i),
        {store});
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
    httplib::Client check("127.0.0.1", services.ports().front());
    auto answer = check.Post(kDealPath, auth, body, "application/json");
    auto data = answer ? nlohmann::json::parse(answer->body, nullptr, false) : nlohmann::json();
    if (!data.is_object() || data.value("code", -1) != 0 || data["data"]["coupon_id"] != coupon ||
        data["data"]["use_integral"] == 0) {
      fmt::print(stderr, "the bench cart does not price with coupon and points: {}\n",
                 answer ? answer->body : "");
      return false;
    }
  }

  const std::vector<int> ports = services.ports();
  if (mode == "preview") {
    bench::ClientFigures f =
        bench::run_clients(ports, kDealPath, token, seconds, threads, [&](int, std::size_t) { return body; });
    report(setup.name, "preview deal, 10 lines, member + coupon + points", f, threads, service_cores);
    return f.failed == 0;
  }

  // Commits: goods that never run out, services, a member paying cash who
  // earns points, each booking with its own key. No balance: priced on a
  // balance another client has just spent, a sale would be refused.
  if (!db.query("UPDATE products SET stock = 1000000000 WHERE store_id = ?", {store})) return false;
  if (!db.query("UPDATE members SET balance = 0")) return false;
  nlohmann::json cart = nlohmann::json::parse(body);
  cart["submit"] = true;
  cart["products"] = {lines[0], lines[3], lines[6]};
  cart.erase("coupon_id");
  cart["use_integral"] = 0;
  cart["change_give"] = 0;
  // Each thread's member: the same one, or one of its own among the store's.
  std::vector<nlohmann::json> carts(threads, cart);
  if (many_members) {
    auto rows = db.query(
        "SELECT id FROM members WHERE brand_id = (SELECT brand_id FROM stores WHERE id = ?) "
        "AND deleted_at IS NULL ORDER BY id LIMIT ?",
        {store, std::int64_t{threads}});
    if (!rows || rows->size() < static_cast<std::size_t>(threads)) {
      fmt::print(stderr, "fewer members than client threads\n");
      return false;
    }
    for (int t = 0; t < threads; ++t) carts[t]["member"]["id"] = (*rows)[t].integer("id");
  }
  auto commits = [&](int t, std::size_t n) { return commit_body(carts[t % threads], t, n); };
  bench::ClientFigures start = bench::run_clients(ports, kDealPath, token, seconds, threads, commits);
  report(
      setup.name,
      many_members ? "commit, 3 lines, a member a client paying cash" : "commit, 3 lines, member paying cash",
      start, threads, service_cores);
  if (mode != "day") return start.failed == 0;

  auto day = db.query_one("SELECT substr(order_number, 1, 6) AS day FROM orders ORDER BY id DESC LIMIT 1");
  if (!day || !*day || !fill_day(db, store, (**day).text("day"), 100000)) return false;
  bench::ClientFigures full =
      bench::run_clients(ports, kDealPath, token, seconds, threads,
                         [&](int t, std::size_t n) { return commit_body(carts[t % threads], t + 1000, n); });
  report(setup.name, "commit, the day holding 100,000 orders", full, threads, service_cores);
  fmt::print("{:<14} commit rate at 100,000 orders / at the start of the day: {:.2f}\n", setup.name,
             full.rate / start.rate);
  return start.failed == 0 && full.failed == 0;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::stod(argv[1]) : 5.0;
  int threads = argc > 2 ? std::stoi(argv[2]) : 4;
  std::string service_cores = argc > 3 ? argv[3] : "";
  std::string mode = argc > 4 ? argv[4] : "preview";
  std::vector<bench::Setup> setups = bench::setups(argc > 5 ? argv[5] : "");
  bool many_members = argc > 6 && std::string(argv[6]) == "many";
  TempDir dir;
  std::optional<bench::Cluster> cluster;
  if (std::ranges::any_of(setups, [](const bench::Setup& s) { return s.postgresql; }))
    if (!cluster.emplace(dir.path() / "cluster").ok()) return 1;
  bool ok = true;
  for (const bench::Setup& setup : setups) {
    auto place = dir.path() / setup.key;
    std::filesystem::create_directories(place);
    ok = bench_setup(setup, place, seconds, threads, service_cores, mode, many_members) && ok;
  }
  return ok ? 0 : 1;
}
