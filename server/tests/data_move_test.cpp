// Moving a store from its SQLite file into PostgreSQL: a store with a sale
// on it is moved, every table reads back equal, the moved store serves its
// owner, and a second move into the now filled database is refused untouched.
// Runs in the PostgreSQL run of the suite (it needs the cluster).
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "db/open_database.h"
#include "deal_fixture.h"

namespace tolvane::testing {
namespace {

// Every table's rows, each value as text, sorted.
std::map<std::string, std::vector<std::string>> contents(db::Database& db,
                                                         const std::vector<std::string>& tables) {
  std::map<std::string, std::vector<std::string>> all;
  for (const auto& table : tables) {
    auto rows = db.query("SELECT * FROM " + table + " ORDER BY 1, 2");
    if (!rows) throw std::runtime_error(rows.error());
    for (const auto& row : *rows) {
      std::string line;
      for (const auto& value : row.values())
        line += std::visit(
            [](const auto& v) -> std::string {
              using T = std::decay_t<decltype(v)>;
              if constexpr (std::is_same_v<T, std::monostate>)
                return "NULL|";
              else if constexpr (std::is_same_v<T, std::string>)
                return v + "|";
              else
                return fmt::format("{}|", v);
            },
            value);
      all[table].push_back(line);
    }
    // Rows tied on the first two columns (the short-search pieces) come in
    // either engine's own order.
    std::ranges::sort(all[table]);
  }
  return all;
}

int move(const std::string& from, const std::string& to) {
  std::string command =
      fmt::format("'{}' move --from '{}' --to '{}' >/dev/null 2>&1", TOLVANE_SERVER_EXE, from, to);
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DataMove, ASoldStoreMovesWholeAndANonEmptyTargetIsRefused) {
  if (!testing_on_postgresql()) GTEST_SKIP() << "needs the PostgreSQL test cluster";
  TempDir dir;
  auto file = dir.path() / "store.db";
  std::string target = empty_postgresql_database(dir.path() / "target");
  {
    ServerProcess source({.db = file, .db_target = file.string()});
    std::string token = sign_in(source, kOwnerMobile, kDemoPassword);
    auto sqlite = db::open_database(file.string(), 1);
    ASSERT_TRUE(sqlite);
    auto product = (*sqlite)->query_one("SELECT id FROM products WHERE type = 1 AND stock > 0 ORDER BY id");
    ASSERT_TRUE(product && *product);
    Envelope sold =
        source.post("/api/store/deal/normal",
                    {{"payment", {{"id", 1}, {"name", "现金"}}},
                     {"products", {{{"id", (**product).integer("id")}, {"price", "0"}, {"number", 1}}}},
                     {"submit", true}},
                    token);
    ASSERT_EQ(sold.code, 0) << sold.msg;
  }

  ASSERT_EQ(move(file.string(), target), 0);

  auto sqlite = db::open_database(file.string(), 1);
  auto postgres = db::open_database(target, 1);
  ASSERT_TRUE(sqlite && postgres);
  auto names = (*sqlite)->query(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
      "AND sql NOT LIKE 'CREATE VIRTUAL%' AND name <> 'schema_migrations' AND name NOT LIKE '%fts%'");
  ASSERT_TRUE(names);
  std::vector<std::string> tables;
  for (const auto& row : *names) tables.push_back(row.text("name"));
  auto before = contents(**sqlite, tables);
  EXPECT_GT(before["orders"].size(), 0u);
  EXPECT_GT(before["members"].size(), 0u);
  EXPECT_EQ(contents(**postgres, tables), before);

  // The moved store serves its owner, and new rows get fresh ids.
  ServerProcess moved({.db = dir.path() / "moved", .demo = false, .db_target = target});
  std::string token = sign_in(moved, kOwnerMobile, kDemoPassword);
  ASSERT_FALSE(token.empty());
  Envelope listed = moved.post("/api/store/order/list", {{"page", 1}, {"pageSize", 10}}, token);
  EXPECT_EQ(listed.data["list"].size(), before["orders"].size());
  Envelope unit = moved.post("/api/store/product/unit/form", {{"name", "新单位"}}, token);
  EXPECT_EQ(unit.code, 0) << unit.msg;

  std::int64_t orders = (*postgres)->query_one("SELECT COUNT(*) AS n FROM orders")->value().integer("n");
  EXPECT_EQ(move(file.string(), target), 1);
  EXPECT_EQ((*postgres)->query_one("SELECT COUNT(*) AS n FROM orders")->value().integer("n"), orders);
}

}  // namespace
}  // namespace tolvane::testing
