// Stock at a large store's size: `products` goods and `movements` stock
// movements (two lines a voucher, spread over the products) are written
// straight into a SQLite store, then a real tolvane-server is asked for the
// stock query's first page, a product's change records, all change records
// and the voucher list.
//
//   bench-server-stock [products] [movements] [requests-per-kind]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_kit.h"
#include "db/open_database.h"

using namespace tolvane;
using namespace tolvane::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Rows per multi-row INSERT, so 1,000 products go in three statements of 400, 400 and 200 rows.
// The bound values per statement grow with it: four per product row, seven per voucher row and six
// per movement row.
constexpr std::int64_t kBatch = 400;
constexpr std::int64_t kLinesPerVoucher = 2;
// Past the ids the demo data has taken.
constexpr std::int64_t kFirstVoucher = 1'000'000;

// Writes `products` goods with consecutive ids from first_id, all of type 1 with the same fixed
// price, cost and stock. Only id, store, name and bar code are bound per row. The name and bar
// code come from the index: i = 42 gives the bar code "6900000000042".
std::expected<void, std::string> seed_products(db::Database& tx, std::int64_t store, std::int64_t first_id,
                                               std::int64_t products) {
  for (std::int64_t from = 0; from < products; from += kBatch) {
    std::string sql =
        "INSERT INTO products (id, store_id, type, name, bar_code, price, cost_price, stock, stock_warn, "
        "created_at, updated_at) VALUES ";
    db::Params p;
    // std::min clips the last batch: with 1,000 products the third pass runs i from 800 to 999.
    for (std::int64_t i = from; i < std::min(products, from + kBatch); ++i) {
      sql +=
          i == from ? "(?, ?, 1, ?, ?, 1000, 600, 50, 5, 0, 0)" : ", (?, ?, 1, ?, ?, 1000, 600, 50, 5, 0, 0)";
      p.insert(p.end(), {first_id + i, store, fmt::format("商品{:06d}", i), fmt::format("69{:011d}", i)});
    }
    if (auto ok = tx.query(sql, p); !ok) return std::unexpected(ok.error());
  }
  return {};
}

