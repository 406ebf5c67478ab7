#pragma once
// The demo brand for trying the program out: a head store with the owner and
// a cashier, and one branch store. Seeded only into an empty database, so a
// real store's data is never touched.
#include <expected>
#include <string>

#include "core/settings.h"
#include "db/database.h"

namespace tolvane::demo {

// Answers true when the demo data was written, false when the database
// already held accounts.
std::expected<bool, std::string> seed_demo(db::Database& db, const core::Settings& settings);

}  // namespace tolvane::demo
