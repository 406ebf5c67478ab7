/*
 * Keeps a product's stock and sales count in step with the stock_movements ledger. move changes
 * stock by a signed amount only when the result stays at or above zero. set_stock jumps straight
 * to a target value. Both record the change through log_stock with the stock after it and a unit
 * value. Each movement is attached to from.voucher_id, or to the voucher that booking_voucher
 * finds or makes for it.
 */
#include "modules/product/stock_ledger.h"

#include <fmt/format.h>

#include "modules/product/stock_vouchers.h"

namespace tolvane::product {

namespace {

// When the source carries no voucher, one is found or created per movement from its kind and
// signed amount. For example, a sale takes out the order's existing outbound voucher.
core::Result<void> log_stock(db::Database& tx, std::int64_t product_id, const core::Movement& m,
                             std::int64_t after, std::int64_t price, const core::MovementSource& from) {
  std::optional<std::int64_t> voucher = from.voucher_id;
  if (!voucher) {
    auto made = booking_voucher(tx, m.kind, m.amount, from);
    if (!made) return std::unexpected(made.error());
    voucher = *made;
  }
  // Operator and order are stored as NULL when the source has none, while the voucher id is always
  // set by this point.
  auto logged = tx.query(
      "INSERT INTO stock_movements (product_id, store_id, user_id, order_id, voucher_id, kind, amount, "
      "price, "
      "stock_after, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {product_id, from.store_id, db::nullable(from.operator_id), db::nullable(from.order_id), *voucher,
       m.kind, m.amount, price, after, from.at_ms});
  if (!logged) return core::storage_failure(logged.error());
  return {};
}

// `price` unset: the movement is valued at the product's cost price.
core::Result<void> move(db::Database& tx, std::int64_t product_id, const core::Movement& m, std::int64_t sold,
                        std::optional<std::int64_t> price, const core::MovementSource& from) {
  // The condition makes a second cashier selling the last piece find none.
  auto rows = tx.query(
      "UPDATE products SET stock = stock + ?, sales_count = CASE WHEN sales_count + ? < 0 THEN 0 ELSE "
      "sales_count + ? END WHERE id = ? AND store_id = ? AND stock + ? >= 0 RETURNING stock, cost_price",
      {m.amount, sold, sold, product_id, from.store_id, m.amount});
  if (!rows) return core::storage_failure(rows.error());
  // No row comes back either when the product is not the store's or when `stock + amount` would
  // drop below zero. The name lookup tells these two cases apart. The sales count cannot go
  // negative: with sales_count 2 and sold -3, it becomes 0.
  if (rows->empty()) {
    auto named =
        tx.query_one("SELECT name FROM products WHERE id = ? AND store_id = ?", {product_id, from.store_id});
    if (!named) return core::storage_failure(named.error());
    if (!*named) return core::missing("产品不存在");
    return core::refuse(fmt::format("「{}」库存不足", (*named)->text("name")));
  }
  // With amount 0, the UPDATE still changes the sales count but no movement row or voucher is
  // made.
  if (m.amount == 0) return {};
  const db::Row& now = rows->front();
  // An explicit price wins; otherwise the cost price is used, and a NULL cost price values the
  // movement at 0.
  std::int64_t valued = price ? *price : (now.is_null("cost_price") ? 0 : now.integer("cost_price"));
  return log_stock(tx, product_id, m, now.integer("stock"), valued, from);
}

}  // namespace

// Valued at the product's cost price, with `sold` passed through to the sales count.
core::Result<void> move_stock(db::Database& tx, std::int64_t product_id, const core::Movement& m,
                              std::int64_t sold, const core::MovementSource& from) {
  return move(tx, product_id, m, sold, std::nullopt, from);
}

// Passes `sold` as 0, so voucher lines never change the sales count.
core::Result<void> move_stock_at(db::Database& tx, std::int64_t product_id, const core::Movement& m,
                                 std::int64_t price, const core::MovementSource& from) {
  return move(tx, product_id, m, 0, price, from);
}

// Unlike move, this step neither checks for a negative result nor excludes soft-deleted products.
// For example, stock 10 and a form value of 7 give change -3, logged under `kind`.
core::Result<void> set_stock(db::Database& tx, std::int64_t product_id, const std::string& kind,
                             std::int64_t stock, const core::MovementSource& from) {
  auto now = tx.query_one("SELECT stock, cost_price FROM products WHERE id = ? AND store_id = ?",
                          {product_id, from.store_id});
  if (!now) return core::storage_failure(now.error());
  if (!*now) return core::missing("产品不存在");
  std::int64_t change = stock - (*now)->integer("stock");
  // An unchanged stock creates no movement and so no voucher.
  if (change == 0) return {};
  // This UPDATE filters on id only; the SELECT above has already confirmed that the product
  // belongs to the store.
  auto moved = tx.query("UPDATE products SET stock = ? WHERE id = ?", {stock, product_id});
  if (!moved) return core::storage_failure(moved.error());
  std::int64_t cost = (*now)->is_null("cost_price") ? 0 : (*now)->integer("cost_price");
  return log_stock(tx, product_id, {kind, change, ""}, stock, cost, from);
}

}  // namespace tolvane::product
