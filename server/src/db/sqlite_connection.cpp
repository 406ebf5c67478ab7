#include "db/sqlite_connection.h"

#include <sqlite3.h>

#include <cstring>

#include <fmt/format.h>

namespace tolvane::db {

namespace {

// Statement texts are literals in the handlers, a few hundred at most; a text
// built per call (an IN list, an OFFSET) only pushes out an arbitrary other.
constexpr std::size_t kMaxStatements = 256;

std::string error_of(sqlite3* db, std::string_view what) {
  return fmt::format("{}: {}", what, sqlite3_errmsg(db));
}

// A cached statement goes back reset and unbound whatever way its use ends,
// so it holds no read snapshot between requests and no stale parameter.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;
  ~ResetOnExit() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3_stmt* stmt_;
};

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
          else  // STATIC: params outlive the step, and the bindings are cleared before returning
            return sqlite3_bind_text(stmt, index, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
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

bool same_columns(sqlite3_stmt* stmt, int count, const std::vector<std::string>* columns) {
  if (!columns || columns->size() != static_cast<std::size_t>(count)) return false;
  for (int i = 0; i < count; ++i)
    if ((*columns)[static_cast<std::size_t>(i)] != sqlite3_column_name(stmt, i)) return false;
  return true;
}

}  // namespace

void SqliteConnection::Finalizer::operator()(sqlite3_stmt* stmt) const {
  sqlite3_finalize(stmt);
}

std::expected<std::unique_ptr<SqliteConnection>, std::string> SqliteConnection::open(const std::string& path,
                                                                                     bool first) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<SqliteConnection> connection(new SqliteConnection(raw));  // private constructor
  if (rc != SQLITE_OK) return std::unexpected(error_of(raw, fmt::format("open {}", path)));
  sqlite3_busy_timeout(raw, 5000);
  // WAL lets readers run beside the one writer; NORMAL sync is durable at
  // every checkpoint and loses at most the last commits on power loss.
  std::string_view pragmas =
      first ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;"
            : "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;";
  if (auto ok = connection->execute_script(pragmas); !ok) return std::unexpected(ok.error());
  return connection;
}

SqliteConnection::~SqliteConnection() {
  statements_.clear();  // every statement finalised before its connection closes
  sqlite3_close_v2(db_);
}

std::expected<SqliteConnection::Prepared*, std::string> SqliteConnection::prepared(std::string_view sql) {
  if (auto found = statements_.find(sql); found != statements_.end()) return &found->second;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
    return std::unexpected(error_of(db_, "prepare"));
  Prepared statement{std::unique_ptr<sqlite3_stmt, Finalizer>(raw), nullptr};
  if (!raw) return std::unexpected(std::string("prepare: empty statement"));
  if (statements_.size() >= kMaxStatements) statements_.erase(statements_.begin());
  return &statements_.emplace(std::string(sql), std::move(statement)).first->second;
}

std::expected<Rows, std::string> SqliteConnection::query(std::string_view sql, const Params& params) {
  auto statement = prepared(sql);
  if (!statement) return std::unexpected(statement.error());
  sqlite3_stmt* stmt = (*statement)->stmt.get();
  ResetOnExit reset(stmt);
  if (auto bound = bind_all(db_, stmt, params); !bound) return std::unexpected(bound.error());
  Rows rows;
  int count = 0;
  std::shared_ptr<const std::vector<std::string>> columns;
  for (;;) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return std::unexpected(error_of(db_, "step"));
    if (!columns) {
      // Only after the first step: a schema change prepares the statement
      // again inside sqlite3_step, and `SELECT *` may then name other columns.
      count = sqlite3_column_count(stmt);
      auto& cached = (*statement)->columns;
      if (!same_columns(stmt, count, cached.get())) {
        auto names = std::make_shared<std::vector<std::string>>();
        for (int i = 0; i < count; ++i) names->emplace_back(sqlite3_column_name(stmt, i));
        cached = std::move(names);
      }
      columns = cached;
    }
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.push_back(column_value(stmt, i));
    rows.emplace_back(columns, std::move(values));
  }
  return rows;
}

std::expected<void, std::string> SqliteConnection::execute_script(std::string_view sql) {
  std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string error = message ? message : "exec failed";
    sqlite3_free(message);
    return std::unexpected(error);
  }
  return {};
}

}  // namespace tolvane::db