// Voucher v holds movements 2v and 2v+1; movement m moves product m % products.
std::expected<void, std::string> seed_movements(db::Database& tx, std::int64_t store,
                                                std::int64_t first_product, std::int64_t products,
                                                std::int64_t movements) {
  // Rounds up, so an odd count still gets a voucher for its last movement. For example, 5
  // movements make 3 vouchers, and the third holds only movement 4.
  const std::int64_t vouchers = (movements + kLinesPerVoucher - 1) / kLinesPerVoucher;
  for (std::int64_t from = 0; from < vouchers; from += kBatch) {
    std::string sql =
        "INSERT INTO stock_vouchers (id, store_id, direction, sub_type, order_no, operator_name, remark, "
        "date_at, "
        "created_at) VALUES ";
    db::Params p;
    for (std::int64_t v = from; v < std::min(vouchers, from + kBatch); ++v) {
      bool in = v % 3 != 0;
      std::int64_t at = 1'700'000'000'000LL + v * 60'000;
      sql += v == from ? "(?, ?, ?, ?, ?, '店长', '', ?, ?)" : ", (?, ?, ?, ?, ?, '店长', '', ?, ?)";
      // The order number's prefix follows the direction, and the voucher index is zero-padded to
      // seven digits at its end.
      p.insert(p.end(), {kFirstVoucher + v, store, std::string(in ? "in" : "out"),
                         std::string(in ? "purchase" : "damage"),
                         fmt::format("{}20260101{:07d}", in ? "RK" : "CK", v), at, at});
    }
    if (auto ok = tx.query(sql, p); !ok) return std::unexpected(ok.error());
  }
  // Movements are written after all vouchers, so every voucher_id they carry names a row already
  // written in this transaction.
  for (std::int64_t from = 0; from < movements; from += kBatch) {
    std::string sql =
        "INSERT INTO stock_movements (product_id, store_id, voucher_id, kind, amount, price, stock_after, "
        "created_at) VALUES ";
    db::Params p;
    for (std::int64_t m = from; m < std::min(movements, from + kBatch); ++m) {
      std::int64_t v = m / kLinesPerVoucher;
      bool in = v % 3 != 0;
      sql += m == from ? "(?, ?, ?, ?, ?, 600, 50, ?)" : ", (?, ?, ?, ?, ?, 600, 50, ?)";
      // Products are cycled by m % products. With 100,000 products and 1,000,000 movements each
      // product gets ten movements. Inbound lines move 3 and outbound lines -1, while price and
      // stock_after are fixed literals.
      p.insert(p.end(), {first_product + m % products, store, kFirstVoucher + v,
                         std::string(in ? "purchase" : "damage"), std::int64_t{in ? 3 : -1},
                         1'700'000'000'000LL + v * 60'000});
    }
    if (auto ok = tx.query(sql, p); !ok) return std::unexpected(ok.error());
  }
  return {};
}

// One measured request type: the label printed in the report, the endpoint posted to, and a
// generator that builds the JSON body from the shared random engine.
struct Kind {
  const char* name;
  const char* path;
  std::function<nlohmann::json(std::mt19937&)> body;
};

}  // namespace

int main(int argc, char** argv) {
  std::int64_t products = argc > 1 ? std::stoll(argv[1]) : 100'000;
  std::int64_t movements = argc > 2 ? std::stoll(argv[2]) : 1'000'000;
  int per_kind = argc > 3 ? std::stoi(argv[3]) : 500;
  TempDir dir;
  auto path = dir.path() / "store.db";
  // The server starts on the fresh database and the owner signs in before any seeding. The token
  // serves every request below, and the same file is then opened directly to write the rows the
  // server will read.
  ServerProcess server({.db = path});
  std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
  auto db = db::open_database(path.string(), 1);
  if (!db || token.empty()) return 1;
  // The owner's store id is written into every seeded row, so the server's store-scoped queries
  // see them.
  auto who = (*db)->query_one("SELECT store_id FROM users WHERE mobile = ?", {std::string(kOwnerMobile)});
  if (!who || !*who) return 1;
  const std::int64_t store = (**who).integer("store_id");
  const std::int64_t first_product = 1'000'000;

  auto began = Clock::now();
  // Both seeding steps share one transaction, so a failure in either leaves no rows. ANALYZE then
  // refreshes the planner's statistics, so the measured queries are planned for the new table
  // sizes.
  auto seeded = (*db)->transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    if (auto ok = seed_products(tx, store, first_product, products); !ok) return ok;
    return seed_movements(tx, store, first_product, products, movements);
  });
  if (!seeded || !(*db)->execute_script("ANALYZE")) {
    // When seeding succeeded, the only remaining failure is ANALYZE, which has no error text of
    // its own.
    fmt::print(stderr, "seed: {}\n", seeded ? "ANALYZE failed" : seeded.error());
    return 1;
  }
  fmt::print("SQLite: {} goods and {} movements written in {:.1f} s\n", products, movements,
             std::chrono::duration<double>(Clock::now() - began).count());

  // A single keep-alive connection with TCP_NODELAY, so the timings hold the server's work rather
  // than connection setup or delayed small writes.
  httplib::Client client("127.0.0.1", server.port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  // Maps the engine's draw onto one of the seeded product ids, from first_product to first_product
  // + products - 1.
  auto product = [&](std::mt19937& r) { return first_product + static_cast<std::int64_t>(r() % products); };
  std::vector<Kind> kinds = {
      {"stock query: first page", "/api/store/product/list",
       [](std::mt19937&) {
         return nlohmann::json{{"page", 1}, {"pageSize", 10}, {"words", ""}, {"type", 1}};
       }},
      {"a product's history", "/api/store/stock/history",
       [&](std::mt19937& r) {
         return nlohmann::json{{"page", 1}, {"pageSize", 10}, {"type", ""}, {"product_id", product(r)}};
       }},
      {"a product's inbound history", "/api/store/stock/history",
       [&](std::mt19937& r) {
         return nlohmann::json{{"page", 1}, {"pageSize", 10}, {"type", "in"}, {"product_id", product(r)}};
       }},
      {"all change records", "/api/store/stock/history",
       [](std::mt19937&) {
         return nlohmann::json{{"page", 1}, {"pageSize", 10}, {"type", ""}, {"words", ""}};
       }},
      {"inbound vouchers", "/api/store/stock/list",
       [](std::mt19937&) {
         return nlohmann::json{{"page", 1}, {"pageSize", 10}, {"type", "in"}, {"keyword", ""}};
       }},
  };
  // A fixed seed makes every run ask for the same sequence of products.
  std::mt19937 random(42);
  int status = 0;
  for (const Kind& kind : kinds) {
    std::vector<double> ms;
    int failed = 0;
    for (int i = 0; i < per_kind; ++i) {
      // The body is serialised before the clock starts, so only the round trip is timed.
      std::string body = kind.body(random).dump();
      auto before = Clock::now();
      auto reply = client.Post(kind.path, auth, body, "application/json");
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
      // A transport failure gives a null reply and bad JSON a discarded value, and both fail
      // is_object. A reply also counts as failed when code is not 0 or data.list is missing or
      // empty, so an answer with no rows fails the run.
      auto parsed = reply ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json();
      if (!parsed.is_object() || parsed.value("code", -1) != 0 || parsed["data"]["list"].empty()) ++failed;
    }
    std::sort(ms.begin(), ms.end());
    fmt::print("{:<30} median {:>6.2f} ms  p99 {:>6.2f} ms{}\n", kind.name, bench::percentile(ms, 0.5),
               bench::percentile(ms, 0.99), failed ? fmt::format("  ({} FAILED)", failed) : "");
    // Any failure in any kind sets exit status 1, but the remaining kinds are still measured.
    if (failed) status = 1;
  }
  return status;
}
