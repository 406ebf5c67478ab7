#pragma once
// Where a test's service keeps its data. Normally the SQLite file at the
// test's path; when the suite runs on PostgreSQL (TOLVANE_TEST_POSTGRESQL_FILE
// names the file holding the private cluster's address, e.g.
// postgresql://tolvane@127.0.0.1:PORT), a
// database of its own per path, created from the migrated template and
// dropped when the test process ends.
#include <filesystem>
#include <memory>
#include <string>

#include "db/database.h"

namespace tolvane::testing {

bool testing_on_postgresql();

// The --db value for a service whose data would live at `path`.
std::string test_database(const std::filesystem::path& path);

// A direct connection to that database, for peeking and seeding.
std::unique_ptr<db::Database> open_test_database(const std::filesystem::path& path);

// A fresh, empty PostgreSQL database (not from the template) named after
// `path`, for tests of moving data in; empty when not on PostgreSQL.
std::string empty_postgresql_database(const std::filesystem::path& path);

}  // namespace tolvane::testing
