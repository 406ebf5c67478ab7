#pragma once
// One SQLite connection with the statements it has prepared. Handlers send the
// same few statement texts over and over, so each text is parsed once per
// connection and afterwards only reset and bound again.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tolvane::db {

class SqliteConnection {
 public:
  // The first connection of a file also switches it to WAL, which sticks to
  // the file; the others only set their own per-connection pragmas.
  static std::expected<std::unique_ptr<SqliteConnection>, std::string> open(const std::string& path,
                                                                            bool first);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  std::expected<Rows, std::string> query(std::string_view sql, const Params& params);
  // Several statements without parameters; not cached, scripts run once.
  std::expected<void, std::string> execute_script(std::string_view sql);

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const;
  };
  struct Prepared {
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt;
    // Shared by every row the statement returns; rebuilt only if a schema
    // change made SQLite prepare the statement again with other columns.
    std::shared_ptr<const std::vector<std::string>> columns;
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  std::expected<Prepared*, std::string> prepared(std::string_view sql);

  sqlite3* db_;
  std::unordered_map<std::string, Prepared, TextHash, std::equal_to<>> statements_;
};

}  // namespace tolvane::db
