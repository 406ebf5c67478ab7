#pragma once
// The body of a normal deal, read and checked: amounts in fen, every field
// the counter sends.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/api_result.h"
#include "modules/commission/staff_credits.h"

namespace tolvane::deal {

struct RequestLine {
  std::int64_t product_id = 0;
  std::int64_t price = 0;
  std::int64_t number = 1;
  bool is_custom_price = false;
  // The staff credited with the line, as the counter sends them.
  std::vector<commission::StaffCredit> staffs;
};

struct DealRequest {
  std::optional<std::int64_t> member_id;  // absent for a walk-in customer
  std::string member_name;
  std::string member_mobile;
  // The balance the counter showed; a commit takes no more than this from
  // the stored balance, so a balance spent meanwhile refuses the sale.
  std::optional<std::int64_t> shown_balance;
  std::optional<std::int64_t> payment_id;
  std::string payment_name;
  std::vector<RequestLine> lines;
  bool submit = false;
  bool use_integral = false;
  std::int64_t coupon_id = 0;
  std::int64_t change_give = 0;
  std::vector<std::string> images;
  std::string remark;
  // Made once per checkout by the counter; a repeat books nothing new.
  std::optional<std::string> booking_key;
  // A sale by amount alone: its one line (no product) is the amount.
  bool quick_amount = false;
};

std::expected<DealRequest, http::ApiError> read_deal_request(const nlohmann::json& body);

// A quick amount's body: the common fields and `price`, the amount (above 0,
// within one order's bound), as the request's one line.
std::expected<DealRequest, http::ApiError> read_quick_amount_request(const nlohmann::json& body);

// Names what the request books (customer, lines with their staff, payment, coupon, points,
// discount, photos, remark) and nothing else, so a retry of the same
// checkout matches its first booking and another cart does not.
std::string deal_fingerprint(const DealRequest& request);

}  // namespace tolvane::deal
