#pragma once
// Points exchange: a member takes an exchangeable product for its points
// price, booked as an order of its own (type 7) with the points and the
// goods' stock moved through their ledgers, once per booking key. A refund
// of that order gives both back.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/refusal.h"
#include "db/database.h"
#include "http/request_context.h"

namespace tolvane::deal {

struct ExchangeRequest {
  std::int64_t member_id = 0;
  std::int64_t product_id = 0;
  std::int64_t number = 1;
  std::optional<std::string> booking_key;
};

// `member` ({id}), `product_id`, `number` (1 to 999) and the optional
// `booking_key`.
core::Result<ExchangeRequest> read_exchange_request(const nlohmann::json& body);

// Answers {order_id, integral (points spent), integral_after}; a repeat under
// the same key answers the first booking and books nothing.
core::Result<nlohmann::json> book_exchange(db::Database& db, const http::Caller& caller,
                                           const ExchangeRequest& request, std::int64_t now_ms);

// Registers how a refund of an exchange order gives the points and the goods
// back.
void register_exchange_refund();

}  // namespace tolvane::deal
