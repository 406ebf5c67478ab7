#pragma once
// The member record as the page reads it: one SELECT for list and detail, and
// the row turned into JSON with money in yuan and times as local texts.
#include <nlohmann/json.hpp>

#include "db/database.h"

namespace tolvane::member {

// Columns of members m joined with its grade g; the caller adds FROM/WHERE.
extern const char* const kMemberSelect;

// `show_mobile` false answers a stored mobile as "****" (an empty one stays
// empty, so the page can still say the member has none).
nlohmann::json member_json(const db::Row& row, bool show_mobile);

}  // namespace tolvane::member
