/*
 * Looks up a payment type's name by id, keeping a storage failure apart from an id no row has.
 */
#include "modules/deal/payment_type.h"

namespace tolvane::deal {

core::Result<std::string> payment_type_name(db::Database& db, std::int64_t payment_id) {
  auto type = db.query_one("SELECT name FROM payment_types WHERE id = ?", {payment_id});
  if (!type) return core::storage_failure(type.error());
  if (!*type) return core::refuse("收款方式不存在");
  return (*type)->text("name");
}

}  // namespace tolvane::deal
