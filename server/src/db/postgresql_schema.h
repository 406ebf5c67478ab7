#pragma once
// How a schema script written once for both engines reads on PostgreSQL.
// Shared migrations say INTEGER and REAL the SQLite way, where an integer is
// 64 bits (money in fen, times in milliseconds) and a real is a double, and
// `INTEGER PRIMARY KEY` hands out the next id by itself. PostgreSQL's
// INTEGER is 32 bits and REAL 4 bytes, so the words are read as BIGINT,
// DOUBLE PRECISION and an identity column.
#include <string>
#include <string_view>

namespace tolvane::db {

std::string postgresql_schema(std::string_view shared_sql);

// Moves every identity past the largest id its table holds, after rows were
// inserted with their own ids (seed rows, a moved store).
inline constexpr std::string_view kSyncIdentities = R"sql(
DO $$
DECLARE c record;
BEGIN
  FOR c IN SELECT table_name, column_name FROM information_schema.columns
           WHERE table_schema = current_schema() AND is_identity = 'YES' LOOP
    EXECUTE format('SELECT setval(pg_get_serial_sequence(%L, %L), COALESCE(MAX(%I), 0) + 1, false) FROM %I',
                   c.table_name, c.column_name, c.column_name, c.table_name);
  END LOOP;
END $$;
)sql";

}  // namespace tolvane::db
