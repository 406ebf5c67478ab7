#include "db/open_database.h"

#include "db/postgresql_database.h"
#include "db/sqlite_database.h"

namespace tolvane::db {

bool is_postgresql_url(std::string_view target) {
  return target.starts_with("postgresql://") || target.starts_with("postgres://");
}

std::expected<std::unique_ptr<Database>, std::string> open_database(const std::string& target,
                                                                    std::size_t pool_size) {
  if (is_postgresql_url(target)) {
    auto db = PostgresqlDatabase::open(target, pool_size);
    if (!db) return std::unexpected(db.error());
    return std::unique_ptr<Database>(std::move(*db));
  }
  auto db = SqliteDatabase::open(target, pool_size);
  if (!db) return std::unexpected(db.error());
  return std::unique_ptr<Database>(std::move(*db));
}

std::string describe_target(const std::string& target) {
  if (!is_postgresql_url(target)) return target;
  // scheme://user:password@host... -> scheme://user:***@host...
  std::size_t start = target.find("://") + 3;
  std::size_t at = target.find('@', start);
  std::size_t colon = target.find(':', start);
  if (at == std::string::npos || colon == std::string::npos || colon > at) return target;
  return target.substr(0, colon + 1) + "***" + target.substr(at);
}

}  // namespace tolvane::db
