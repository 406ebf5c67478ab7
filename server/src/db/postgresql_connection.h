#pragma once
// One libpq connection with the statements it has prepared, as the SQLite
// side keeps them: each statement text is parsed once per connection and
// afterwards only executed with new values.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/database.h"

struct pg_conn;

namespace tolvane::db {

class PostgresqlConnection {
 public:
  static std::expected<std::unique_ptr<PostgresqlConnection>, std::string> open(const std::string& url);
  ~PostgresqlConnection();
  PostgresqlConnection(const PostgresqlConnection&) = delete;
  PostgresqlConnection& operator=(const PostgresqlConnection&) = delete;

  std::expected<Rows, std::string> query(std::string_view sql, const Params& params);
  std::expected<void, std::string> execute_script(std::string_view sql);

  // Whether a statement failed on a serialisation conflict or a deadlock
  // since the last clear, which a transaction answers by running again. It
  // sticks, since the statements after it only fail as "transaction aborted".
  bool conflicted() const { return retryable_; }
  void clear_conflict() { retryable_ = false; }
  // A dropped connection is opened again before its next use.
  bool broken() const;

 private:
  struct Prepared {
    std::string name;
    std::shared_ptr<const std::vector<std::string>> columns;
    std::vector<unsigned> column_types;
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  explicit PostgresqlConnection(pg_conn* conn) : conn_(conn) {}
  std::expected<Prepared*, std::string> prepared(std::string_view sql, const Params& params);
  std::string failure(std::string_view what, const void* result);

  pg_conn* conn_;
  std::unordered_map<std::string, Prepared, TextHash, std::equal_to<>> statements_;
  std::size_t next_name_ = 0;
  bool retryable_ = false;
};

// "?" placeholders as PostgreSQL's "$1", "$2", ...; quoted texts, quoted
// names and comments are left alone.
std::string numbered_placeholders(std::string_view sql);

}  // namespace tolvane::db
