/*
 * Opens held cards from a sale, reverses them when the sale's order is refunded, and lists a
 * member's cards for the member view or the counter. open_card writes the card, its items and
 * opening movements through the caller's transaction. take_back_cards refuses any card whose
 * movements or counters show use, and otherwise zeroes it and logs refund movements.
 * held_card_list joins cards with the sale's paid price to give each service a cost_price, and
 * filters by the validity dates that local_day produces.
 */
#include "modules/card_ledger/held_cards.h"

#include <map>

#include "core/clock.h"
#include "core/money.h"
#include "modules/card/card_template.h"

namespace tolvane::card_ledger {

namespace {

db::Value maybe(const std::optional<std::int64_t>& v) {
  return v ? db::Value{*v} : db::Value{};
}

// Same row as write_log in card_log.cpp, but from plain ids with a raw error string.
std::expected<void, std::string> log(db::Database& tx, std::int64_t card, std::optional<std::int64_t> item,
                                     std::int64_t store_id, std::int64_t user_id, std::int64_t order_id,
                                     const std::string& kind, std::int64_t amount, std::int64_t after,
                                     std::int64_t now_ms) {
  auto r = tx.query(
      "INSERT INTO held_card_logs (held_card_id, item_id, store_id, user_id, order_id, kind, amount, "
      "number_after, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {card, maybe(item), store_id, user_id, order_id, kind, amount, after, now_ms});
  if (!r) return std::unexpected(r.error());
  return {};
}

// The product as the counter's item grid shows it.
nlohmann::json product_of(const db::Row& i) {
  // Parsed without exceptions, so a null or malformed images column ends as an empty array. Null
  // price, stock and product type, as the LEFT JOIN gives for a missing product, fall back to 0, 0
  // and 2.
  nlohmann::json images =
      nlohmann::json::parse(i.is_null("images") ? "[]" : i.text("images"), nullptr, false);
  return {{"id", i.integer("product_id")},
          {"name", i.text("name")},
          {"price", core::format_yuan(i.is_null("price") ? 0 : i.integer("price"))},
          {"type", i.is_null("product_type") ? 2 : i.integer("product_type")},
          {"stock", i.is_null("stock") ? 0 : i.integer("stock")},
          {"images", images.is_array() ? images : nlohmann::json::array()}};
}

// One use's share of the paid price: per counted use on kinds 1 and 4, per
// unit of the shared count times the service's deduction on kind 2;
// unlimited services have no share.
void set_cost_prices(nlohmann::json& services, int type, std::int64_t paid, std::int64_t uses) {
  for (nlohmann::json& s : services) {
    std::int64_t share = 0;
    bool unlimited = s["number_type"].get<std::int64_t>() == card::kUnlimited;
    if (uses > 0 && !unlimited)
      share = paid * (type == card::kSharedCount ? s["origin_number"].get<std::int64_t>() : 1) / uses;
    s["cost_price"] = core::format_yuan(share);
  }
}

}  // namespace

std::string local_day(std::int64_t unix_ms, std::int64_t days_after) {
  // Noon of the day keeps a shift of the clock by an hour on the same day.
  constexpr std::int64_t kDay = 86'400'000;
  std::int64_t noon = core::start_of_day_ms(unix_ms) + kDay / 2 + days_after * kDay;
  return core::format_time(noon).substr(0, 10);
}

std::expected<std::int64_t, std::string> open_card(db::Database& tx, const OpenCard& c) {
  std::string from = local_day(c.now_ms);
  // Days validity ends valid_days - 1 days after the opening day: 30 days opened on day D run
  // through D + 29. A for-ever card stores an empty valid_until.
  std::string until = c.valid_type == card::kValidDays ? local_day(c.now_ms, c.valid_days - 1) : "";
  // Both counts start at shared_uses; status 0 marks the live card that redeemable_card and
  // held_card_list require.
  auto rows = tx.query(
      "INSERT INTO held_cards (brand_id, store_id, member_id, card_id, order_id, type, name, origin_number, "
      "current_number, charge_money, gift_money, grade_id, grade_before, valid_type, valid_from, "
      "valid_until, "
      "status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?) RETURNING id",
      {c.brand_id, c.store_id, c.member_id, maybe(c.card_id), c.order_id, std::int64_t{c.type}, c.name,
       c.shared_uses, c.shared_uses, c.charge_money, c.gift_money, maybe(c.grade_id), maybe(c.grade_before),
       std::int64_t{c.valid_type}, from, until, c.now_ms});
  if (!rows) return std::unexpected(rows.error());
  std::int64_t id = rows->front().integer("id");
  // Only a shared-count card gets a card-level movement, for its whole count under log_kind.
  if (c.type == card::kSharedCount)
    if (auto r = log(tx, id, std::nullopt, c.store_id, c.user_id, c.order_id, c.log_kind, c.shared_uses,
                     c.shared_uses, c.now_ms);
        !r)
      return std::unexpected(r.error());
  std::int64_t sort = 0;
  for (const OpenedItem& item : c.items) {
    // On a shared-count card the item's number is its deduction, not uses.
    std::int64_t uses =
        c.type == card::kSharedCount || item.number_type == card::kUnlimited ? 0 : item.number;
    auto added = tx.query(
        "INSERT INTO held_card_items (held_card_id, product_id, name, number_type, origin_number, "
        "current_number, sort) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id",
        {id, item.product_id, item.name, std::int64_t{item.number_type},
         c.type == card::kSharedCount ? item.number : uses, uses, sort++});
    if (!added) return std::unexpected(added.error());
    if (uses > 0)
      if (auto r = log(tx, id, added->front().integer("id"), c.store_id, c.user_id, c.order_id, c.log_kind,
                       uses, uses, c.now_ms);
          !r)
        return std::unexpected(r.error());
  }
  return id;
}

// The outer error is a storage failure, the inner one a refusal sentence. A card with any movement
// but open or add_times, a counted item below its origin, or a shared count below its origin
// refuses the refund. Otherwise it gets status 1, counters 0 and refund movements, and its money
// and grade fields are returned.
std::expected<std::expected<std::vector<ReversedCard>, std::string>, std::string> take_back_cards(
    db::Database& tx, std::int64_t order_id, std::int64_t store_id, std::int64_t user_id,
    std::int64_t now_ms) {
  using Taken = std::expected<std::vector<ReversedCard>, std::string>;
  std::vector<ReversedCard> reversed;
  auto cards = tx.query("SELECT * FROM held_cards WHERE order_id = ? AND status = 0 ORDER BY id", {order_id});
  if (!cards) return std::unexpected(cards.error());
  for (const db::Row& c : *cards) {
    std::int64_t id = c.integer("id");
    // Anything but the sale itself on the card's movements means uses were
    // taken: a refund then would hand back uses the member already had.
    auto moved = tx.query_one(
        "SELECT COUNT(*) AS n FROM held_card_logs WHERE held_card_id = ? AND kind NOT IN ('open', "
        "'add_times')",
        {id});
    if (!moved) return std::unexpected(moved.error());
    auto short_items = tx.query_one(
        "SELECT COUNT(*) AS n FROM held_card_items WHERE held_card_id = ? AND number_type = 1 AND "
        "current_number < origin_number AND ? <> 2",
        {id, c.integer("type")});
    if (!short_items) return std::unexpected(short_items.error());
    if ((*moved)->integer("n") > 0 || (*short_items)->integer("n") > 0 ||
        c.integer("current_number") < c.integer("origin_number"))
      return Taken(std::unexpect, "「" + c.text("name") + "」已使用，不能退单");
    auto marked = tx.query("UPDATE held_cards SET status = 1, current_number = 0 WHERE id = ?", {id});
    if (!marked) return std::unexpected(marked.error());
    // A card count of 0 writes no refund movement.
    if (c.integer("current_number") > 0)
      if (auto r = log(tx, id, std::nullopt, store_id, user_id, order_id, "refund",
                       -c.integer("current_number"), 0, now_ms);
          !r)
        return std::unexpected(r.error());
    auto items = tx.query(
        "UPDATE held_card_items SET current_number = 0 WHERE held_card_id = ? AND current_number > 0 "
        "RETURNING id, origin_number",
        {id});
    if (!items) return std::unexpected(items.error());
    // Each item the update zeroed logs minus its origin_number with 0 after.
    for (const db::Row& i : *items)
      if (auto r = log(tx, id, i.integer("id"), store_id, user_id, order_id, "refund",
                       -i.integer("origin_number"), 0, now_ms);
          !r)
        return std::unexpected(r.error());
    ReversedCard back;
    back.member_id = c.integer("member_id");
    back.type = static_cast<int>(c.integer("type"));
    back.charge_money = c.integer("charge_money");
    back.gift_money = c.integer("gift_money");
    if (!c.is_null("grade_id")) back.grade_id = c.integer("grade_id");
    if (!c.is_null("grade_before")) back.grade_before = c.integer("grade_before");
    reversed.push_back(back);
  }
  return Taken(std::move(reversed));
}

// Stored-value cards are never listed. With counter set, only unfinished cards valid on today are
// kept and imported uses are left out.
std::expected<nlohmann::json, std::string> held_card_list(db::Database& db, std::int64_t member_id,
                                                          const std::string& today, bool counter) {
  // The paid price of the card's sale, spread over its uses, is what one
  // use is worth (commissions are counted on it).
  auto cards = db.query(
      "SELECT c.id, c.card_id, c.type, c.name, c.origin_number, c.current_number, c.valid_type, "
      "c.valid_from, "
      "c.valid_until, c.created_at, COALESCE(l.total_price, 0) AS paid FROM held_cards c "
      "LEFT JOIN order_card_lines l ON l.order_id = c.order_id AND l.card_id = c.card_id "
      "WHERE c.member_id = ? AND c.status = 0 AND c.type <> 3 ORDER BY c.id DESC",
      {member_id});
  if (!cards) return std::unexpected(cards.error());
  auto items = db.query(
      "SELECT i.id, i.held_card_id, i.product_id, i.name, i.number_type, i.origin_number, i.current_number, "
      "p.price, p.type AS product_type, p.images, p.stock "
      "FROM held_card_items i JOIN held_cards c ON c.id = i.held_card_id "
      "LEFT JOIN products p ON p.id = i.product_id "
      "WHERE c.member_id = ? AND c.status = 0 AND c.type <> 3 ORDER BY i.held_card_id, i.sort",
      {member_id});
  if (!items) return std::unexpected(items.error());
  // any_left marks cards holding an unlimited service or a service with uses left; counted_uses
  // sums counted origins, the divisor for kinds 1 and 4.
  std::map<std::int64_t, nlohmann::json> by_card;
  std::map<std::int64_t, bool> any_left;
  std::map<std::int64_t, std::int64_t> counted_uses;
  for (const db::Row& i : *items) {
    std::int64_t card = i.integer("held_card_id");
    bool unlimited = i.integer("number_type") == card::kUnlimited;
    if (unlimited || i.integer("current_number") > 0) any_left[card] = true;
    if (!unlimited) counted_uses[card] += i.integer("origin_number");
    by_card[card].push_back({{"id", i.integer("id")},
                             {"product_id", i.integer("product_id")},
                             {"product", product_of(i)},
                             {"number_type", i.integer("number_type")},
                             {"origin_number", i.integer("origin_number")},
                             {"current_number", i.integer("current_number")}});
  }
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& c : *cards) {
    std::int64_t id = c.integer("id");
    int type = static_cast<int>(c.integer("type"));
    // operator[] gives false for a card with no items, so such a non-shared card is finished.
    bool finished = type == card::kSharedCount ? c.integer("current_number") <= 0 : !any_left[id];
    bool forever = c.integer("valid_type") == card::kValidForever;
    bool valid = forever || (c.text("valid_from") <= today && today <= c.text("valid_until"));
    // The counter offers only what can be redeemed now.
    if (counter && (finished || !valid)) continue;
    nlohmann::json services = by_card.contains(id) ? by_card[id] : nlohmann::json::array();
    set_cost_prices(services, type, c.integer("paid"),
                    type == card::kSharedCount ? c.integer("origin_number") : counted_uses[id]);
    list.push_back(
        {{"id", id},
         {"card_id", c.is_null("card_id") ? nlohmann::json() : nlohmann::json(c.integer("card_id"))},
         {"name", c.text("name")},
         {"type", type},
         {"type_name", card::kind_name(type)},
         {"products", std::move(services)},
         {"origin_number", c.integer("origin_number")},
         {"current_number", c.integer("current_number")},
         {"finished", finished ? 1 : 0},
         {"valid", valid ? 1 : 0},
         {"valid_type", c.integer("valid_type")},
         {"valid_from", c.text("valid_from")},
         {"valid_time", forever ? "" : c.text("valid_until")},
         {"valid_type_name", forever ? std::string("永久有效") : c.text("valid_until") + " 到期"},
         {"surplus", type == card::kSharedCount ? "余 " + std::to_string(c.integer("current_number")) + " 次"
                                                : std::string()},
         {"created_at", core::format_time(c.integer("created_at"))}});
  }
  // Uses brought in by the member import hold no card of their own; they
  // show as one count card, valid for ever, after the cards sold here.
  auto imported = db.query(
      "SELECT c.id, c.product_id, p.name, c.times, c.remaining FROM member_card_items c "
      "JOIN products p ON p.id = c.product_id WHERE c.member_id = ? ORDER BY c.id",
      {member_id});
  if (!imported) return std::unexpected(imported.error());
  // Imported uses hold no card to take them from; the counter redeems held cards only.
  if (!imported->empty() && !counter) {
    nlohmann::json items = nlohmann::json::array();
    bool left = false;
    for (const db::Row& i : *imported) {
      left = left || i.integer("remaining") > 0;
      items.push_back({{"id", i.integer("id")},
                       {"product_id", i.integer("product_id")},
                       {"product", {{"id", i.integer("product_id")}, {"name", i.text("name")}}},
                       {"number_type", 1},
                       {"origin_number", i.integer("times")},
                       {"current_number", i.integer("remaining")}});
    }
    // Finished only when no imported row has uses remaining; the group's own counts stay 0 since
    // the uses live on its rows.
    list.push_back({{"id", 0},
                    {"card_id", nullptr},
                    {"name", "导入次卡"},
                    {"type", card::kCount},
                    {"type_name", card::kind_name(card::kCount)},
                    {"products", std::move(items)},
                    {"origin_number", 0},
                    {"current_number", 0},
                    {"finished", left ? 0 : 1},
                    {"valid", 1},
                    {"valid_type", card::kValidForever},
                    {"valid_from", ""},
                    {"valid_time", ""},
                    {"created_at", ""}});
  }
  return list;
}

}  // namespace tolvane::card_ledger
