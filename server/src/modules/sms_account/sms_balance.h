#pragma once
// A store's SMS balance: messages left, moved only with a movement row. When
// a message sent takes the balance below the warning level, the store gets a
// notification once.
#include <cstdint>
#include <expected>
#include <string>

#include "db/database.h"

namespace tolvane::sms_account {

inline constexpr std::int64_t kLowBalance = 100;

std::expected<std::int64_t, std::string> balance_of(db::Database& db, std::int64_t store_id);

// Adds `amount` messages ('purchase', 'grant'); answers the new balance.
std::expected<std::int64_t, std::string> credit(db::Database& tx, std::int64_t store_id,
                                                const std::string& kind, std::int64_t amount,
                                                std::int64_t ref_id, std::int64_t now_ms);

// Takes one message for a message sent; false when none is left.
std::expected<bool, std::string> spend_one(db::Database& tx, std::int64_t store_id, std::int64_t now_ms);

}  // namespace tolvane::sms_account
