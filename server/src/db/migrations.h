#pragma once
// Numbered schema migrations, embedded into the executable at build time from
// server/migrations/NNNN_name.sql. Each runs once, inside its own
// transaction, and is recorded in schema_migrations; a shipped file is never
// edited, a change is a new file. A migration the engines cannot share comes
// as NNNN_name.sqlite.sql plus NNNN_name.postgresql.sql under one number, and
// each engine runs its own form.
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "db/database.h"

namespace tolvane::db {

enum class MigrationEngine { kBoth, kSqlite, kPostgresql };

struct Migration {
  int version;
  std::string_view name;
  std::string_view sql;
  MigrationEngine engine = MigrationEngine::kBoth;
};

// The migrations compiled into this executable, ordered by version.
std::span<const Migration> embedded_migrations();

// Applies the not yet recorded migrations meant for `db`'s engine in order;
// answers how many ran.
std::expected<int, std::string> apply_migrations(Database& db, std::span<const Migration> migrations);

}  // namespace tolvane::db
