/*
 * Loads a member's held card for redemption, previews and takes uses for a visit, and gives an
 * order's uses back on its refund. redeemable_card builds the RedeemableCard that check_uses and
 * take_uses both read, and both merge the visit's lines per service first. take_uses changes
 * counters only through conditional updates and writes one use movement per service.
 * give_back_uses replays an order's use movements as use_refund movements.
 */
#include "modules/card_ledger/card_uses.h"

#include <map>

#include "modules/card/card_template.h"
#include "modules/card_ledger/card_log.h"

namespace tolvane::card_ledger {

namespace {

// Returns a pointer into card.services, or nullptr when the product is not on the card.
const CardService* service_of(const RedeemableCard& card, std::int64_t product_id) {
  for (const CardService& s : card.services)
    if (s.product_id == product_id) return &s;
  return nullptr;
}

// The uses asked per service, in the card's order of services.
core::Result<std::vector<std::pair<const CardService*, std::int64_t>>> uses_per_service(
    const RedeemableCard& card, const std::vector<UseLine>& lines) {
  // Lines for one product are summed, e.g. two lines of product 5 asking 1 and 2 uses become 3;
  // any product not on the card refuses the whole list.
  std::map<std::int64_t, std::int64_t> asked;
  for (const UseLine& l : lines) {
    if (!service_of(card, l.product_id)) return core::refuse("所选项目不在「" + card.name + "」的服务范围内");
    asked[l.product_id] += l.number;
  }
  std::vector<std::pair<const CardService*, std::int64_t>> out;
  // Output follows card.services order, not line order, so movements come out in the card's order
  // of services.
  for (const CardService& s : card.services)
    if (auto it = asked.find(s.product_id); it != asked.end()) out.emplace_back(&s, it->second);
  return out;
}

CardLog movement(const RedeemableCard& card, std::optional<std::int64_t> item,
                 const core::MovementSource& from, const char* kind, std::int64_t amount,
                 std::int64_t after) {
  return CardLog{.held_card_id = card.id,
                 .item_id = item,
                 .kind = kind,
                 .amount = amount,
                 .number_after = after,
                 .from = from};
}

}  // namespace

// Stored-value cards read as missing, so they are never redeemed here. The card must belong to
// member_id and have status 0. Unless valid for ever, today must lie between valid_from and
// valid_until inclusive, compared as YYYY-MM-DD strings.
core::Result<RedeemableCard> redeemable_card(db::Database& db, std::int64_t brand_id,
                                             std::int64_t held_card_id, std::int64_t member_id,
                                             const std::string& today) {
  auto row = db.query_one(
      "SELECT id, member_id, type, name, current_number, valid_type, valid_from, valid_until, status "
      "FROM held_cards WHERE id = ? AND brand_id = ?",
      {held_card_id, brand_id});
  if (!row) return core::storage_failure(row.error());
  if (!*row || (*row)->integer("type") == card::kStoredValue) return core::missing(kCardMissing);
  const db::Row& c = **row;
  if (c.integer("member_id") != member_id) return core::refuse(kNotHolders);
  if (c.integer("status") != 0) return core::refuse("「" + c.text("name") + "」已退卡，不能使用");
  if (c.integer("valid_type") != card::kValidForever &&
      (today < c.text("valid_from") || c.text("valid_until") < today))
    return core::refuse("「" + c.text("name") + "」已过期，不能使用");
  RedeemableCard card{.id = c.integer("id"),
                      .member_id = member_id,
                      .type = static_cast<int>(c.integer("type")),
                      .name = c.text("name"),
                      .shared_left = c.integer("current_number"),
                      .services = {}};
  auto items = db.query(
      "SELECT id, product_id, name, number_type, origin_number, current_number FROM held_card_items "
      "WHERE held_card_id = ? ORDER BY sort, id",
      {card.id});
  if (!items) return core::storage_failure(items.error());
  // per_use is set only on shared-count cards, from origin_number, which open_card stores as the
  // service's deduction.
  for (const db::Row& i : *items)
    card.services.push_back({.item_id = i.integer("id"),
                             .product_id = i.integer("product_id"),
                             .name = i.text("name"),
                             .number_type = static_cast<int>(i.integer("number_type")),
                             .per_use = card.type == card::kSharedCount ? i.integer("origin_number") : 0,
                             .left = i.integer("current_number")});
  return card;
}

// Reads only the loaded card, so take_uses can still refuse if the count changed since. Example:
// shared_left 10, A deducting 2 asked once and B deducting 3 asked twice need 2 + 6 = 8 and pass.
// On kinds 1 and 4, each counted service is checked against its own left.
core::Result<void> check_uses(const RedeemableCard& card, const std::vector<UseLine>& lines) {
  auto asked = uses_per_service(card, lines);
  if (!asked) return std::unexpected(asked.error());
  std::int64_t shared = 0;
  for (const auto& [service, number] : *asked) {
    if (card.type == card::kSharedCount)
      shared += number * service->per_use;
    else if (service->number_type != card::kUnlimited && service->left < number)
      return core::refuse("「" + service->name + "」余次不足");
  }
  if (shared > card.shared_left) return core::refuse("「" + card.name + "」余次不足");
  return {};
}

core::Result<void> take_uses(db::Database& tx, const RedeemableCard& card, const std::vector<UseLine>& lines,
                             const core::MovementSource& from) {
  auto asked = uses_per_service(card, lines);
  if (!asked) return std::unexpected(asked.error());
  // A shared-count visit is one conditional UPDATE of the card's total, so all its services are
  // taken or none.
  if (card.type == card::kSharedCount) {
    std::int64_t total = 0;
    for (const auto& [service, number] : *asked) total += number * service->per_use;
    // Only while the shared count still covers the whole visit.
    auto left = tx.query(
        "UPDATE held_cards SET current_number = current_number - ? WHERE id = ? AND status = 0 AND "
        "current_number >= ? RETURNING current_number",
        {total, card.id, total});
    if (!left) return core::storage_failure(left.error());
    if (left->empty()) return core::refuse("「" + card.name + "」余次不足");
    // Adding total back gives the count before the take; each movement then records the running
    // count after its service. Example: 10 before, A takes 2 then B takes 6: rows show 8, then 2.
    std::int64_t after = left->front().integer("current_number") + total;
    for (const auto& [service, number] : *asked) {
      after -= number * service->per_use;
      if (auto r =
              write_log(tx, movement(card, service->item_id, from, "use", -number * service->per_use, after));
          !r)
        return r;
    }
    return {};
  }
  for (const auto& [service, number] : *asked) {
    if (service->number_type == card::kUnlimited) {
      // Unlimited services change no counter but still get a use movement of amount 0, which
      // give_back_uses later answers.
      if (auto r = write_log(tx, movement(card, service->item_id, from, "use", 0, 0)); !r) return r;
      continue;
    }
    auto left = tx.query(
        "UPDATE held_card_items SET current_number = current_number - ? WHERE id = ? AND current_number >= ? "
        "RETURNING current_number",
        {number, service->item_id, number});
    if (!left) return core::storage_failure(left.error());
    if (left->empty()) return core::refuse("「" + service->name + "」余次不足");
    if (auto r = write_log(tx, movement(card, service->item_id, from, "use", -number,
                                        left->front().integer("current_number")));
        !r)
      return r;
  }
  return {};
}

// Runs at most once per order: an existing use_refund movement makes it return at once. Each use
// movement is turned back in id order, adding its negated amount to the shared count or to the
// item.
core::Result<void> give_back_uses(db::Database& tx, std::int64_t order_id, const core::MovementSource& from) {
  auto given = tx.query_one(
      "SELECT COUNT(*) AS n FROM held_card_logs WHERE order_id = ? AND kind = 'use_refund'", {order_id});
  if (!given) return core::storage_failure(given.error());
  if ((*given)->integer("n") > 0) return {};
  auto taken = tx.query(
      "SELECT l.held_card_id, l.item_id, l.amount, c.type, c.name FROM held_card_logs l "
      "JOIN held_cards c ON c.id = l.held_card_id WHERE l.order_id = ? AND l.kind = 'use' ORDER BY l.id",
      {order_id});
  if (!taken) return core::storage_failure(taken.error());
  for (const db::Row& t : *taken) {
    std::int64_t back = -t.integer("amount");
    std::optional<std::int64_t> item;
    if (!t.is_null("item_id")) item = t.integer("item_id");
    RedeemableCard card;
    card.id = t.integer("held_card_id");
    // Zero-amount movements from unlimited services get a zero use_refund movement and no counter
    // change.
    if (back <= 0) {
      if (auto r = write_log(tx, movement(card, item, from, "use_refund", 0, 0)); !r) return r;
      continue;
    }
    auto after = t.integer("type") == card::kSharedCount
                     ? tx.query(
                           "UPDATE held_cards SET current_number = current_number + ? WHERE id = ? "
                           "RETURNING current_number",
                           {back, card.id})
                     : tx.query(
                           "UPDATE held_card_items SET current_number = current_number + ? WHERE id = ? "
                           "RETURNING current_number",
                           {back, item.value_or(0)});
    if (!after) return core::storage_failure(after.error());
    // No row updated means the card or item is gone, reported as a missing card.
    if (after->empty()) return core::missing(kCardMissing);
    if (auto r = write_log(
            tx, movement(card, item, from, "use_refund", back, after->front().integer("current_number")));
        !r)
      return r;
  }
  return {};
}

}  // namespace tolvane::card_ledger
