#pragma once
// Commission rules as stored and as the rules screen sends and reads them.
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "http/api_result.h"
#include "modules/commission/commission_math.h"

namespace tolvane::commission {

struct StoredRule {
  std::int64_t id = 0;  // 0 until saved
  std::int64_t job_id = 0;
  Rule rule;
  nlohmann::json share_out;
};

// The rules of one item of the store, by position.
std::expected<std::map<std::int64_t, StoredRule>, std::string> rules_of_item(db::Database& db,
                                                                             std::int64_t store_id,
                                                                             std::int64_t kind,
                                                                             std::int64_t item_id);
// The rules screen's form: one rule per position, checked against the store.
std::expected<std::vector<StoredRule>, http::ApiError> read_rules(db::Database& db, std::int64_t store_id,
                                                                  std::int64_t kind,
                                                                  const nlohmann::json& configs);
// Replaces the item's rules as a whole.
std::expected<void, std::string> replace_rules(db::Database& tx, std::int64_t store_id, std::int64_t kind,
                                               std::int64_t item_id, const std::vector<StoredRule>& rules);

// A money field in yuan (missing: 0), at most what one order may hold.
std::expected<std::int64_t, http::ApiError> read_amount(const nlohmann::json& body, std::string_view field,
                                                        std::string_view label);

std::expected<bool, std::string> reward_enabled(db::Database& db, std::int64_t store_id);

// The rule of one position as the rules screen reads it.
nlohmann::json rule_json(const StoredRule& stored, std::int64_t kind, std::int64_t item_id,
                         const std::string& job_name);

}  // namespace tolvane::commission
