#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "core/movement.h"
#include "core/refusal.h"
#include "db/database.h"
#include "modules/product/product_record.h"

namespace tolvane::product {

// Inserts (no id) or updates the store's product inside the caller's
// transaction, its stock as a movement; answers its id.
core::Result<std::int64_t> save_product(db::Database& tx, const core::MovementSource& from,
                                        std::optional<std::int64_t> id, const ProductRecord& r);
std::expected<std::int64_t, std::string> insert_category(db::Database& db, std::int64_t store_id,
                                                         const std::string& name, std::int64_t sort);
std::expected<std::int64_t, std::string> insert_unit(db::Database& db, std::int64_t store_id,
                                                     const std::string& name);

}  // namespace tolvane::product
