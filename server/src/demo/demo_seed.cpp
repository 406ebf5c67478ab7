/*
 * Creates the demo brand in one transaction, and only when the brands and users tables are both
 * empty. It then fills the brand through the catalog and counter seeders and adds a cashier
 * account. Both password hashes are computed before the transaction opens, so hashing does not run
 * while the writer is held. seeded is set only after the last step succeeds, which lets the caller
 * tell an untouched database apart from a new demo.
 */
#include "demo/demo_seed.h"

#include "auth/password.h"
#include "demo/demo_catalog.h"
#include "demo/demo_counter.h"
#include "modules/account/brands.h"

namespace tolvane::demo {

std::expected<bool, std::string> seed_demo(db::Database& db, const core::Settings& settings) {
  auto owner_hash = auth::hash_password(settings.demo_password);
  auto cashier_hash = auth::hash_password(settings.demo_cashier_password);
  if (!owner_hash) return std::unexpected(owner_hash.error());
  if (!cashier_hash) return std::unexpected(cashier_hash.error());
  bool seeded = false;
  auto done = db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    // Checked inside the write transaction so a concurrent registration
    // cannot slip in between the check and the seed.
    auto existing = tx.query_one("SELECT (SELECT COUNT(*) FROM brands) + (SELECT COUNT(*) FROM users) AS n");
    if (!existing) return std::unexpected(existing.error());
    // Returning success here commits a transaction that wrote nothing and leaves seeded false, so
    // the call answers false.
    if ((*existing)->integer("n") > 0) return {};
    auto tenant =
        account::create_tenant(tx, "Tolvane 旗舰店", 101, settings.demo_mobile, *owner_hash, "演示店长");
    if (!tenant) return std::unexpected(tenant.error());
    // create_tenant receives a single name; the brand gets its own name and a branch quota of 3
    // afterwards, inside the same transaction.
    auto renamed = tx.query("UPDATE brands SET name = ?, branch_quota = 3 WHERE id = ?",
                            {std::string("Tolvane 演示品牌"), tenant->brand_id});
    if (!renamed) return std::unexpected(renamed.error());
    auto branch = account::insert_store(tx, tenant->brand_id, "Tolvane 分店", 101, false);
    if (!branch) return std::unexpected(branch.error());
    // The catalog and counter seeders take the head store's ids, so all demo data sits in that
    // store and the branch stays empty.
    if (auto catalog = seed_demo_catalog(tx, tenant->brand_id, tenant->store_id, settings); !catalog)
      return catalog;
    if (auto counter = seed_demo_counter(tx, tenant->brand_id, tenant->store_id); !counter) return counter;
    auto cashier = account::insert_user(
        tx, {.store_id = tenant->store_id,
             .mobile = settings.demo_cashier_mobile,
             .password_hash = *cashier_hash,
             .name = "演示收银员",
             .job = "收银员",
             .role = "cashier",
             .permissions = {"trade:quick", "trade:order", "member:list", "order:detail"}});
    if (!cashier) return std::unexpected(cashier.error());
    // Any earlier error return makes transaction roll back every insert, and done carries that
    // error.
    seeded = true;
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return seeded;
}

}  // namespace tolvane::demo
