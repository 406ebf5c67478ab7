#pragma once
// Card templates: what a store offers for sale as a card. A template is
// fixed once created; held cards copy what they need from it at the sale.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "http/api_result.h"

namespace tolvane::card {

enum Kind : int { kCount = 1, kSharedCount = 2, kStoredValue = 3, kTime = 4 };

inline constexpr int kValidForever = 1;
inline constexpr int kValidDays = 2;
inline constexpr int kCounted = 1;
inline constexpr int kUnlimited = 2;

const char* kind_name(std::int64_t kind);

struct TemplateItem {
  std::int64_t product_id = 0;
  std::string name;
  std::int64_t number = 0;
  int number_type = kCounted;
};

struct CardTemplate {
  std::int64_t id = 0;
  int type = kCount;
  std::string name;
  std::vector<TemplateItem> items;
  std::int64_t products_count = 0;
  std::int64_t charge_money = 0, gift_money = 0;
  std::optional<std::int64_t> grade_id;
  std::int64_t price = 0;
  int valid_type = kValidForever;
  std::int64_t valid_days = 0;
  std::string remark;
  std::int64_t sort = 0;
};

// The form's template checked against the rules and the store's products
// and the brand's grades.
std::expected<CardTemplate, http::ApiError> read_card_template(db::Database& db, const nlohmann::json& body,
                                                               std::int64_t store_id, std::int64_t brand_id);

std::expected<std::int64_t, std::string> insert_card_template(db::Database& db, std::int64_t store_id,
                                                              const CardTemplate& card);

// A live template of the store with its items (names as the products now
// read), or nullopt.
std::expected<std::optional<CardTemplate>, std::string> load_card_template(db::Database& db,
                                                                           std::int64_t store_id,
                                                                           std::int64_t id);

}  // namespace tolvane::card
