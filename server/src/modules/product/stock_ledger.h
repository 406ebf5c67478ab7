#pragma once
// The product module owns a product's stock (goods only; service items keep
// none) and its sales count. Every stock change leaves an append-only
// movement row on a stock voucher; server/LEDGERS.md has the kinds and
// server/STOCK.md the vouchers.
#include <cstdint>

#include "core/movement.h"
#include "core/refusal.h"
#include "db/database.h"

namespace tolvane::product {

// Moves the stock by `m.amount` (no row for 0) and the sales count by
// `sold`, never below 0. A take the stock does not cover is refused with
// "「name」库存不足". The movement is valued at the product's cost price and
// belongs to `from.voucher_id`, or to the voucher of its booking.
core::Result<void> move_stock(db::Database& tx, std::int64_t product_id, const core::Movement& m,
                              std::int64_t sold, const core::MovementSource& from);

// The same for a voucher line valued at its own unit `price` (fen).
core::Result<void> move_stock_at(db::Database& tx, std::int64_t product_id, const core::Movement& m,
                                 std::int64_t price, const core::MovementSource& from);

// Sets the stock to `stock` as a movement of `kind` by the difference
// ('initial' for a new product, 'edit' from the product form).
core::Result<void> set_stock(db::Database& tx, std::int64_t product_id, const std::string& kind,
                             std::int64_t stock, const core::MovementSource& from);

}  // namespace tolvane::product
