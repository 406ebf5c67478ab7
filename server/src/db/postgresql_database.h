#pragma once
// PostgreSQL backend: a pool of libpq connections to one database, opened as
// requests need them. Several service instances may share the database, so
// a transaction is SERIALIZABLE and runs again when PostgreSQL reports a
// conflict: a body sees the same single-writer world the SQLite file gives.
// A booking that locks its rows up front runs READ COMMITTED instead
// (Isolation::kRowLocks) and waits for those rows rather than running again;
// a deadlock still runs it again.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/database.h"

namespace tolvane::db {

class PostgresqlConnection;

class PostgresqlDatabase final : public Database {
 public:
  // `url` as libpq reads it: postgresql://user:password@host:port/dbname.
  // The first connection is opened at once, so a wrong address fails here.
  static std::expected<std::unique_ptr<PostgresqlDatabase>, std::string> open(const std::string& url,
                                                                              std::size_t pool_size = 8);
  ~PostgresqlDatabase() override;

  Engine engine() const override { return Engine::kPostgresql; }
  std::expected<Rows, std::string> query(std::string_view sql, const Params& params = {}) override;
  std::expected<void, std::string> execute_script(std::string_view sql) override;

 protected:
  std::expected<void, std::string> run_transaction(const TransactionBody& body, Isolation isolation) override;

 private:
  using Connection = std::unique_ptr<PostgresqlConnection>;
  class Lease;

  explicit PostgresqlDatabase(std::string url, std::size_t pool_size);
  std::expected<Lease, std::string> acquire();
  void release(Connection connection);

  std::string url_;
  std::size_t pool_size_;
  std::size_t opened_ = 0;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<Connection> idle_;
};

}  // namespace tolvane::db
