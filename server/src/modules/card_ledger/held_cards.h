#pragma once
// The card ledger: cards members hold and every movement of their uses.
// Only this module writes held_cards, held_card_items and
// held_card_logs; sales and refunds call it inside their transaction.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace tolvane::card_ledger {

struct OpenedItem {
  std::int64_t product_id = 0;
  std::string name;
  int number_type = 1;      // 2: unlimited uses
  std::int64_t number = 0;  // uses bought, or uses taken per use on a shared-count card
};

struct OpenCard {
  std::int64_t brand_id = 0, store_id = 0, user_id = 0, member_id = 0, order_id = 0;
  std::optional<std::int64_t> card_id;  // the template; none for extra uses
  int type = 1;
  std::string name;
  std::int64_t shared_uses = 0;                   // kind 2
  std::int64_t charge_money = 0, gift_money = 0;  // kind 3, for the record
  std::optional<std::int64_t> grade_id, grade_before;
  int valid_type = 1;
  std::int64_t valid_days = 0;
  std::vector<OpenedItem> items;
  std::string log_kind = "open";  // "add_times" for extra uses
  std::int64_t now_ms = 0;
};

// Writes the held card, its services and one movement per use bought.
// Validity runs from the local day of `now_ms` for `valid_days` days, that
// day included.
std::expected<std::int64_t, std::string> open_card(db::Database& tx, const OpenCard& card);

// What a refund took back from one card: the money and grade a stored-value
// card brought are the balance's and the member's to give back.
struct ReversedCard {
  std::int64_t member_id = 0;
  int type = 1;
  std::int64_t charge_money = 0, gift_money = 0;
  std::optional<std::int64_t> grade_id, grade_before;
};

// Takes back every card the order opened, all or nothing: a refusal text
// (as the inner error) when any of them has been used since.
std::expected<std::expected<std::vector<ReversedCard>, std::string>, std::string> take_back_cards(
    db::Database& tx, std::int64_t order_id, std::int64_t store_id, std::int64_t user_id,
    std::int64_t now_ms);

// The member's held cards as the profile and the counter read them, newest
// first; refunded cards and stored-value cards (their money is the balance)
// are left out. `today` is "YYYY-MM-DD". For the redemption counter
// (`counter`) only cards that can be used now: held, valid and not used up.
std::expected<nlohmann::json, std::string> held_card_list(db::Database& db, std::int64_t member_id,
                                                          const std::string& today, bool counter = false);

// "YYYY-MM-DD" of the local day `days_after` days after that of `unix_ms`.
std::string local_day(std::int64_t unix_ms, std::int64_t days_after = 0);

}  // namespace tolvane::card_ledger
