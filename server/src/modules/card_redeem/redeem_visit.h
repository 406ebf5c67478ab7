#pragma once
// A visit settled against a held card: the member, the card and the
// services redeemed, priced at the services' list prices (what the card
// covers), and how it is booked.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/refusal.h"
#include "db/database.h"
#include "http/request_context.h"
#include "modules/card_ledger/card_uses.h"
#include "modules/deal/deal_request.h"

namespace tolvane::card_redeem {

struct VisitLine {
  std::int64_t product_id = 0;
  std::string name;
  int type = 2;
  std::int64_t price = 0;  // fen, the product's list price
  std::int64_t number = 1;
  std::int64_t total = 0;
};

struct Visit {
  std::int64_t member_id = 0;
  std::string member_name, member_mobile, member_avatar;
  std::int64_t balance = 0;
  card_ledger::RedeemableCard card;
  std::vector<VisitLine> lines;
  std::int64_t total = 0;
};

// Reads the member, the card and the services as stored now; refuses a card
// of another member, an expired or refunded card, a service the card does
// not cover and more uses than are left.
core::Result<Visit> load_visit(db::Database& db, const http::Caller& caller, const deal::DealRequest& request,
                               std::int64_t held_card_id, std::int64_t now_ms);

// The counter's figures: the card covers the whole visit, nothing is due.
nlohmann::json visit_json(const Visit& visit, bool show_mobile);

// Books the visit once per booking key: the order, then the uses off the
// card, all in one transaction.
core::Result<nlohmann::json> commit_visit(db::Database& db, const http::Caller& caller,
                                          const deal::DealRequest& request, std::int64_t held_card_id,
                                          std::int64_t now_ms, bool show_mobile);

// An order of a visit gives its uses back when refunded.
void register_visit_refund();

}  // namespace tolvane::card_redeem
