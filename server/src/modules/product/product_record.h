#pragma once
// The product as stored and as the page reads it. Editing starts from the
// stored record and overrides only the fields the request carries, so a save
// that leaves `stock` out never undoes the counter's sales.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "http/api_result.h"

namespace tolvane::product {

struct ProductRecord {
  std::int64_t type = 1;
  std::string name;
  std::string bar_code;
  std::optional<std::int64_t> category_id;
  nlohmann::json images = nlohmann::json::array();
  std::optional<std::int64_t> price;
  std::optional<std::int64_t> member_price;
  std::optional<std::int64_t> cost_price;
  std::optional<std::int64_t> original_price;
  std::int64_t stock = 0;
  std::int64_t stock_warn = 0;
  std::int64_t online = 0;
  std::int64_t integral_switch = 0;
  std::int64_t integral = 0;
  std::string cover, description, subtitle, unit, remark, content;
};

ProductRecord record_from_row(const db::Row& row);
// Applies the fields present in `body` and checks the result; the category is
// checked by the caller against the store.
std::expected<void, http::ApiError> apply_request(ProductRecord& record, const nlohmann::json& body);

// Product columns p with the category name c; the caller adds WHERE.
extern const char* const kProductSelect;
nlohmann::json product_json(const db::Row& row);

}  // namespace tolvane::product
