#include "db/sqlite_database.h"

#include <sqlite3.h>

#include <fmt/format.h>

namespace tolvane::db {

void SqliteDatabase::ConnectionCloser::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}

namespace {

struct StatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

std::string error_of(sqlite3* db, std::string_view what) {
  return fmt::format("{}: {}", what, sqlite3_errmsg(db));
}

std::expected<void, std::string> bind_all(sqlite3* db, sqlite3_stmt* stmt, const Params& params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    int index = static_cast<int>(i) + 1;
    int rc = std::visit(
        [&](const auto& v) -> int {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>)
            return sqlite3_bind_null(stmt, index);
          else if constexpr (std::is_same_v<T, std::int64_t>)
            return sqlite3_bind_int64(stmt, index, v);
          else if constexpr (std::is_same_v<T, double>)
            return sqlite3_bind_double(stmt, index, v);
          else
            return sqlite3_bind_text(stmt, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        },
        params[i]);
    if (rc != SQLITE_OK) return std::unexpected(error_of(db, "bind"));
  }
  return {};
}

Value column_value(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(stmt, i);
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_NULL: return std::monostate{};
    default: {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
    }
  }
}

std::expected<Rows, std::string> run_query(sqlite3* db, std::string_view sql, const Params& params) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
    return std::unexpected(error_of(db, "prepare"));
  Statement stmt(raw);
  if (auto bound = bind_all(db, raw, params); !bound) return std::unexpected(bound.error());
  int count = sqlite3_column_count(raw);
  auto columns = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < count; ++i) columns->emplace_back(sqlite3_column_name(raw, i));
  Rows rows;
  for (;;) {
    int rc = sqlite3_step(raw);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return std::unexpected(error_of(db, "step"));
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.push_back(column_value(raw, i));
    rows.emplace_back(columns, std::move(values));
  }
  return rows;
}

std::expected<void, std::string> run_script(sqlite3* db, std::string_view sql) {
  std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string error = message ? message : "exec failed";
    sqlite3_free(message);
    return std::unexpected(error);
  }
  return {};
}

// The connection a transaction body runs on; nested transactions are not
// needed by any handler, so they are refused instead of faked.
class TransactionView final : public Database {
 public:
  explicit TransactionView(sqlite3* db) : db_(db) {}
  std::expected<Rows, std::string> query(std::string_view sql, const Params& params) override {
    return run_query(db_, sql, params);
  }
  std::expected<void, std::string> execute_script(std::string_view sql) override {
    return run_script(db_, sql);
  }
  std::expected<void, std::string> transaction(const TransactionBody&) override {
    return std::unexpected(std::string("nested transaction"));
  }

 private:
  sqlite3* db_;
};

}  // namespace

class SqliteDatabase::Lease {
 public:
  Lease(SqliteDatabase& owner, Connection connection) : owner_(owner), connection_(std::move(connection)) {}
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() { owner_.release(std::move(connection_)); }
  sqlite3* get() const { return connection_.get(); }

 private:
  SqliteDatabase& owner_;
  Connection connection_;
};

std::expected<std::unique_ptr<SqliteDatabase>, std::string> SqliteDatabase::open(const std::string& path,
                                                                                 std::size_t pool_size) {
  std::unique_ptr<SqliteDatabase> database(new SqliteDatabase());  // private constructor
  for (std::size_t i = 0; i < std::max<std::size_t>(pool_size, 1); ++i) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection connection(raw);
    if (rc != SQLITE_OK) return std::unexpected(error_of(raw, fmt::format("open {}", path)));
    sqlite3_busy_timeout(raw, 5000);
    // WAL lets readers run beside the one writer; NORMAL sync is durable at
    // every checkpoint and loses at most the last commits on power loss.
    std::string_view pragmas =
        i == 0 ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;"
               : "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;";
    if (auto ok = run_script(raw, pragmas); !ok) return std::unexpected(ok.error());
    database->idle_.push_back(std::move(connection));
  }
  return database;
}

SqliteDatabase::~SqliteDatabase() = default;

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
  return run_query(lease.get(), sql, params);
}

std::expected<void, std::string> SqliteDatabase::execute_script(std::string_view sql) {
  Lease lease = acquire();
  return run_script(lease.get(), sql);
}

std::expected<void, std::string> SqliteDatabase::transaction(const TransactionBody& body) {
  Lease lease = acquire();
  // IMMEDIATE takes the write lock up front so two writers never deadlock
  // upgrading from a read.
  if (auto begun = run_script(lease.get(), "BEGIN IMMEDIATE"); !begun) return begun;
  TransactionView view(lease.get());
  auto result = body(view);
  // A failed ROLLBACK leaves nothing more to undo: SQLite has already rolled
  // back when it cannot, and the body's own failure is what the caller needs.
  if (!result) {
    (void)run_script(lease.get(), "ROLLBACK");
    return result;
  }
  if (auto committed = run_script(lease.get(), "COMMIT"); !committed) {
    (void)run_script(lease.get(), "ROLLBACK");
    return committed;
  }
  return {};
}

}  // namespace tolvane::db
