// Copies of the store's database: taken while the service writes, restored
// with one command, and kept daily beside the database.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "app/backup.h"
#include "support/server_process.h"

namespace tolvane::testing {
namespace {

// A PostgreSQL database is copied by its server (pg_dump, its own backups);
// these commands and the daily copies are the SQLite file's.
constexpr const char* kServerKeepsItsCopies = "backups of a PostgreSQL database are the database server's";

int run_command(const std::string& arguments) {
  return std::system(fmt::format("'{}' {} >/dev/null 2>&1", TOLVANE_SERVER_EXE, arguments).c_str());
}

// Counts and sums that any torn copy would get wrong somewhere.
struct Figures {
  std::int64_t members = 0;
  std::int64_t id_sum = 0;
  std::int64_t balance_sum = 0;
  std::int64_t migrations = 0;
  bool operator==(const Figures&) const = default;
};

Figures figures_of(const std::filesystem::path& db) {
  DbPeek peek(db);
  return {peek.integer("SELECT COUNT(*) FROM members"),
          peek.integer("SELECT COALESCE(SUM(id), 0) FROM members"),
          peek.integer("SELECT COALESCE(SUM(balance), 0) FROM members"),
          peek.integer("SELECT COUNT(*) FROM schema_migrations")};
}

TEST(BackupTest, CopyTakenUnderWritesRestoresEqualCountsAndSums) {
  if (testing_on_postgresql()) GTEST_SKIP() << kServerKeepsItsCopies;
  TempDir dir;
  std::filesystem::path db_path = dir.path() / "store.db";
  ServerProcess server{{.db = db_path}};
  std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
  ASSERT_FALSE(token.empty());

  std::atomic<bool> writing{true};
  std::atomic<int> written{0};
  std::thread writer([&] {
    for (int i = 0; writing; ++i) {
      Envelope saved =
          server.post("/api/store/member/form",
                      {{"name", fmt::format("会员{}", i)}, {"mobile", fmt::format("139{:08d}", i)}}, token);
      if (saved.code == 0) ++written;
    }
  });
  while (written < 20) std::this_thread::yield();
  std::filesystem::path copy = dir.path() / "copy.db";
  int backed_up = run_command(fmt::format("backup --db '{}' --to '{}'", db_path.string(), copy.string()));
  int at_copy = written;
  while (written < at_copy + 20) std::this_thread::yield();
  writing = false;
  writer.join();
  ASSERT_EQ(backed_up, 0);
  EXPECT_EQ(DbPeek(copy).text("PRAGMA integrity_check"), "ok");

  Figures in_copy = figures_of(copy);
  EXPECT_GE(in_copy.members, 20);
  EXPECT_LT(in_copy.members, figures_of(db_path).members);  // a moment while writes went on
  server.stop();

  // Restoring replaces the database; the service then serves the copy.
  ASSERT_EQ(run_command(fmt::format("restore --from '{}' --db '{}'", copy.string(), db_path.string())), 0);
  EXPECT_EQ(figures_of(db_path), in_copy);
  ServerProcess restarted{{.db = db_path}};
  Envelope listed =
      restarted.post("/api/store/member/list", {}, sign_in(restarted, kOwnerMobile, kDemoPassword));
  EXPECT_EQ(listed.data.value("total", -1), in_copy.members);
}

TEST(BackupTest, RestoreRefusesAFileThatIsNoStoreDatabase) {
  TempDir dir;
  std::filesystem::path db_path = dir.path() / "store.db";
  { ServerProcess server{{.db = db_path}}; }
  Figures before = figures_of(db_path);
  std::filesystem::path junk = dir.path() / "junk.db";
  DbPeek(junk).exec("CREATE TABLE t (x INTEGER)");
  EXPECT_NE(run_command(fmt::format("restore --from '{}' --db '{}'", junk.string(), db_path.string())), 0);
  EXPECT_EQ(figures_of(db_path), before);
}

TEST(BackupTest, DailyCopiesKeepTheNewestSeven) {
  if (testing_on_postgresql()) GTEST_SKIP() << kServerKeepsItsCopies;
  TempDir dir;
  std::filesystem::path db_path = dir.path() / "store.db";
  { ServerProcess server{{.db = db_path}}; }
  // The service made today's copy when it started.
  std::filesystem::path folder = dir.path() / "backups";
  ASSERT_TRUE(std::filesystem::exists(folder));
  for (int day = 1; day <= 9; ++day) {
    auto made = app::daily_backup(db_path, folder, fmt::format("2020-01-{:02d}", day));
    ASSERT_TRUE(made) << made.error();
    EXPECT_TRUE(*made);
  }
  auto again = app::daily_backup(db_path, folder, "2020-01-09");
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    kept.push_back(entry.path().filename());
  std::ranges::sort(kept);
  ASSERT_EQ(kept.size(), 7u);
  // Today's copy sorts after 2020's and stays; the oldest 2020 days go.
  EXPECT_EQ(kept.front(), "store-2020-01-04.db");
  EXPECT_EQ(figures_of(folder / kept.back()), figures_of(db_path));
}

}  // namespace
}  // namespace tolvane::testing
