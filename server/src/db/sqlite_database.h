#pragma once
// SQLite backend on one file in WAL mode with foreign keys on: a small pool
// of connections for reads, which run in parallel, and one writer path — a
// single connection that every transaction and every writing statement takes
// in turn under our own lock. Writers queue on that lock instead of meeting
// on SQLite's, whose busy handler sleeps and retries.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/database.h"

namespace tolvane::db {

class SqliteConnection;

class SqliteDatabase final : public Database {
 public:
  static std::expected<std::unique_ptr<SqliteDatabase>, std::string> open(const std::string& path,
                                                                          std::size_t pool_size = 8);
  ~SqliteDatabase() override;

  Engine engine() const override { return Engine::kSqlite; }

  std::expected<Rows, std::string> query(std::string_view sql, const Params& params = {}) override;
  std::expected<void, std::string> execute_script(std::string_view sql) override;

 protected:
  std::expected<void, std::string> run_transaction(const TransactionBody& body, Isolation isolation) override;

 private:
  using Connection = std::unique_ptr<SqliteConnection>;
  class Lease;

  SqliteDatabase();
  Lease acquire();
  void release(Connection connection);

  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<Connection> idle_;
  std::mutex writer_mutex_;
  Connection writer_;
};

}  // namespace tolvane::db
