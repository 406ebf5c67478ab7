#include "db/data_move.h"

#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "db/migrations.h"
#include "db/open_database.h"
#include "db/postgresql_schema.h"

namespace tolvane::db {

namespace {

constexpr std::int64_t kChunk = 2000;        // source rows read at a time
constexpr std::size_t kRowsPerInsert = 100;  // rows per multi-row INSERT

struct Table {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::string> integer_columns;
  // The target's column types: a multi-row VALUES list types its values on
  // its own (text), so each value is cast to its column's type.
  std::vector<std::string> target_types;
};

// Tables the target's triggers keep from the copied rows: compared, not copied.
bool kept_by_target(std::string_view table) {
  return table == "list_counts" || table == "short_grams";
}

std::string quoted(std::string_view name) {
  return fmt::format("\"{}\"", name);
}

std::expected<std::vector<std::string>, std::string> column_names(Database& source, const std::string& table,
                                                                  std::vector<std::string>* integers) {
  auto rows = source.query(fmt::format("PRAGMA table_info({})", quoted(table)));
  if (!rows) return std::unexpected(rows.error());
  std::vector<std::string> names;
  for (const Row& row : *rows) {
    names.push_back(row.text("name"));
    std::string type = row.text("type");
    if (type == "INTEGER" || type == "BIGINT") integers->push_back(row.text("name"));
  }
  return names;
}

// Tables in an order where every table comes after the tables it refers to.
std::expected<std::vector<Table>, std::string> source_tables(Database& source) {
  auto rows = source.query(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
      "AND name <> 'schema_migrations' AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name");
  if (!rows) return std::unexpected(rows.error());
  std::map<std::string, std::set<std::string>> refers;
  for (const Row& row : *rows) {
    std::string name = row.text("name");
    auto keys = source.query(fmt::format("PRAGMA foreign_key_list({})", quoted(name)));
    if (!keys) return std::unexpected(keys.error());
    auto& targets = refers[name];
    for (const Row& key : *keys)
      if (key.text("table") != name) targets.insert(key.text("table"));
  }
  std::vector<Table> ordered;
  std::set<std::string> placed;
  while (placed.size() < refers.size()) {
    bool progressed = false;
    for (const auto& [name, targets] : refers) {
      if (placed.contains(name)) continue;
      bool ready = true;
      for (const auto& target : targets)
        ready = ready && (placed.contains(target) || !refers.contains(target));
      if (!ready) continue;
      Table table{name, {}, {}, {}};
      auto columns = column_names(source, name, &table.integer_columns);
      if (!columns) return std::unexpected(columns.error());
      table.columns = std::move(*columns);
      ordered.push_back(std::move(table));
      placed.insert(name);
      progressed = true;
    }
    if (!progressed) return std::unexpected(std::string("foreign keys form a cycle"));
  }
  return ordered;
}

std::expected<void, std::string> read_target_types(Database& target, Table& table) {
  auto rows = target.query(
      "SELECT column_name, data_type FROM information_schema.columns WHERE table_schema = current_schema() "
      "AND table_name = ?",
      {table.name});
  if (!rows) return std::unexpected(rows.error());
  std::map<std::string, std::string> types;
  for (const Row& row : *rows) types[row.text("column_name")] = row.text("data_type");
  for (const auto& column : table.columns) {
    auto found = types.find(column);
    if (found == types.end())
      return std::unexpected(fmt::format("目标数据库的 {} 表缺少列 {}", table.name, column));
    table.target_types.push_back(found->second);
  }
  return {};
}

std::expected<std::set<std::string>, std::string> target_tables(Database& target) {
  auto rows = target.query(
      "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
      "AND table_type = 'BASE TABLE'");
  if (!rows) return std::unexpected(rows.error());
  std::set<std::string> names;
  for (const Row& row : *rows) names.insert(row.text("table_name"));
  return names;
}

std::expected<void, std::string> insert_rows(Database& tx, const Table& table, const Rows& rows,
                                             std::size_t from, std::size_t count) {
  std::string columns;
  for (const auto& column : table.columns) columns += (columns.empty() ? "" : ", ") + quoted(column);
  std::string one = "(";
  for (std::size_t i = 0; i < table.columns.size(); ++i)
    one += fmt::format("{}CAST(? AS {})", i ? ", " : "", table.target_types[i]);
  one += ")";
  std::string sql = fmt::format("INSERT INTO {} ({}) VALUES ", quoted(table.name), columns);
  Params params;
  for (std::size_t r = from; r < from + count; ++r) {
    sql += (r == from ? "" : ", ") + one;
    for (const auto& column : table.columns) params.push_back(rows[r].at(column));
  }
  auto done = tx.query(sql, params);
  if (!done) return std::unexpected(done.error());
  return {};
}

std::expected<std::int64_t, std::string> copy_table(Database& source, Database& tx, const Table& table,
                                                    const std::function<void(const std::string&)>& progress) {
  std::string read = fmt::format(
      "SELECT rowid AS move_rowid, * FROM {} WHERE rowid > ? ORDER BY rowid LIMIT ?", quoted(table.name));
  std::int64_t last = std::numeric_limits<std::int64_t>::min();
  std::int64_t copied = 0;
  for (;;) {
    auto rows = source.query(read, {last, kChunk});
    if (!rows) return std::unexpected(rows.error());
    if (rows->empty()) break;
    for (std::size_t i = 0; i < rows->size(); i += kRowsPerInsert)
      if (auto ok = insert_rows(tx, table, *rows, i, std::min(kRowsPerInsert, rows->size() - i)); !ok)
        return std::unexpected(fmt::format("{}: {}", table.name, ok.error()));
    last = rows->back().integer("move_rowid");
    copied += static_cast<std::int64_t>(rows->size());
    if (copied % (kChunk * 50) == 0) progress(fmt::format("{}: {} 行…", table.name, copied));
  }
  return copied;
}

// Row count and the sum of each integer column, as text so both engines'
// answers compare alike.
std::expected<std::vector<std::string>, std::string> fingerprint(Database& db, const Table& table) {
  std::string select = "SELECT COUNT(*) AS n";
  for (std::size_t i = 0; i < table.integer_columns.size(); ++i)
    select += fmt::format(", SUM({}) AS s{}", quoted(table.integer_columns[i]), i);
  auto row = db.query_one(select + " FROM " + quoted(table.name));
  if (!row) return std::unexpected(row.error());
  std::vector<std::string> values{(*row)->text("n")};
  for (std::size_t i = 0; i < table.integer_columns.size(); ++i)
    values.push_back((*row)->text(fmt::format("s{}", i)));
  return values;
}

}  // namespace

std::expected<MoveReport, std::string> move_data(Database& source, Database& target,
                                                 const std::function<void(const std::string&)>& progress) {
  if (source.engine() != Engine::kSqlite || target.engine() != Engine::kPostgresql)
    return std::unexpected(std::string("只能从 SQLite 文件迁移到 PostgreSQL 数据库"));
  auto existing = target_tables(target);
  if (!existing) return std::unexpected(existing.error());
  if (!existing->empty())
    return std::unexpected(std::string("目标数据库不是空的，未做任何改动；请使用一个新建的空数据库"));
  // Both sides at this build's schema; the target's seed rows give way to
  // the source's own.
  if (auto ok = apply_migrations(source, embedded_migrations()); !ok) return std::unexpected(ok.error());
  if (auto ok = apply_migrations(target, embedded_migrations()); !ok) return std::unexpected(ok.error());
  auto tables = source_tables(source);
  if (!tables) return std::unexpected(tables.error());
  auto present = target_tables(target);
  if (!present) return std::unexpected(present.error());
  for (Table& table : *tables)
    if (present->contains(table.name))
      if (auto ok = read_target_types(target, table); !ok) return std::unexpected(ok.error());

  MoveReport report;
  auto moved = target.transaction([&](Database& tx) -> std::expected<void, std::string> {
    // Triggers deferred to the commit (the order count's) fire row by row
    // here, so what they keep is there to be checked before the commit.
    if (auto ok = tx.execute_script("SET CONSTRAINTS ALL IMMEDIATE"); !ok) return ok;
    for (auto it = tables->rbegin(); it != tables->rend(); ++it) {
      if (!present->contains(it->name)) continue;
      if (auto ok = tx.execute_script("DELETE FROM " + quoted(it->name)); !ok) return ok;
    }
    auto check = [&](const Table& table) -> std::expected<void, std::string> {
      auto before = fingerprint(source, table);
      auto after = fingerprint(tx, table);
      if (!before) return std::unexpected(before.error());
      if (!after) return std::unexpected(after.error());
      if (*before != *after)
        return std::unexpected(
            fmt::format("核对不一致：{} 的行数或金额、库存合计与原库不同，已全部撤销", table.name));
      return {};
    };
    for (const Table& table : *tables) {
      if (!present->contains(table.name)) continue;  // the SQLite side's own search index tables
      if (kept_by_target(table.name)) continue;
      auto copied = copy_table(source, tx, table, progress);
      if (!copied) return std::unexpected(copied.error());
      if (auto ok = check(table); !ok) return ok;
      progress(fmt::format("{}: {} 行，核对一致", table.name, *copied));
      ++report.tables;
      report.rows += *copied;
    }
    // What the target's own triggers filled while the rows went in must
    // agree with the source's too.
    for (const Table& table : *tables)
      if (present->contains(table.name) && kept_by_target(table.name))
        if (auto ok = check(table); !ok) return ok;
    return tx.execute_script(std::string(kSyncIdentities));
  });
  if (!moved) return std::unexpected(moved.error());
  return report;
}

int run_move_command(int argc, char** argv) {
  std::string from, to;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view arg = argv[i];
    if (arg == "--from")
      from = argv[i + 1];
    else if (arg == "--to")
      to = argv[i + 1];
  }
  if (from.empty() || !is_postgresql_url(to) || is_postgresql_url(from) || argc % 2 == 0) {
    std::fputs("usage: tolvane-server move --from STORE.db --to postgresql://user@host:port/dbname\n",
               stderr);
    return 2;
  }
  auto source = open_database(from, 1);
  if (!source) {
    fmt::print(stderr, "无法打开原数据库：{}\n", source.error());
    return 1;
  }
  auto target = open_database(to, 1);
  if (!target) {
    fmt::print(stderr, "无法连接目标数据库：{}\n", target.error());
    return 1;
  }
  auto report =
      move_data(**source, **target, [](const std::string& line) { fmt::print(stderr, "{}\n", line); });
  if (!report) {
    fmt::print(stderr, "迁移失败：{}\n", report.error());
    return 1;
  }
  fmt::print("迁移完成：{} 张表，{} 行，行数与金额、库存合计核对一致\n", report->tables, report->rows);
  return 0;
}

}  // namespace tolvane::db
