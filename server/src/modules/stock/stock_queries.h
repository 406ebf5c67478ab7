#pragma once
// What the stock screens read: vouchers of one direction, one voucher with
// its lines, and the change records (one product's, or all products'
// narrowed by name or barcode), newest first.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/refusal.h"
#include "db/database.h"
#include "http/paging.h"

namespace tolvane::stock {

core::Result<nlohmann::json> list_vouchers(db::Database& db, std::int64_t store_id,
                                           const std::string& direction, const std::string& keyword,
                                           const http::Paging& paging);

// The voucher with `products`, and its `direction` for the caller's rights.
core::Result<nlohmann::json> voucher_detail(db::Database& db, std::int64_t store_id, std::int64_t id);

struct HistoryFilter {
  std::string direction;  // empty for both
  std::optional<std::int64_t> product_id;
  std::string words;
  // Local day range [from, to) of the movements' business time.
  std::optional<std::int64_t> from_ms;
  std::optional<std::int64_t> to_ms;
};

core::Result<nlohmann::json> change_records(db::Database& db, std::int64_t store_id,
                                            const HistoryFilter& filter, const http::Paging& paging);

}  // namespace tolvane::stock
