#pragma once
// Redeeming held cards: uses taken for a visit and given back by its
// refund. Each take is a conditional update, so two counters taking the
// last use of one card cannot both succeed.
#include <cstdint>
#include <string>
#include <vector>

#include "core/movement.h"
#include "core/refusal.h"
#include "db/database.h"

namespace tolvane::card_ledger {

inline constexpr const char* kCardMissing = "会员卡不存在";
inline constexpr const char* kNotHolders = "该会员卡不属于当前会员";

// One service of a held card as the counter redeems it.
struct CardService {
  std::int64_t item_id = 0;
  std::int64_t product_id = 0;
  std::string name;
  int number_type = 1;       // 2: unlimited uses
  std::int64_t per_use = 0;  // kind 2: uses the shared count gives per use
  std::int64_t left = 0;     // kinds 1 and 4: uses left
};

struct RedeemableCard {
  std::int64_t id = 0;
  std::int64_t member_id = 0;
  int type = 1;
  std::string name;
  std::int64_t shared_left = 0;  // kind 2
  std::vector<CardService> services;
};

// The member's card, held and within its validity on `today`
// ("YYYY-MM-DD"); refused with a sentence the cashier reads otherwise.
core::Result<RedeemableCard> redeemable_card(db::Database& db, std::int64_t brand_id,
                                             std::int64_t held_card_id, std::int64_t member_id,
                                             const std::string& today);

struct UseLine {
  std::int64_t product_id = 0;
  std::int64_t number = 0;
};

// Whether the card covers `lines` with the uses it has now: the counter's
// preview refuses what the booking would.
core::Result<void> check_uses(const RedeemableCard& card, const std::vector<UseLine>& lines);

// Takes the uses of `lines` off the card with one `use` movement each
// (amount 0 for unlimited services), refusing the whole visit when any
// service is not on the card or has too few uses left.
core::Result<void> take_uses(db::Database& tx, const RedeemableCard& card, const std::vector<UseLine>& lines,
                             const core::MovementSource& from);

// Gives back every use the order took, once: `use_refund` movements.
core::Result<void> give_back_uses(db::Database& tx, std::int64_t order_id, const core::MovementSource& from);

}  // namespace tolvane::card_ledger
