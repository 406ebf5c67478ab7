#pragma once
// The commission ledger: what each credited employee earned on each order
// line, as append-only movements — `sale` when the order is booked, `refund`
// (the same figures negated) when it is refunded.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/refusal.h"
#include "db/database.h"
#include "modules/commission/staff_credits.h"

namespace tolvane::commission {

// Who booked which order when; every movement of one booking carries it.
struct Booking {
  std::int64_t store_id = 0;
  std::optional<std::int64_t> operator_id;
  std::int64_t order_id = 0;
  std::int64_t at_ms = 0;
};

// `order_line_id` is absent for a line the order keeps in its totals only
// (a quick amount's).
std::expected<void, std::string> book_line(db::Database& tx, const Booking& from,
                                           std::optional<std::int64_t> order_line_id,
                                           const std::vector<CreditedShare>& shares);

// Shares one booked line among the staff credited with it, by the rules of
// their positions for the item (`kind`, `item_id`), and books the shares;
// refuses staff who are not the store's employees.
core::Result<void> credit_booked_line(db::Database& tx, const Booking& from,
                                      std::optional<std::int64_t> order_line_id, std::int64_t kind,
                                      std::int64_t item_id, const Line& line,
                                      const std::vector<StaffCredit>& staffs);

// Negates every sale movement of the order not reversed yet.
std::expected<void, std::string> reverse_order(db::Database& tx, const Booking& from);

// The staff of each line of an order as the order detail shows them
// (`staff_id`, `staff_name`, `performance`, `commission`, ...), by line id
// (0 for a line without a row of its own).
std::expected<std::map<std::int64_t, nlohmann::json>, std::string> staffs_by_line(db::Database& db,
                                                                                  std::int64_t order_id);

}  // namespace tolvane::commission
