/*
 * Writes one held_card_logs row from a CardLog: absent item, operator and order become SQL null,
 * and the store and time come from the movement source. A query error becomes
 * core::storage_failure.
 */
#include "modules/card_ledger/card_log.h"

namespace tolvane::card_ledger {

core::Result<void> write_log(db::Database& tx, const CardLog& log) {
  auto nullable = [](const std::optional<std::int64_t>& v) { return v ? db::Value{*v} : db::Value{}; };
  auto r = tx.query(
      "INSERT INTO held_card_logs (held_card_id, item_id, store_id, user_id, order_id, kind, amount, "
      "number_after, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {log.held_card_id, nullable(log.item_id), log.from.store_id, nullable(log.from.operator_id),
       nullable(log.from.order_id), log.kind, log.amount, log.number_after, log.from.at_ms});
  if (!r) return core::storage_failure(r.error());
  return {};
}

}  // namespace tolvane::card_ledger
