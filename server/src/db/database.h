#pragma once
// The one storage interface the handlers see. Statements use "?" placeholders
// and the SQL subset that SQLite and PostgreSQL share (INSERT ... RETURNING,
// no engine-specific functions). The rare statement that cannot be shared is
// written in both forms side by side (`EngineSql`), here in the storage
// layer's terms, so modules never ask which engine they run on.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tolvane::db {

using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
using Params = std::vector<Value>;

// NULL for an absent id.
inline Value nullable(const std::optional<std::int64_t>& value) {
  return value ? Value{*value} : Value{};
}

class Row {
 public:
  Row(std::shared_ptr<const std::vector<std::string>> columns, std::vector<Value> values)
      : columns_(std::move(columns)), values_(std::move(values)) {}

  const Value& at(std::string_view column) const;
  bool is_null(std::string_view column) const { return std::holds_alternative<std::monostate>(at(column)); }
  std::int64_t integer(std::string_view column) const;
  double real(std::string_view column) const;
  std::string text(std::string_view column) const;
  const std::vector<Value>& values() const { return values_; }

 private:
  std::shared_ptr<const std::vector<std::string>> columns_;
  std::vector<Value> values_;
};

using Rows = std::vector<Row>;

enum class Engine { kSqlite, kPostgresql };

// How a transaction holds its reads against concurrent writers. SQLite has
// one writer, so both are the same there; they differ on PostgreSQL.
enum class Isolation {
  // SERIALIZABLE, run again on a conflict: the body sees a one-writer world
  // whatever it reads and writes.
  kSerializable,
  // READ COMMITTED: the body first locks the rows its reads rely on
  // (`lock_rows`, in a fixed order) and takes every value through a
  // conditional update, so writers of the same rows wait in line instead of
  // failing and running again.
  kRowLocks,
};

// One statement in the two forms the engines need; `Database::form` picks.
struct EngineSql {
  std::string_view sqlite;
  std::string_view postgresql;
};

class Database {
 public:
  virtual ~Database() = default;

  virtual Engine engine() const = 0;
  std::string_view form(const EngineSql& sql) const {
    return engine() == Engine::kPostgresql ? sql.postgresql : sql.sqlite;
  }

  // Runs one statement; failures carry the engine's text for the log only.
  virtual std::expected<Rows, std::string> query(std::string_view sql, const Params& params = {}) = 0;

  // Runs a script of several statements without parameters (migrations).
  virtual std::expected<void, std::string> execute_script(std::string_view sql) = 0;

  // Runs `body` inside one transaction on one connection: committed when the
  // body succeeds, rolled back when it fails.
  using TransactionBody = std::function<std::expected<void, std::string>(Database& tx)>;
  std::expected<void, std::string> transaction(const TransactionBody& body,
                                               Isolation isolation = Isolation::kSerializable) {
    return run_transaction(body, isolation);
  }

  // Locks the rows `select_sql` finds until the transaction ends, for a body
  // run with Isolation::kRowLocks. SQLite's one writer holds every row
  // already, so there it runs nothing.
  std::expected<void, std::string> lock_rows(std::string_view select_sql, const Params& params = {});

  // The rows `select_sql` finds, locked as `lock_rows` locks them: for a
  // value read, changed and written back in one transaction.
  std::expected<Rows, std::string> query_locked(std::string_view select_sql, const Params& params = {});

  // An id for a new row of `table` (our own table name, whose key is an
  // INTEGER PRIMARY KEY `id`), taken before the row is written so that rows
  // naming it can be written first. On PostgreSQL it comes from the table's
  // identity and is never answered twice; on SQLite it is the one after the
  // highest, which the one writer keeps free until this transaction ends
  // (take one per table and transaction there).
  std::expected<std::int64_t, std::string> next_id(std::string_view table);

  // First row of a query, or nullopt when there is none.
  std::expected<std::optional<Row>, std::string> query_one(std::string_view sql, const Params& params = {});

 protected:
  virtual std::expected<void, std::string> run_transaction(const TransactionBody& body,
                                                           Isolation isolation) = 0;
};

}  // namespace tolvane::db
