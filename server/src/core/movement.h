#pragma once
// The shape every ledger movement shares, whichever module owns the ledger
// (balance, points, purchase totals, stock, coupons; card uses and staff
// commissions take the same shape): what moved and why, and who moved it for
// which order or voucher at which time. The owning module adds the subject
// (member, product, coupon copy, card, staff) and the value after the move.
#include <cstdint>
#include <optional>
#include <string>

namespace tolvane::core {

struct MovementSource {
  std::int64_t store_id = 0;
  std::optional<std::int64_t> operator_id;
  std::optional<std::int64_t> order_id;
  std::optional<std::int64_t> voucher_id;
  std::int64_t at_ms = 0;
};

struct Movement {
  std::string kind;
  std::int64_t amount = 0;  // signed: what the ledger gains
  std::string remark;
};

}  // namespace tolvane::core
