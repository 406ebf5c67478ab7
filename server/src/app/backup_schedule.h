#pragma once
// The service's own daily copy of its database, in "backups" beside it:
// taken at start when today's is missing and checked again every hour; the
// newest seven are kept.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace tolvane::app {

class BackupSchedule {
 public:
  explicit BackupSchedule(std::filesystem::path db);
  ~BackupSchedule();
  BackupSchedule(const BackupSchedule&) = delete;
  BackupSchedule& operator=(const BackupSchedule&) = delete;

 private:
  void loop();

  std::filesystem::path db_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tolvane::app
