/*
 * Keeps each store's SMS balance in its sms_settings row and logs every change as an
 * sms_balance_movements row that holds the amount and the balance after it. credit and spend_one
 * take a transaction handle, so a balance update and its movement row commit together. credit
 * first makes sure the settings row exists, while spend_one treats a store without a row as having
 * nothing to spend. spend_one also posts the low-balance notice inside the same transaction.
 */
#include "modules/sms_account/sms_balance.h"

#include <fmt/format.h>

#include "modules/notice/notices.h"

namespace tolvane::sms_account {

namespace {

// Inserts a bare settings row only if none exists; an existing row keeps its balance and switch.
std::expected<void, std::string> ensure_row(db::Database& tx, std::int64_t store_id) {
  auto made = tx.query("INSERT INTO sms_settings (store_id) VALUES (?) ON CONFLICT (store_id) DO NOTHING",
                       {store_id});
  if (!made) return std::unexpected(made.error());
  return {};
}

// ref is a db::Value so sends can pass null while credits pass the order id.
std::expected<void, std::string> record(db::Database& tx, std::int64_t store_id, const std::string& kind,
                                        std::int64_t amount, std::int64_t after, db::Value ref,
                                        std::int64_t now_ms) {
  auto logged = tx.query(
      "INSERT INTO sms_balance_movements (store_id, kind, amount, balance_after, ref_id, created_at) VALUES "
      "(?, ?, ?, ?, ?, ?)",
      {store_id, kind, amount, after, ref, now_ms});
  if (!logged) return std::unexpected(logged.error());
  return {};
}

}  // namespace

// A store without a settings row has a balance of 0.
std::expected<std::int64_t, std::string> balance_of(db::Database& db, std::int64_t store_id) {
  auto row = db.query_one("SELECT balance FROM sms_settings WHERE store_id = ?", {store_id});
  if (!row) return std::unexpected(row.error());
  return *row ? (*row)->integer("balance") : 0;
}

std::expected<std::int64_t, std::string> credit(db::Database& tx, std::int64_t store_id,
                                                const std::string& kind, std::int64_t amount,
                                                std::int64_t ref_id, std::int64_t now_ms) {
  if (auto made = ensure_row(tx, store_id); !made) return std::unexpected(made.error());
  // The increment runs in SQL on the stored value, so concurrent credits add up instead of
  // overwriting each other; RETURNING gives the balance after this change for the movement row.
  auto after =
      tx.query_one("UPDATE sms_settings SET balance = balance + ? WHERE store_id = ? RETURNING balance",
                   {amount, store_id});
  if (!after) return std::unexpected(after.error());
  std::int64_t balance = (*after)->integer("balance");
  if (auto logged = record(tx, store_id, kind, amount, balance, ref_id, now_ms); !logged)
    return std::unexpected(logged.error());
  return balance;
}

std::expected<bool, std::string> spend_one(db::Database& tx, std::int64_t store_id, std::int64_t now_ms) {
  // The balance > 0 guard makes the update match no row when nothing is left, so the balance never
  // drops below zero and the caller gets false; a store with no row gets false the same way.
  auto after = tx.query_one(
      "UPDATE sms_settings SET balance = balance - 1 WHERE store_id = ? AND balance > 0 RETURNING balance",
      {store_id});
  if (!after) return std::unexpected(after.error());
  if (!*after) return false;
  std::int64_t balance = (*after)->integer("balance");
  if (auto logged = record(tx, store_id, "send", -1, balance, db::Value(), now_ms); !logged)
    return std::unexpected(logged.error());
  // Only the message that crosses the line warns, not every one below it.
  if (balance == kLowBalance - 1) {
    // With kLowBalance at 100, the notice fires when a send takes the balance from 100 to 99;
    // sends from 99 downward do not match. If a later credit lifts the balance back above 99, the
    // next crossing warns again.
    notice::NewNotice n{.title = "短信余额不足",
                        .content = fmt::format("短信余额仅剩 {} 条，请及时购买短信套餐", balance),
                        .type_name = "短信",
                        .link = "/setting?tab=sms"};
    if (auto posted = notice::post_notice(tx, store_id, n, now_ms); !posted)
      return std::unexpected(posted.error());
  }
  return true;
}

}  // namespace tolvane::sms_account
