/*
 * Builds a store's StoreClock from its offset in minutes. A store with no row gets a default
 * clock, and a query failure answers its error text.
 */
#include "modules/common/store_clock_of.h"

namespace tolvane::common {

std::expected<core::StoreClock, std::string> store_clock_of(db::Database& db, std::int64_t store_id) {
  auto row = db.query_one("SELECT utc_offset_minutes FROM stores WHERE id = ?", {store_id});
  if (!row) return std::unexpected(row.error());
  if (!*row) return core::StoreClock();
  return core::StoreClock(static_cast<int>((*row)->integer("utc_offset_minutes")));
}

}  // namespace tolvane::common
