#pragma once
// Moving a store's data from its SQLite file into an empty PostgreSQL
// database: every table copied in one target transaction, then the row
// counts and the sums of every integer column (money, stock, points, times)
// compared on both sides before the commit, so a move either lands whole and
// checked or leaves the target as it was.
#include <expected>
#include <functional>
#include <string>

#include "db/database.h"

namespace tolvane::db {

struct MoveReport {
  int tables = 0;
  std::int64_t rows = 0;
};

// `progress` hears a line per table and per batch of a long table.
std::expected<MoveReport, std::string> move_data(Database& source, Database& target,
                                                 const std::function<void(const std::string&)>& progress);

// `tolvane-server move --from PATH --to postgresql://...`; answers the exit code.
int run_move_command(int argc, char** argv);

// `tolvane-server migrate --db TARGET`; answers the exit code.
int run_migrate_command(int argc, char** argv);

}  // namespace tolvane::db
