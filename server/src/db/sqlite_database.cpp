#include "db/sqlite_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>

#include "db/connection_view.h"
#include "db/sqlite_connection.h"

namespace tolvane::db {

namespace {

// SQLite's memory statistics take one process-wide lock around every
// allocation, which the request threads then queue on; nothing reads them.
// The setting only takes before SQLite initialises, so a process that
// touched SQLite earlier keeps the default.
void configure_sqlite_once() {
  static std::once_flag once;
  std::call_once(once, [] { (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

std::expected<void, std::string> run_statement(SqliteConnection& connection, std::string_view sql) {
  auto done = connection.query(sql, {});
  if (!done) return std::unexpected(done.error());
  return {};
}

}  // namespace

class SqliteDatabase::Lease {
 public:
  Lease(SqliteDatabase& owner, Connection connection) : owner_(owner), connection_(std::move(connection)) {}
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() { owner_.release(std::move(connection_)); }
  SqliteConnection& get() const { return *connection_; }

 private:
  SqliteDatabase& owner_;
  Connection connection_;
};

SqliteDatabase::SqliteDatabase() = default;
SqliteDatabase::~SqliteDatabase() = default;

std::expected<std::unique_ptr<SqliteDatabase>, std::string> SqliteDatabase::open(const std::string& path,
                                                                                 std::size_t pool_size) {
  configure_sqlite_once();
  std::unique_ptr<SqliteDatabase> database(new SqliteDatabase());  // private constructor
  for (std::size_t i = 0; i < std::max<std::size_t>(pool_size, 1); ++i) {
    auto connection = SqliteConnection::open(path, i == 0);
    if (!connection) return std::unexpected(connection.error());
    database->idle_.push_back(std::move(*connection));
  }
  return database;
}

SqliteDatabase::Lease SqliteDatabase::acquire() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [this] { return !idle_.empty(); });
  Connection connection = std::move(idle_.back());
  idle_.pop_back();
  return Lease(*this, std::move(connection));
}

void SqliteDatabase::release(Connection connection) {
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
  }
  available_.notify_one();
}

std::expected<Rows, std::string> SqliteDatabase::query(std::string_view sql, const Params& params) {
  Lease lease = acquire();
  return lease.get().query(sql, params);
}

std::expected<void, std::string> SqliteDatabase::execute_script(std::string_view sql) {
  Lease lease = acquire();
  return lease.get().execute_script(sql);
}

std::expected<void, std::string> SqliteDatabase::transaction(const TransactionBody& body) {
  Lease lease = acquire();
  SqliteConnection& connection = lease.get();
  // IMMEDIATE takes the write lock up front so two writers never deadlock
  // upgrading from a read.
  if (auto begun = run_statement(connection, "BEGIN IMMEDIATE"); !begun) return begun;
  ConnectionView<SqliteConnection> view(connection, Engine::kSqlite);
  auto result = body(view);
  // A failed ROLLBACK leaves nothing more to undo: SQLite has already rolled
  // back when it cannot, and the body's own failure is what the caller needs.
  if (!result) {
    (void)run_statement(connection, "ROLLBACK");
    return result;
  }
  if (auto committed = run_statement(connection, "COMMIT"); !committed) {
    (void)run_statement(connection, "ROLLBACK");
    return committed;
  }
  return {};
}

}  // namespace tolvane::db
