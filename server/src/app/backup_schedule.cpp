#include "app/backup_schedule.h"

#include <chrono>

#include <fmt/format.h>

#include "app/backup.h"
#include "core/clock.h"
#include "core/log.h"

namespace tolvane::app {

BackupSchedule::BackupSchedule(std::filesystem::path db) : db_(std::move(db)), thread_([this] { loop(); }) {}

BackupSchedule::~BackupSchedule() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void BackupSchedule::loop() {
  std::filesystem::path folder = std::filesystem::absolute(db_).parent_path() / "backups";
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    std::string day = core::format_time(core::now_ms()).substr(0, 10);
    auto made = daily_backup(db_, folder, day);
    if (!made)
      core::log_line("backup", fmt::format("daily copy failed: {}", made.error()));
    else if (*made)
      core::log_line("backup", fmt::format("daily copy {}/store-{}.db", folder.string(), day));
    lock.lock();
    wake_.wait_for(lock, std::chrono::hours(1), [this] { return stopping_; });
  }
}

}  // namespace tolvane::app
