/*
 * Runs daily_backup once an hour on a PeriodicTask, starting at once. The day is taken from the
 * first ten characters of core::format_time.
 */
#include "app/backup_schedule.h"

#include <fmt/format.h>

#include "app/backup.h"
#include "core/clock.h"
#include "core/log.h"

namespace tolvane::app {

BackupSchedule::BackupSchedule(std::filesystem::path db)
    : task_(std::chrono::hours(1), [db = std::move(db)] { check(db); }) {}

// Logs only failures and newly made copies; a check that finds the day's copy already there logs
// nothing.
void BackupSchedule::check(const std::filesystem::path& db) {
  std::filesystem::path folder = std::filesystem::absolute(db).parent_path() / "backups";
  std::string day = core::format_time(core::now_ms()).substr(0, 10);
  auto made = daily_backup(db, folder, day);
  if (!made)
    core::log_line("backup", fmt::format("daily copy failed: {}", made.error()));
  else if (*made)
    core::log_line("backup", fmt::format("daily copy {}/store-{}.db", folder.string(), day));
}

}  // namespace tolvane::app
