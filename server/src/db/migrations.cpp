#include "db/migrations.h"

#include <fmt/format.h>

#include "core/clock.h"

#include <set>

namespace tolvane::db {

std::expected<int, std::string> apply_migrations(Database& db, std::span<const Migration> migrations) {
  auto created = db.execute_script(
      "CREATE TABLE IF NOT EXISTS schema_migrations ("
      " version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at INTEGER NOT NULL)");
  if (!created) return std::unexpected(created.error());
  auto rows = db.query("SELECT version FROM schema_migrations");
  if (!rows) return std::unexpected(rows.error());
  std::set<std::int64_t> applied;
  for (const Row& row : *rows) applied.insert(row.integer("version"));

  int ran = 0;
  for (const Migration& migration : migrations) {
    if (applied.contains(migration.version)) continue;
    auto done = db.transaction([&](Database& tx) -> std::expected<void, std::string> {
      if (auto ok = tx.execute_script(migration.sql); !ok) return ok;
      auto recorded =
          tx.query("INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, ?)",
                   {std::int64_t{migration.version}, std::string(migration.name), core::now_ms()});
      if (!recorded) return std::unexpected(recorded.error());
      return {};
    });
    if (!done)
      return std::unexpected(
          fmt::format("migration {:04d}_{}: {}", migration.version, migration.name, done.error()));
    ++ran;
  }
  return ran;
}

}  // namespace tolvane::db
