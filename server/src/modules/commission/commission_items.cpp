/*
 * Answers three questions about items for the commission code: whether a kind number is one of the
 * four known kinds, whether an item of that kind is live in a store, and what one unit of it
 * costs. Quick amounts have no table row, so both lookups handle that kind before any query. Card
 * templates are looked up in their own table, while goods and services are looked up in products
 * filtered by type.
 */
#include "modules/commission/commission_items.h"

#include "modules/commission/commission_math.h"

namespace tolvane::commission {

std::expected<void, http::ApiError> check_kind(std::int64_t kind) {
  if (kind < kGoods || kind > kCardTemplate) return http::bad_request("参数 type 格式错误，应为 1 到 4");
  return {};
}

std::expected<bool, std::string> item_exists(db::Database& db, std::int64_t store_id, std::int64_t kind,
                                             std::int64_t item_id) {
  // The quick-amount kind has a single pseudo-item, so no query runs and only id kQuickAmountItem
  // exists.
  if (kind == kQuickAmount) return item_id == kQuickAmountItem;
  auto row =
      kind == kCardTemplate
          ? db.query_one("SELECT id FROM card_templates WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                         {item_id, store_id})
          : db.query_one(
                "SELECT id FROM products WHERE id = ? AND store_id = ? AND type = ? AND deleted_at IS NULL",
                {item_id, store_id, kind});
  if (!row) return std::unexpected(row.error());
  return row->has_value();
}

std::expected<std::int64_t, std::string> unit_cost(db::Database& db, std::int64_t store_id, std::int64_t kind,
                                                   std::int64_t item_id) {
  // Only goods and services carry a cost price; quick amounts and card templates count as
  // costless.
  if (kind != kGoods && kind != kService) return 0;
  auto row =
      db.query_one("SELECT cost_price FROM products WHERE id = ? AND store_id = ?", {item_id, store_id});
  if (!row) return std::unexpected(row.error());
  // A missing product and a null cost price both yield 0 rather than an error.
  if (!*row || (*row)->is_null("cost_price")) return 0;
  return (*row)->integer("cost_price");
}

}  // namespace tolvane::commission
