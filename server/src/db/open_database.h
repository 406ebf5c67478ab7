#pragma once
// Opens the database `--db` names: a postgresql:// (or postgres://) address
// is a PostgreSQL database, anything else the path of a SQLite file.
#include <expected>
#include <memory>
#include <string>

#include "db/database.h"

namespace tolvane::db {

bool is_postgresql_url(std::string_view target);

std::expected<std::unique_ptr<Database>, std::string> open_database(const std::string& target,
                                                                    std::size_t pool_size = 8);

// The address with any password replaced, fit for a log line.
std::string describe_target(const std::string& target);

}  // namespace tolvane::db
