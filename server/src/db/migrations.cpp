#include "db/migrations.h"

#include <fmt/format.h>

#include <set>

#include "core/clock.h"
#include "db/postgresql_schema.h"

namespace tolvane::db {

namespace {

bool runs_on(const Migration& migration, Engine engine) {
  switch (migration.engine) {
    case MigrationEngine::kBoth: return true;
    case MigrationEngine::kSqlite: return engine == Engine::kSqlite;
    case MigrationEngine::kPostgresql: return engine == Engine::kPostgresql;
  }
  return false;
}

std::expected<void, std::string> run_script(Database& tx, const Migration& migration) {
  if (tx.engine() == Engine::kSqlite) return tx.execute_script(migration.sql);
  std::string sql = migration.engine == MigrationEngine::kBoth ? postgresql_schema(migration.sql)
                                                               : std::string(migration.sql);
  if (auto ok = tx.execute_script(sql); !ok) return ok;
  // Seed rows inserted with their ids leave the identity behind them.
  return tx.execute_script(kSyncIdentities);
}

}  // namespace

std::expected<int, std::string> apply_migrations(Database& db, std::span<const Migration> migrations) {
  auto created = db.execute_script(
      "CREATE TABLE IF NOT EXISTS schema_migrations ("
      " version BIGINT PRIMARY KEY, name TEXT NOT NULL, applied_at BIGINT NOT NULL)");
  if (!created) return std::unexpected(created.error());
  auto rows = db.query("SELECT version FROM schema_migrations");
  if (!rows) return std::unexpected(rows.error());
  std::set<std::int64_t> applied;
  for (const Row& row : *rows) applied.insert(row.integer("version"));

  int ran = 0;
  for (const Migration& migration : migrations) {
    if (applied.contains(migration.version) || !runs_on(migration, db.engine())) continue;
    bool ran_here = true;
    auto done = db.transaction([&](Database& tx) -> std::expected<void, std::string> {
      // Several instances starting at once on one PostgreSQL database: the
      // first takes the table lock (before any query, so this transaction's
      // snapshot comes after the lock) and the others find its record. The
      // lock statement is PostgreSQL's; SQLite's BEGIN IMMEDIATE has already
      // made this transaction the only writer.
      if (auto locked = tx.execute_script(tx.form(
              {.sqlite = "SELECT 1", .postgresql = "LOCK TABLE schema_migrations IN EXCLUSIVE MODE"}));
          !locked)
        return locked;
      auto recorded_now = tx.query("SELECT version FROM schema_migrations WHERE version = ?",
                                   {std::int64_t{migration.version}});
      if (!recorded_now) return std::unexpected(recorded_now.error());
      ran_here = recorded_now->empty();
      if (!ran_here) return {};
      if (auto ok = run_script(tx, migration); !ok) return ok;
      auto recorded =
          tx.query("INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, ?)",
                   {std::int64_t{migration.version}, std::string(migration.name), core::now_ms()});
      if (!recorded) return std::unexpected(recorded.error());
      return {};
    });
    if (!done)
      return std::unexpected(
          fmt::format("migration {:04d}_{}: {}", migration.version, migration.name, done.error()));
    if (ran_here) ++ran;
  }
  return ran;
}

}  // namespace tolvane::db
