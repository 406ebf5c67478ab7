#pragma once
// The service's own daily copy of its database, in "backups" beside it:
// taken at start when today's is missing and checked again every hour; the
// newest seven are kept.
#include <filesystem>

#include "app/periodic_task.h"

namespace tolvane::app {

class BackupSchedule {
 public:
  explicit BackupSchedule(std::filesystem::path db);

 private:
  static void check(const std::filesystem::path& db);

  PeriodicTask task_;
};

}  // namespace tolvane::app
