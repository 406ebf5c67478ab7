#pragma once
// The payment type a booking names, as the order keeps it.
#include <cstdint>
#include <string>

#include "core/refusal.h"
#include "db/database.h"

namespace tolvane::deal {

// The type's name; refuses an id no payment type has.
core::Result<std::string> payment_type_name(db::Database& db, std::int64_t payment_id);

}  // namespace tolvane::deal
