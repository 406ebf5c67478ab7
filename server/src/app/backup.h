#pragma once
// Copies of the store's database. A copy is taken with SQLite's online
// backup while the service keeps running: one read transaction, so the copy
// is one consistent moment and writers are never stopped (WAL). A copy is
// written beside its target and renamed into place, so a half copy never
// carries the target's name.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace tolvane::app {

std::expected<void, std::string> backup_database(const std::filesystem::path& db,
                                                 const std::filesystem::path& to);

// Puts a copy back in place of `db` (the service must be stopped); refuses
// a file that is not one of our databases.
std::expected<void, std::string> restore_database(const std::filesystem::path& from,
                                                  const std::filesystem::path& db);

// The daily copy in `folder`: makes today's when missing and keeps the
// newest `keep`. `day` is "YYYY-MM-DD".
std::expected<bool, std::string> daily_backup(const std::filesystem::path& db,
                                              const std::filesystem::path& folder, const std::string& day,
                                              std::size_t keep = 7);

// `tolvane-server backup|restore ...`; answers the exit status.
int run_backup_command(int argc, char** argv);

}  // namespace tolvane::app
