/*
 * Prices and books a visit settled against a card the member holds. load_visit reads the member,
 * the card as redeemable today and each requested service at its current list price, then checks
 * the card has uses for them all; visit_json turns that into the counter's figures with nothing
 * due. commit_visit repeats load_visit inside deal::book_once's transaction, writes a use-card
 * order, credits staff commissions per line and takes the uses off the card, in that order.
 * register_visit_refund hooks the use-card order type into order refunds so its uses are given
 * back.
 */
#include "modules/card_redeem/redeem_visit.h"

#include "core/money.h"
#include "http/permission_keys.h"
#include "modules/card_ledger/held_cards.h"
#include "modules/commission/commission_ledger.h"
#include "modules/deal/book_once.h"
#include "modules/order/order_refund.h"
#include "modules/order/order_store.h"

namespace tolvane::card_redeem {

namespace {

// One use line per visit line, in the same order; a product named on two lines stays two entries
// here.
std::vector<card_ledger::UseLine> use_lines(const Visit& visit) {
  std::vector<card_ledger::UseLine> uses;
  uses.reserve(visit.lines.size());
  for (const VisitLine& l : visit.lines) uses.push_back({l.product_id, l.number});
  return uses;
}

// The card covers the whole visit, so card_deduct equals the total and pay_amount is 0: lines of
// 3800 fen × 2 and 5000 fen × 1 give a total and card_deduct of 12600 with nothing paid.
order::NewOrder visit_order(const Visit& visit, const http::Caller& caller, const deal::DealRequest& request,
                            std::int64_t now_ms) {
  order::NewOrder o;
  o.store_id = caller.store_id;
  o.type = order::kTypeUseCard;
  o.member_id = visit.member_id;
  o.member_name = visit.member_name;
  o.member_mobile = visit.member_mobile;
  o.member_avatar = visit.member_avatar;
  o.operator_id = caller.user_id;
  o.remark = request.remark;
  o.images = request.images;
  o.total_original_price = visit.total;
  o.card_deduct = visit.total;
  o.pay_amount = 0;
  o.created_at = now_ms;
  for (const VisitLine& l : visit.lines) {
    order::NewOrderLine line;
    line.product_id = l.product_id;
    line.type = l.type;
    line.product_name = l.name;
    line.price = line.original_price = l.price;
    line.number = l.number;
    line.total_price = l.total;
    o.lines.push_back(line);
  }
  return o;
}

// The staff credited with each service earn their commission on its list
// price, what the card pays for it.
core::Result<void> book_commissions(db::Database& tx, const deal::DealRequest& request, const Visit& visit,
                                    const std::vector<std::int64_t>& line_ids,
                                    const core::MovementSource& source) {
  const commission::Booking from{.store_id = source.store_id,
                                 .operator_id = source.operator_id,
                                 .order_id = source.order_id.value_or(0),
                                 .at_ms = source.at_ms};
  // Pairs visit.lines[i] with line_ids[i] and request.lines[i] by index; this holds because
  // load_visit builds exactly one visit line per request line in request order, and line_ids is
  // taken to list the inserted lines in the order of o.lines.
  for (std::size_t i = 0; i < visit.lines.size(); ++i) {
    const VisitLine& l = visit.lines[i];
    if (auto credited =
            commission::credit_booked_line(tx, from, line_ids[i], l.type, l.product_id,
                                           {.amount = l.total, .number = l.number}, request.lines[i].staffs);
        !credited)
      return credited;
  }
  return {};
}

// Adding the held card id means the same cart booked against another card does not match the first
// booking's fingerprint.
std::string fingerprint(const deal::DealRequest& request, std::int64_t held_card_id) {
  return deal::deal_fingerprint(request) + "|card:" + std::to_string(held_card_id);
}

}  // namespace

core::Result<Visit> load_visit(db::Database& db, const http::Caller& caller, const deal::DealRequest& request,
                               std::int64_t held_card_id, std::int64_t now_ms) {
  // A member is required before anything is read.
  if (!request.member_id) return core::refuse("请选择会员");
  auto member = db.query_one(
      "SELECT id, name, mobile, avatar, balance FROM members WHERE id = ? AND brand_id = ? AND deleted_at IS "
      "NULL",
      {*request.member_id, caller.brand_id});
  if (!member) return core::storage_failure(member.error());
  if (!*member) return core::missing("会员不存在");
  // The card is looked up for this member and the local day of now_ms; its refusal reaches the
  // caller unchanged.
  auto card = card_ledger::redeemable_card(db, caller.brand_id, held_card_id, *request.member_id,
                                           card_ledger::local_day(now_ms));
  if (!card) return std::unexpected(card.error());
  Visit visit{.member_id = (*member)->integer("id"),
              .member_name = (*member)->text("name"),
              .member_mobile = (*member)->text("mobile"),
              .member_avatar = (*member)->text("avatar"),
              .balance = (*member)->integer("balance"),
              .card = std::move(*card),
              .lines = {},
              .total = 0};
  // Each product must belong to the caller's store, otherwise it reads as missing; its total is
  // list price × number, e.g. 3800 × 2 = 7600 fen, added to the visit total.
  for (const deal::RequestLine& l : request.lines) {
    auto product = db.query_one("SELECT id, name, type, price FROM products WHERE id = ? AND store_id = ?",
                                {l.product_id, caller.store_id});
    if (!product) return core::storage_failure(product.error());
    if (!*product) return core::missing("项目不存在");
    VisitLine line{.product_id = l.product_id,
                   .name = (*product)->text("name"),
                   .type = static_cast<int>((*product)->integer("type")),
                   .price = (*product)->integer("price"),
                   .number = l.number,
                   .total = (*product)->integer("price") * l.number};
    visit.total += line.total;
    visit.lines.push_back(std::move(line));
  }
  // Uses are checked only after every line is priced, so one line the card cannot cover refuses
  // the whole visit.
  if (auto enough = card_ledger::check_uses(visit.card, use_lines(visit)); !enough)
    return std::unexpected(enough.error());
  return visit;
}

nlohmann::json visit_json(const Visit& visit, bool show_mobile) {
  nlohmann::json products = nlohmann::json::array();
  for (const VisitLine& l : visit.lines)
    products.push_back({{"id", l.product_id},
                        {"name", l.name},
                        {"price", core::format_yuan(l.price)},
                        {"number", l.number},
                        {"total", core::format_yuan(l.total)},
                        {"staffs", nlohmann::json::array()}});
  std::string total = core::format_yuan(visit.total);
  // The one total fills original price, price and card deduction alike; every other deduction and
  // the amount due are zero.
  return {{"total_original_price", total},
          {"total_price", total},
          {"card_deduct", total},
          {"total_deduct_price", "0.00"},
          {"grade_discount_price", "0.00"},
          {"balance_deduct", "0.00"},
          {"change_give", "0.00"},
          {"pay_amount", "0.00"},
          {"card", {{"id", visit.card.id}, {"name", visit.card.name}, {"type", visit.card.type}}},
          {"member",
           {{"id", visit.member_id},
            {"name", visit.member_name},
            {"mobile", show_mobile ? visit.member_mobile : std::string(http::kMaskedMobile)},
            {"avatar", visit.member_avatar},
            {"balance", core::format_yuan(visit.balance)}}},
          {"products", std::move(products)}};
}

core::Result<nlohmann::json> commit_visit(db::Database& db, const http::Caller& caller,
                                          const deal::DealRequest& request, std::int64_t held_card_id,
                                          std::int64_t now_ms, bool show_mobile) {
  // The fingerprint is only computed when the request carries a booking key.
  deal::OnceKey once{request.booking_key, "use_card",
                     request.booking_key ? fingerprint(request, held_card_id) : std::string()};
  return deal::book_once(
      db, caller, once, now_ms, show_mobile, [&](db::Database& tx) -> core::Result<nlohmann::json> {
        // The counter prices an empty cart as nothing; only booking needs a line.
        if (request.lines.empty()) return core::refuse("请选择要扣卡的项目");
        // Loaded again inside the transaction so the uses are checked against the card as it
        // stands there, not as it was when the counter priced the visit.
        auto visit = load_visit(tx, caller, request, held_card_id, now_ms);
        if (!visit) return std::unexpected(visit.error());
        std::vector<std::int64_t> line_ids;
        // The order is written first because the commissions need its line ids and all movements
        // need its id.
        auto order_id =
            core::stored(order::insert_order(tx, visit_order(*visit, caller, request, now_ms), &line_ids));
        if (!order_id) return std::unexpected(order_id.error());
        core::MovementSource from{.store_id = caller.store_id,
                                  .operator_id = caller.user_id,
                                  .order_id = *order_id,
                                  .voucher_id = {},
                                  .at_ms = now_ms};
        if (auto credited = book_commissions(tx, request, *visit, line_ids, from); !credited)
          return std::unexpected(credited.error());
        // Uses come off the card last; a failure here returns an error after the order and
        // commissions were written in the same transaction.
        if (auto taken = card_ledger::take_uses(tx, visit->card, use_lines(*visit), from); !taken)
          return std::unexpected(taken.error());
        nlohmann::json answer = visit_json(*visit, show_mobile);
        answer["order_id"] = *order_id;
        return answer;
      });
}

// The refund step answers nullopt when the uses are given back; a storage failure becomes the
// outer error text, a not-found refusal becomes kNotFound, and any other refusal becomes
// kBadRequest with its text.
void register_visit_refund() {
  order::register_refund_step(
      order::kTypeUseCard,
      [](db::Database& tx, const http::Caller& caller, const order::RefundedOrder& o,
         std::int64_t now_ms) -> std::expected<std::optional<http::ApiError>, std::string> {
        core::MovementSource from{.store_id = caller.store_id,
                                  .operator_id = caller.user_id,
                                  .order_id = o.id,
                                  .voucher_id = {},
                                  .at_ms = now_ms};
        auto given = card_ledger::give_back_uses(tx, o.id, from);
        if (given) return std::nullopt;
        if (given.error().kind == core::Refusal::Kind::kStorage) return std::unexpected(given.error().text);
        return http::ApiError{
            given.error().kind == core::Refusal::Kind::kNotFound ? http::kNotFound : http::kBadRequest,
            given.error().text};
      });
}

}  // namespace tolvane::card_redeem
