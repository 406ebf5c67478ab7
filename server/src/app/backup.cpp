/*
 * Copies a SQLite database through the online backup API into a sibling ".partial" file, then
 * renames it over the target; backups and restores both use this path. open_db wraps each handle
 * so every return closes it. copy_pages moves all pages in one step, retrying while locked, and
 * copy_into cleans up a partial copy that failed. A restore first requires the source to have
 * migration rows and pass quick_check, and removes the target's -wal and -shm files. daily_backup
 * names copies by day and prunes older ones.
 */
#include "app/backup.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace tolvane::app {

namespace {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, CloseDb>;

std::expected<DbHandle, std::string> open_db(const std::filesystem::path& path, int flags) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // The handle is wrapped before rc is checked because SQLite can return a handle even when
  // opening fails, and that handle still has to be closed.
  DbHandle handle(raw);
  if (rc != SQLITE_OK)
    return std::unexpected(
        fmt::format("cannot open {}: {}", path.string(), raw ? sqlite3_errmsg(raw) : "no memory"));
  // A locked database is waited on for up to 10 seconds before a call reports busy.
  sqlite3_busy_timeout(raw, 10000);
  return handle;
}

std::expected<void, std::string> copy_pages(sqlite3* source, sqlite3* target) {
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
  if (backup == nullptr) return std::unexpected(std::string(sqlite3_errmsg(target)));
  // All pages in one step: one read transaction on the source, hence one
  // consistent moment, while the service's writers go on in the WAL.
  int rc = SQLITE_OK;
  // BUSY and LOCKED are retried every 50 ms. Any code other than OK, BUSY or LOCKED ends the loop,
  // and only DONE counts as success.
  do {
    rc = sqlite3_backup_step(backup, -1);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
  } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
  // finish runs before rc is judged, so the source's read transaction is released on failure too.
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) return std::unexpected(fmt::format("backup failed: {}", sqlite3_errstr(rc)));
  return {};
}

std::expected<void, std::string> copy_into(const std::filesystem::path& from,
                                           const std::filesystem::path& to) {
  auto source = open_db(from, SQLITE_OPEN_READONLY);
  if (!source) return std::unexpected(source.error());
  std::filesystem::path partial = to;
  partial += ".partial";
  std::error_code ec;
  // A partial file left by an earlier failed run is removed so the copy starts from an empty file.
  // A missing file is not an error.
  std::filesystem::remove(partial, ec);
  {
    auto target = open_db(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!target) return std::unexpected(target.error());
    if (auto copied = copy_pages(source->get(), target->get()); !copied) {
      // The target connection is closed before the partial file is deleted, so no open handle
      // holds the file being removed.
      target->reset();
      std::filesystem::remove(partial, ec);
      return copied;
    }
    // The copy is one plain file, whatever the source's journal mode.
    sqlite3_exec(target->get(), "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
  }
  // The target closed at the end of the block, so a finished file is renamed, replacing any
  // existing `to`.
  std::filesystem::rename(partial, to, ec);
  if (ec) return std::unexpected(fmt::format("cannot rename into {}: {}", to.string(), ec.message()));
  return {};
}

std::expected<void, std::string> check_is_store_db(const std::filesystem::path& path) {
  auto db = open_db(path, SQLITE_OPEN_READONLY);
  if (!db) return std::unexpected(db.error());
  sqlite3_stmt* statement = nullptr;
  // A file without a schema_migrations table fails to prepare, and one whose table is empty counts
  // 0. Both are refused.
  int rc = sqlite3_prepare_v2(db->get(), "SELECT COUNT(*) FROM schema_migrations", -1, &statement, nullptr);
  bool ok =
      rc == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int64(statement, 0) > 0;
  sqlite3_finalize(statement);
  if (!ok) return std::unexpected(fmt::format("{} is not a store database", path.string()));
  char* message = nullptr;
  std::string verdict;
  // The callback overwrites the verdict for each row, so it keeps the last line reported. A sound
  // file reports just "ok", and no rows at all leaves the verdict empty and refused.
  sqlite3_exec(
      db->get(), "PRAGMA quick_check;",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0] ? values[0] : "";
        return 0;
      },
      &verdict, &message);
  sqlite3_free(message);
  if (verdict != "ok") return std::unexpected(fmt::format("{} is damaged: {}", path.string(), verdict));
  return {};
}

}  // namespace

std::expected<void, std::string> backup_database(const std::filesystem::path& db,
                                                 const std::filesystem::path& to) {
  if (!std::filesystem::exists(db)) return std::unexpected(fmt::format("{} does not exist", db.string()));
  return copy_into(db, to);
}

std::expected<void, std::string> restore_database(const std::filesystem::path& from,
                                                  const std::filesystem::path& db) {
  if (auto checked = check_is_store_db(from); !checked) return checked;
  // The running database's journal files belong to the copy being replaced.
  std::error_code ec;
  // Removal errors, including a file that is not there, are ignored.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path side = db;
    side += suffix;
    std::filesystem::remove(side, ec);
  }
  return copy_into(from, db);
}

std::expected<bool, std::string> daily_backup(const std::filesystem::path& db,
                                              const std::filesystem::path& folder, const std::string& day,
                                              std::size_t keep) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("cannot create {}: {}", folder.string(), ec.message()));
  std::filesystem::path today = folder / fmt::format("store-{}.db", day);
  bool made = false;
  // An existing copy for the day is not taken again, so later hourly checks on the same day only
  // prune and return false.
  if (!std::filesystem::exists(today)) {
    if (auto copied = backup_database(db, today); !copied) return std::unexpected(copied.error());
    made = true;
  }
  std::vector<std::filesystem::path> copies;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("store-") && name.ends_with(".db")) copies.push_back(entry.path());
  }
  // Names sort by day.
  std::ranges::sort(copies, std::greater<>());
  for (std::size_t i = keep; i < copies.size(); ++i) std::filesystem::remove(copies[i], ec);
  return made;
}

int run_backup_command(int argc, char** argv) {
  std::string_view command = argv[1];
  std::filesystem::path db;
  std::filesystem::path other;
  // argv[1] selects the operation: "backup" reads --to, and any other command takes the restore
  // path and reads --from.
  const std::string other_flag = command == "backup" ? "--to" : "--from";
  // Flags are read in pairs from argv[2]. Unknown flags are skipped, and a repeated flag keeps its
  // last value.
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string_view flag = argv[i];
    if (flag == "--db")
      db = argv[i + 1];
    else if (flag == other_flag)
      other = argv[i + 1];
  }
  // The program name, the command and flag/value pairs make an even argc. An odd count means a
  // flag was left without its value.
  if (db.empty() || other.empty() || argc % 2 != 0) {
    fmt::print(stderr,
               "usage: tolvane-server backup --db PATH --to FILE\n"
               "       tolvane-server restore --from FILE --db PATH   (with the service stopped)\n");
    return 2;
  }
  auto done = command == "backup" ? backup_database(db, other) : restore_database(other, db);
  if (!done) {
    fmt::print(stderr, "{}\n", done.error());
    return 1;
  }
  fmt::print("{} {} -> {}\n", command == "backup" ? "backed up" : "restored",
             (command == "backup" ? db : other).string(), (command == "backup" ? other : db).string());
  return 0;
}

}  // namespace tolvane::app
