// Lists at a large brand's size, on SQLite and on PostgreSQL side by side in
// one run: `rows` members in the demo brand and `rows` orders in its store
// are written straight into each database, then the member list and the
// order list are asked for first pages (unfiltered, a one-character
// surname, a given name, a name, the last digits or a middle piece of a
// mobile, two digits of a mobile, one digit or a piece of an order number,
// pieces that match nearly every row)
// against a real tolvane-server on each engine. PostgreSQL runs in a private
// cluster started by tools/pg-test-cluster, and with two service instances
// on that one database taking the requests in turn.
//
//   bench-server-lists [rows] [requests-per-kind] [service-cores] [set-ups] [only]
// `only` runs the kinds whose name holds it ("members", "no mobile", "orders: first").
// service-cores as "0,1" pins every instance there ("0,1/2,3" one set an
// instance); set-ups "sqlite,postgresql,postgresql-x2" (all by default).
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_kit.h"

using namespace tolvane;
using namespace tolvane::testing;
using Clock = std::chrono::steady_clock;

namespace {

const std::vector<std::string> kSurnames = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                            "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
const std::vector<std::string> kGiven = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                         "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞", "平"};

std::string mobile_of(std::int64_t i) {
  return fmt::format("1{}{:09d}", 3 + i % 7, (i * 7919 + 12345) % 1'000'000'000);
}
std::string name_of(std::int64_t i) {
  auto at = [](std::int64_t k, std::size_t n) { return static_cast<std::size_t>(k) % n; };
  return kSurnames[at(i, 20)] + kGiven[at(i / 20, 20)] + kGiven[at(i / 400, 20)];
}
// Every third member holds a card number.
std::string card_number_of(std::int64_t i) {
  return i % 3 == 0 ? fmt::format("V{:07d}", i) : "";
}
std::int64_t card_holder(std::int64_t i) {
  return i - i % 3;
}
std::string order_number_of(std::int64_t i) {
  return fmt::format("2026{:08d}{:04d}", 1000 + i / 500, i % 500);
}

// Rows go in as multi-row INSERTs through the service's own storage layer,
// so both engines get the same statements; one transaction a batch, as a
// member import writes them.
bool seed_rows(db::Database& db, bench::Owner owner, std::int64_t rows, bool with_orders) {
  bool ok = bench::insert_rows(
      db,
      "INSERT INTO members (brand_id, store_id, name, mobile, mobile_rev, number, created_at, updated_at) "
      "VALUES ",
      "(?, ?, ?, ?, ?, ?, ?, ?)", rows, [&](std::int64_t i, db::Params& p) {
        std::string mobile = mobile_of(i);
        std::int64_t at = 1'700'000'000'000LL + i * 1000;
        p.insert(p.end(), {owner.brand, owner.store, name_of(i), mobile,
                           std::string(mobile.rbegin(), mobile.rend()), card_number_of(i), at, at});
      });
  ok = ok &&
       (!with_orders ||
        bench::insert_rows(db,
                           "INSERT INTO orders (store_id, order_number, type, member_name, member_mobile, "
                           "total_original_price, pay_amount, created_at) VALUES ",
                           "(?, ?, 1, ?, ?, 1000, 1000, ?)", rows, [&](std::int64_t i, db::Params& p) {
                             p.insert(p.end(), {owner.store, order_number_of(i), name_of(i), mobile_of(i),
                                                1'700'000'000'000LL + i * 1000});
                           }));
  return ok;
}

// Orders are not written when only member kinds run.
bool seed(db::Database& db, bench::Owner owner, std::int64_t rows, bool with_orders) {
  return bench::bulk_seed(db, {"members", "orders"}, [&] { return seed_rows(db, owner, rows, with_orders); });
}

struct Kind {
  std::string name;
  const char* path;
  std::function<nlohmann::json(std::mt19937&)> body;
  bool cashier = false;  // asked by a user who may not see mobiles
};

// Each kind's requests go to the instances in turn, one request at a time.
// Only the kinds whose name holds `only` run (all when it is empty).
void run(const std::string& engine, const std::vector<int>& ports, const std::string& token,
         const std::string& cashier_token, std::int64_t rows, int per_kind, const std::string& only) {
  std::vector<std::unique_ptr<httplib::Client>> clients;
  for (int port : ports) {
    clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
    clients.back()->set_keep_alive(true);
    clients.back()->set_tcp_nodelay(true);
  }
  auto pick = [rows](std::mt19937& r) {
    return static_cast<std::int64_t>(r() % static_cast<unsigned>(rows));
  };
  auto members = [](std::string words, int page = 1) {
    return nlohmann::json{{"page", page},
                          {"pageSize", 10},
                          {"words", std::move(words)},
                          {"created_at", nlohmann::json::array()}};
  };
  auto orders = [](std::string type, std::string words) {
    return nlohmann::json{{"page", 1},
                          {"pageSize", 10},
                          {"searchType", std::move(type)},
                          {"words", std::move(words)},
                          {"created_at", nlohmann::json::array()}};
  };
  using Body = std::function<nlohmann::json(std::mt19937&)>;
  std::vector<std::pair<std::string, Body>> member_kinds = {
      {"first page", [&](std::mt19937&) { return members(""); }},
      {"page 2", [&](std::mt19937&) { return members("", 2); }},
      {"page 2..100", [&](std::mt19937& r) { return members("", 2 + static_cast<int>(r() % 99)); }},
      {"surname", [&](std::mt19937& r) { return members(kSurnames[r() % 20]); }},
      {"surname page 2..20",
       [&](std::mt19937& r) { return members(kSurnames[r() % 20], 2 + static_cast<int>(r() % 19)); }},
      {"given name", [&](std::mt19937& r) { return members(kGiven[r() % 20]); }},
      {"2-char name", [&](std::mt19937& r) { return members(name_of(pick(r)).substr(0, 6)); }},
      {"full name", [&](std::mt19937& r) { return members(name_of(pick(r))); }},
      {"2 digits", [&](std::mt19937& r) { return members(mobile_of(pick(r)).substr(0, 2)); }},
      {"mobile last 4", [&](std::mt19937& r) { return members(mobile_of(pick(r)).substr(7)); }},
      {"mobile middle 5", [&](std::mt19937& r) { return members(mobile_of(pick(r)).substr(3, 5)); }},
      {"whole mobile", [&](std::mt19937& r) { return members(mobile_of(pick(r))); }},
      {"broad digits", [&](std::mt19937&) { return members("138"); }},
      {"card number", [&](std::mt19937& r) { return members(card_number_of(card_holder(pick(r)))); }},
      {"card last 4",
       [&](std::mt19937& r) { return members(card_number_of(card_holder(pick(r))).substr(4)); }},
      {"no match", [&](std::mt19937&) { return members("无此会员"); }},
      {"no match short", [&](std::mt19937&) { return members("zq"); }},
  };
  std::vector<Kind> kinds;
  for (bool cashier : {false, true})
    for (const auto& [name, body] : member_kinds)
      kinds.push_back(
          {(cashier ? "members/no mobile: " : "members: ") + name, "/api/store/member/list", body, cashier});
  std::vector<Kind> order_kinds = {
      {"orders: first page", "/api/store/order/list", [&](std::mt19937&) { return orders("order_no", ""); }},
      {"orders: surname", "/api/store/order/list",
       [&](std::mt19937& r) { return orders("name", kSurnames[r() % 20]); }},
      {"orders: 2-char name", "/api/store/order/list",
       [&](std::mt19937& r) { return orders("name", name_of(pick(r)).substr(0, 6)); }},
      {"orders: 2 digits mobile", "/api/store/order/list",
       [&](std::mt19937& r) { return orders("mobile", mobile_of(pick(r)).substr(5, 2)); }},
      {"orders: 1 digit number", "/api/store/order/list",
       [&](std::mt19937& r) { return orders("order_no", std::to_string(r() % 10)); }},
      {"orders: broad number", "/api/store/order/list",
       [&](std::mt19937&) { return orders("order_no", "2026"); }},
      {"orders: number piece", "/api/store/order/list",
       [&](std::mt19937& r) { return orders("order_no", order_number_of(pick(r)).substr(6, 6)); }},
      {"orders: whole mobile", "/api/store/order/list",
       [&](std::mt19937& r) { return orders("mobile", mobile_of(pick(r))); }},
  };
  kinds.insert(kinds.end(), order_kinds.begin(), order_kinds.end());
  std::mt19937 random(42);
  for (const Kind& kind : kinds) {
    if (kind.name.find(only) == std::string::npos) continue;
    const httplib::Headers auth = {{"Authorization", "Bearer " + (kind.cashier ? cashier_token : token)}};
    std::vector<double> ms;
    long long matched = 0;
    int more = 0;
    int failed = 0;
    for (int i = 0; i < per_kind; ++i) {
      std::string body = kind.body(random).dump();
      auto before = Clock::now();
      auto reply = clients[static_cast<std::size_t>(i) % clients.size()]->Post(kind.path, auth, body,
                                                                               "application/json");
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
      auto parsed = reply ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json();
      if (!parsed.is_object() || parsed.value("code", -1) != 0) {
        ++failed;
        continue;
      }
      matched += parsed["data"]["total"].get<long long>();
      more += parsed["data"].value("total_more", false) ? 1 : 0;
    }
    std::sort(ms.begin(), ms.end());
    fmt::print("{:<14} {:<38} median {:>6.2f} ms  p99 {:>6.2f} ms  (mean total {:.0f}{}{})\n", engine,
               kind.name, bench::percentile(ms, 0.5), bench::percentile(ms, 0.99),
               static_cast<double>(matched) / per_kind, more ? "+" : "",
               failed ? fmt::format(", {} FAILED", failed) : "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t rows = argc > 1 ? std::stoll(argv[1]) : 1'000'000;
  int per_kind = argc > 2 ? std::stoi(argv[2]) : 300;
  std::string cores = argc > 3 ? argv[3] : "";
  std::vector<bench::Setup> setups = bench::setups(argc > 4 ? argv[4] : "");
  std::string only = argc > 5 ? argv[5] : "";
  TempDir dir;
  bench::Cluster cluster(dir.path() / "cluster");
  if (!cluster.ok()) return 1;
  int status = 0;
  std::set<std::string> seeded;
  for (const bench::Setup& setup : setups) {
    // The PostgreSQL set-ups share one database, seeded once.
    std::string engine = setup.postgresql ? "postgresql" : "sqlite";
    auto place = dir.path() / engine;
    std::filesystem::create_directories(place);
    bench::Services services(setup, place, cores);
    std::string token = sign_in(services.first(), kOwnerMobile, kDemoPassword);
    std::string cashier_token = sign_in(services.first(), kCashierMobile, kDemoPassword);
    bench::Owner owner = services.ok() ? bench::demo_owner(services.db()) : bench::Owner{};
    auto began = Clock::now();
    if (token.empty() || cashier_token.empty() || owner.store == 0 ||
        (!seeded.contains(engine) && !seed(services.db(), owner, rows, !only.contains("members")))) {
      fmt::print(stderr, "{}: set-up failed\n{}\n", setup.name, services.log());
      status = 1;
      continue;
    }
    if (seeded.insert(engine).second)
      fmt::print("{}: {} members and orders written in {:.1f} s\n", setup.name, rows,
                 std::chrono::duration<double>(Clock::now() - began).count());
    run(setup.name, services.ports(), token, cashier_token, rows, per_kind, only);
  }
  return status;
}
