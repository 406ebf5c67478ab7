#include "db/sqlite_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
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

// Statements that only read go to the pool; everything else takes the
// writer path.
bool only_reads(std::string_view sql) {
  std::size_t at = sql.find_first_not_of(" \t\r\n(");
  if (at == std::string_view::npos || sql.size() - at < 6) return false;
  std::string head(sql.substr(at, 6));
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return head == "SELECT";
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
  auto writer = SqliteConnection::open(path, true);
  if (!writer) return std::unexpected(writer.error());
  database->writer_ = std::move(*writer);
  for (std::size_t i = 0; i < std::max<std::size_t>(pool_size, 1); ++i) {
    auto connection = SqliteConnection::open(path, false);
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
  if (!only_reads(sql)) {
    std::lock_guard writing(writer_mutex_);
    return writer_->query(sql, params);
  }
  Lease lease = acquire();
  return lease.get().query(sql, params);
}

std::expected<void, std::string> SqliteDatabase::execute_script(std::string_view sql) {
  std::lock_guard writing(writer_mutex_);
  return writer_->execute_script(sql);
}

// Every isolation is the same here: the one writer already runs transactions
// one after the other.
std::expected<void, std::string> SqliteDatabase::run_transaction(const TransactionBody& body,
                                                                 Isolation /*isolation*/) {
  std::lock_guard writing(writer_mutex_);
  SqliteConnection& connection = *writer_;
  // IMMEDIATE takes the write lock up front; with every writer of this
  // process queued on writer_mutex_ it only waits for another process.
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
