// Lists at a large brand's size, on SQLite and on PostgreSQL side by side in
// one run: `rows` members in the demo brand and `rows` orders in its store
// are written straight into each database, then the member list and the
// order list are asked for first pages (unfiltered, a one-character
// surname, a name, the last digits or a middle piece of a mobile, a piece of
// an order number, pieces that match nearly every row)
// against a real tolvane-server on each engine. PostgreSQL runs in a private
// cluster started by tools/pg-test-cluster.
//
//   bench-server-lists [rows] [requests-per-kind]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "db/open_database.h"
#include "support/server_process.h"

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
std::string order_number_of(std::int64_t i) {
  return fmt::format("2026{:08d}{:04d}", 1000 + i / 500, i % 500);
}

// Rows go in as multi-row INSERTs through the service's own storage layer,
// so both engines get the same statements; one transaction a batch, as a
// member import writes them.
bool seed(db::Database& db, std::int64_t brand, std::int64_t store, std::int64_t rows) {
  constexpr std::int64_t kBatch = 500;
  for (std::int64_t from = 0; from < rows; from += kBatch) {
    auto inserted = db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
      std::string members =
          "INSERT INTO members (brand_id, store_id, name, mobile, mobile_rev, created_at, updated_at) "
          "VALUES ";
      std::string orders =
          "INSERT INTO orders (store_id, order_number, type, member_name, member_mobile, "
          "total_original_price, "
          "pay_amount, created_at) VALUES ";
      db::Params mp, op;
      for (std::int64_t i = from; i < std::min(rows, from + kBatch); ++i) {
        std::string mobile = mobile_of(i);
        std::int64_t at = 1'700'000'000'000LL + i * 1000;
        members += i == from ? "(?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?)";
        mp.insert(mp.end(),
                  {brand, store, name_of(i), mobile, std::string(mobile.rbegin(), mobile.rend()), at, at});
        orders += i == from ? "(?, ?, 1, ?, ?, 1000, 1000, ?)" : ", (?, ?, 1, ?, ?, 1000, 1000, ?)";
        op.insert(op.end(), {store, order_number_of(i), name_of(i), mobile, at});
      }
      if (auto ok = tx.query(members, mp); !ok) return std::unexpected(ok.error());
      if (auto ok = tx.query(orders, op); !ok) return std::unexpected(ok.error());
      return {};
    });
    if (!inserted) {
      fmt::print(stderr, "seed: {}\n", inserted.error());
      return false;
    }
  }
  return db.execute_script("ANALYZE").has_value();
}

double percentile(const std::vector<double>& sorted, double p) {
  return sorted.empty() ? 0 : sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

struct Kind {
  const char* name;
  const char* path;
  std::function<nlohmann::json(std::mt19937&)> body;
};

void run(const char* engine, const ServerProcess& server, const std::string& token, std::int64_t rows,
         int per_kind) {
  httplib::Client client("127.0.0.1", server.port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  auto pick = [rows](std::mt19937& r) {
    return static_cast<std::int64_t>(r() % static_cast<unsigned>(rows));
  };
  auto members = [](std::string words) {
    return nlohmann::json{
        {"page", 1}, {"pageSize", 10}, {"words", std::move(words)}, {"created_at", nlohmann::json::array()}};
  };
  auto orders = [](std::string type, std::string words) {
    return nlohmann::json{{"page", 1},
                          {"pageSize", 10},
                          {"searchType", std::move(type)},
                          {"words", std::move(words)},
                          {"created_at", nlohmann::json::array()}};
  };
  std::vector<Kind> kinds = {
      {"members: first page", "/api/store/member/list", [&](std::mt19937&) { return members(""); }},
      {"members: surname", "/api/store/member/list",
       [&](std::mt19937& r) { return members(kSurnames[r() % 20]); }},
      {"members: full name", "/api/store/member/list",
       [&](std::mt19937& r) { return members(name_of(pick(r))); }},
      {"members: mobile last 4", "/api/store/member/list",
       [&](std::mt19937& r) { return members(mobile_of(pick(r)).substr(7)); }},
      {"members: mobile middle 5", "/api/store/member/list",
       [&](std::mt19937& r) { return members(mobile_of(pick(r)).substr(3, 5)); }},
      {"members: broad digits", "/api/store/member/list", [&](std::mt19937&) { return members("138"); }},
      {"orders: first page", "/api/store/order/list", [&](std::mt19937&) { return orders("order_no", ""); }},
      {"orders: surname", "/api/store/order/list",
       [&](std::mt19937& r) { return orders("name", kSurnames[r() % 20]); }},
      {"orders: broad number", "/api/store/order/list",
       [&](std::mt19937&) { return orders("order_no", "2026"); }},
      {"orders: number piece", "/api/store/order/list",
       [&](std::mt19937& r) { return orders("order_no", order_number_of(pick(r)).substr(6, 6)); }},
      {"orders: whole mobile", "/api/store/order/list",
       [&](std::mt19937& r) { return orders("mobile", mobile_of(pick(r))); }},
  };
  std::mt19937 random(42);
  for (const Kind& kind : kinds) {
    std::vector<double> ms;
    long long matched = 0;
    int more = 0;
    int failed = 0;
    for (int i = 0; i < per_kind; ++i) {
      std::string body = kind.body(random).dump();
      auto before = Clock::now();
      auto reply = client.Post(kind.path, auth, body, "application/json");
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
    fmt::print("{:<11} {:<24} median {:>6.2f} ms  p99 {:>6.2f} ms  (mean total {:.0f}{}{})\n", engine,
               kind.name, percentile(ms, 0.5), percentile(ms, 0.99), static_cast<double>(matched) / per_kind,
               more ? "+" : "", failed ? fmt::format(", {} FAILED", failed) : "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t rows = argc > 1 ? std::stoll(argv[1]) : 1'000'000;
  int per_kind = argc > 2 ? std::stoi(argv[2]) : 300;
  TempDir dir;
  std::string state = (dir.path() / "cluster").string();
  std::string start =
      fmt::format("'{}' start '{}' '{}' >/dev/null", TOLVANE_PG_CLUSTER, state, TOLVANE_SERVER_EXE);
  if (std::system(start.c_str()) != 0) return 1;
  setenv("TOLVANE_TEST_POSTGRESQL_FILE", (state + "/url").c_str(), 1);
  int status = 0;
  for (const char* engine : {"SQLite", "PostgreSQL"}) {
    bool sqlite = std::string_view(engine) == "SQLite";
    auto path = dir.path() / (sqlite ? "sqlite.db" : "pg");
    std::string target = sqlite ? path.string() : test_database(path);
    ServerProcess server({.db = path, .db_target = target});
    auto db = db::open_database(target, 1);
    std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
    auto who = db ? (*db)->query_one(
                        "SELECT u.store_id, s.brand_id FROM users u JOIN stores s ON s.id = u.store_id WHERE "
                        "u.mobile = ?",
                        {std::string(kOwnerMobile)})
                  : std::unexpected(std::string("no db"));
    if (!db || token.empty() || !who || !*who) {
      status = 1;
      continue;
    }
    auto began = Clock::now();
    if (!seed(**db, (**who).integer("brand_id"), (**who).integer("store_id"), rows)) {
      status = 1;
      continue;
    }
    fmt::print("{}: {} members and {} orders written in {:.1f} s\n", engine, rows, rows,
               std::chrono::duration<double>(Clock::now() - began).count());
    run(engine, server, token, rows, per_kind);
  }
  std::system(fmt::format("'{}' stop '{}'", TOLVANE_PG_CLUSTER, state).c_str());
  return status;
}
