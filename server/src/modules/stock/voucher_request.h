#pragma once
// The body of a voucher by hand ("/api/store/stock/inbound" and
// ".../outbound"): method, time, remark and product lines, checked and
// bounded before anything is booked.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/api_result.h"
#include "modules/product/stock_vouchers.h"

namespace tolvane::stock {

struct VoucherRequest {
  product::VoucherHead head;
  std::vector<product::VoucherLine> lines;
  std::optional<std::string> booking_key;
};

inline constexpr std::size_t kMaxVoucherLines = 200;
inline constexpr std::int64_t kMaxVoucherQuantity = 99'999;
inline constexpr std::size_t kMaxRemarkChars = 50;

std::expected<VoucherRequest, http::ApiError> read_voucher_request(const nlohmann::json& body,
                                                                   std::string_view direction,
                                                                   std::int64_t now_ms);

// What a booking key's voucher was: a repeat under the key must be the same.
std::string voucher_fingerprint(const VoucherRequest& r);

}  // namespace tolvane::stock
