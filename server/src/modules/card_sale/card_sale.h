#pragma once
// Pricing and booking a card sale. The service prices it: a template's
// price (or the price the cashier typed on the line), or the amount
// received for a top-up or extra uses. Booking writes one order and the
// card ledger and balance movements in one transaction, once per key.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "http/api_result.h"
#include "http/request_context.h"
#include "modules/card/card_template.h"
#include "modules/card_ledger/held_cards.h"
#include "modules/card_sale/card_sale_request.h"
#include "modules/order/order_store.h"

namespace tolvane::card_sale {

// The customer as stored, when the counter named one or typed a mobile a
// member of the brand holds.
struct Customer {
  std::optional<std::int64_t> id;
  std::string name, mobile, avatar;
  std::int64_t balance = 0;
  std::optional<std::int64_t> grade_id;
};

// The points movements of what a card sale's payment earned, and of their
// taking back by its refund.
inline constexpr const char* kEarnedPoints = "card_sale";
inline constexpr const char* kRefundEarnedPoints = "refund_card_sale";

inline int order_type(Mode mode) {
  return mode == Mode::kCard    ? order::kTypeCardSale
         : mode == Mode::kTopUp ? order::kTypeTopUp
                                : order::kTypeAddUses;
}

// Uses bought (a count, shared-count or time card, extra uses) are a
// purchase in the member's totals; money put on the balance (a stored-value
// card, a top-up) is not, since it counts as a purchase when it is spent.
inline bool is_purchase(int order_type, int card_type) {
  return order_type == order::kTypeAddUses ||
         (order_type == order::kTypeCardSale && card_type != card::kStoredValue);
}

struct PricedSale {
  Customer customer;
  std::optional<card::CardTemplate> card;     // mode 1
  std::vector<card_ledger::OpenedItem> uses;  // mode 3
  std::string line_name;
  std::int64_t line_id = 1;
  int line_type = 3;
  std::int64_t price = 0, original_price = 0;  // charged; listed or credited
};

// Reads what the sale needs and prices it; refusals are the client's texts.
std::expected<PricedSale, http::ApiError> price_card_sale(db::Database& db, const http::Caller& caller,
                                                          const CardSaleRequest& request);

// The deal answer the counter reads (every deduction 0: a card sale has
// none), with `order_id` once booked.
nlohmann::json card_sale_result(const PricedSale& sale, std::optional<std::int64_t> order_id);

http::ApiResult commit_card_sale(db::Database& db, const http::Caller& caller, const CardSaleRequest& request,
                                 std::int64_t now_ms);

// Registers how a card-sale order is refunded.
void register_card_sale_refunds();

}  // namespace tolvane::card_sale
