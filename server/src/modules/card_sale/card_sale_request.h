#pragma once
// The body of a card sale ("/api/store/deal/applyCard"): the customer,
// payment, remark and photos as every deal has them, and the mode's own
// form. All three forms travel in every request; only the mode's is read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/api_result.h"
#include "modules/commission/staff_credits.h"
#include "modules/deal/deal_request.h"

namespace tolvane::card_sale {

enum class Mode { kCard = 1, kTopUp = 2, kAddUses = 3 };

struct AddedUses {
  std::int64_t product_id = 0;
  std::int64_t number = 1;
};

struct CardSaleRequest {
  deal::DealRequest common;  // member, payment, submit, images, remark
  Mode mode = Mode::kCard;
  std::int64_t card_id = 0;           // mode 1: the template
  std::optional<std::int64_t> price;  // mode 1: the price typed on the line
  std::int64_t top_up_amount = 0;     // mode 2: credited
  std::int64_t received = 0;          // modes 2 and 3: amount received
  std::vector<AddedUses> uses;        // mode 3
  // The staff credited with the sale's one line, as the counter sends them.
  std::vector<commission::StaffCredit> staffs;
  std::string booking_key;  // empty: an older page without one
  // The request's content that a repeated booking key must match.
  std::string fingerprint;
};

std::expected<CardSaleRequest, http::ApiError> read_card_sale_request(const nlohmann::json& body);

}  // namespace tolvane::card_sale
