#pragma once
// The staff credited with a line, as the counter sends them (`staffs`: `id`,
// `is_appoint`, and on a booking `commission` with `is_manual`), and their
// shares computed from the rules of their positions.
#include <cstdint>
#include <expected>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "http/api_result.h"
#include "modules/commission/commission_math.h"

namespace tolvane::commission {

struct StaffCredit {
  std::int64_t staff_id = 0;
  bool designated = false;
  bool manual = false;
  std::int64_t manual_commission = 0;  // fen, what the cashier typed (reward included)
};

// At most this many staff on one line.
inline constexpr std::size_t kMaxStaffPerLine = 20;

std::expected<std::vector<StaffCredit>, http::ApiError> read_staff_credits(const nlohmann::json& staffs);

struct CreditedShare {
  std::int64_t staff_id = 0;
  std::string staff_name;
  StaffCredit credit;
  Share share;  // commission replaced by the manual one where typed
};

// Each credited employee's share of a line of the given item; refuses staff
// who are not employees of the store.
std::expected<std::vector<CreditedShare>, http::ApiError> credit_line(
    db::Database& db, std::int64_t store_id, std::int64_t kind, std::int64_t item_id, const Line& line,
    const std::vector<StaffCredit>& credits);

}  // namespace tolvane::commission
