#include "modules/coupon/coupon_switch.h"

namespace tolvane::coupon {

std::expected<bool, std::string> coupons_enabled(db::Database& db, std::int64_t store_id) {
  auto row = db.query_one("SELECT enabled FROM coupon_settings WHERE store_id = ?", {store_id});
  if (!row) return std::unexpected(row.error());
  return !*row || (*row)->integer("enabled") != 0;
}

std::expected<void, std::string> set_coupons_enabled(db::Database& db, std::int64_t store_id, bool enabled) {
  // Delete and insert rather than an engine-specific upsert, in one
  // transaction so the store never reads a missing row as "on" by mistake.
  return db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    if (auto r = tx.query("DELETE FROM coupon_settings WHERE store_id = ?", {store_id}); !r)
      return std::unexpected(r.error());
    auto r = tx.query("INSERT INTO coupon_settings (store_id, enabled) VALUES (?, ?)",
                      {store_id, std::int64_t{enabled ? 1 : 0}});
    if (!r) return std::unexpected(r.error());
    return {};
  });
}

}  // namespace tolvane::coupon
