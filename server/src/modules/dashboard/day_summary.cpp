#include "modules/dashboard/day_summary.h"

#include <array>

#include "core/money.h"
#include "modules/common/store_clock_of.h"

namespace tolvane::dashboard {

namespace {

constexpr int kDays = 7;

struct Day {
  std::int64_t money = 0;       // fen received, card sales included
  std::int64_t card = 0;        // fen taken from stored value and cards
  std::int64_t card_sales = 0;  // fen received for cards, top-ups and extra uses
  std::int64_t orders = 0;
  std::int64_t card_times = 0;  // sales that redeemed a card
  std::int64_t refunded = 0;    // fen given back that day
  std::int64_t new_members = 0;
};

// Order types of a card sale: a card, a top-up, extra uses.
bool is_card_sale(std::int64_t type) {
  return type == 2 || type == 3 || type == 4;
}

}  // namespace

std::expected<nlohmann::json, std::string> seven_days(db::Database& db, std::int64_t store_id,
                                                      std::int64_t now_ms) {
  auto clock = common::store_clock_of(db, store_id);
  if (!clock) return std::unexpected(clock.error());
  const std::int64_t today = clock->day_number(now_ms);
  const std::int64_t first = today - (kDays - 1);
  const std::int64_t from = clock->day_start_ms(first);
  const std::int64_t to = clock->day_start_ms(today + 1);
  std::array<Day, kDays> days{};
  auto slot = [&](std::int64_t at) -> Day* {
    std::int64_t index = clock->day_number(at) - first;
    return index >= 0 && index < kDays ? &days[static_cast<std::size_t>(index)] : nullptr;
  };

  // Money received counts every paid order of its day, refunded or not: a
  // refund is its own figure on the day it happened.
  auto sold = db.query(
      "SELECT created_at, type, pay_amount, card_deduct FROM orders WHERE store_id = ? AND created_at >= ? "
      "AND created_at < ?",
      {store_id, from, to});
  if (!sold) return std::unexpected(sold.error());
  for (const db::Row& r : *sold) {
    Day* d = slot(r.integer("created_at"));
    if (!d) continue;
    d->money += r.integer("pay_amount");
    d->card += r.integer("card_deduct");
    d->orders += 1;
    if (is_card_sale(r.integer("type"))) d->card_sales += r.integer("pay_amount");
    if (r.integer("card_deduct") > 0) d->card_times += 1;
  }
  // Stored value spent comes from the balance ledger, whatever booked it.
  auto spent = db.query(
      "SELECT created_at, amount FROM member_balance_logs WHERE store_id = ? AND kind = 'consume' AND "
      "created_at >= ? AND created_at < ?",
      {store_id, from, to});
  if (!spent) return std::unexpected(spent.error());
  for (const db::Row& r : *spent)
    if (Day* d = slot(r.integer("created_at"))) d->card -= r.integer("amount");
  auto refunds = db.query(
      "SELECT refund_at, pay_amount, balance FROM orders WHERE store_id = ? AND refund = 1 AND refund_at >= "
      "? AND "
      "refund_at < ?",
      {store_id, from, to});
  if (!refunds) return std::unexpected(refunds.error());
  for (const db::Row& r : *refunds)
    if (Day* d = slot(r.integer("refund_at"))) d->refunded += r.integer("pay_amount") + r.integer("balance");
  auto members =
      db.query("SELECT created_at FROM members WHERE store_id = ? AND created_at >= ? AND created_at < ?",
               {store_id, from, to});
  if (!members) return std::unexpected(members.error());
  for (const db::Row& r : *members)
    if (Day* d = slot(r.integer("created_at"))) d->new_members += 1;

  nlohmann::json out = nlohmann::json::array();
  for (int i = 0; i < kDays; ++i) {
    const Day& d = days[static_cast<std::size_t>(i)];
    out.push_back({{"date", core::StoreClock::date_text(first + i)},
                   {"use_money_amount", core::format_yuan(d.money)},
                   {"use_card_amount", core::format_yuan(d.card)},
                   {"card_sale_amount", core::format_yuan(d.card_sales)},
                   {"new_order", d.orders},
                   {"use_card_times", d.card_times},
                   {"refund_amount", core::format_yuan(d.refunded)},
                   {"new_member", d.new_members}});
  }
  return out;
}

}  // namespace tolvane::dashboard
