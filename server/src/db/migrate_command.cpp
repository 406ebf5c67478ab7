// `tolvane-server migrate --db TARGET`: brings a database to this build's
// schema and exits. Run once before starting several instances of a new
// build on one PostgreSQL database, so they do not all migrate at once.
#include <cstdio>
#include <string_view>

#include <fmt/format.h>

#include "db/data_move.h"
#include "db/migrations.h"
#include "db/open_database.h"

namespace tolvane::db {

int run_migrate_command(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--db") {
    std::fputs("usage: tolvane-server migrate --db PATH|postgresql://user@host:port/dbname\n", stderr);
    return 2;
  }
  auto db = open_database(argv[2], 1);
  if (!db) {
    fmt::print(stderr, "无法打开数据库：{}\n", db.error());
    return 1;
  }
  auto ran = apply_migrations(**db, embedded_migrations());
  if (!ran) {
    fmt::print(stderr, "数据库升级失败：{}\n", ran.error());
    return 1;
  }
  fmt::print("数据库已是最新结构（本次执行 {} 个升级）\n", *ran);
  return 0;
}

}  // namespace tolvane::db
