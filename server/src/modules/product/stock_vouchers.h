#pragma once
// Stock vouchers: the documents the stock ledger's movements belong to. A
// voucher by hand (purchase, overflow, damage, ...) moves its lines' stock
// itself; a booking that moves stock (a sale, its refund, a new product, an
// edit of the product form's stock) gets its voucher made on its first
// movement. server/STOCK.md has the methods and the rules.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/movement.h"
#include "core/refusal.h"
#include "db/database.h"

namespace tolvane::product {

struct VoucherHead {
  std::string direction;  // "in" or "out"
  std::string sub_type;
  std::int64_t date_ms = 0;
  std::string remark;
};

struct VoucherLine {
  std::int64_t product_id = 0;
  std::int64_t quantity = 0;  // at least 1
  std::int64_t price = 0;     // fen per unit
};

struct PostedVoucher {
  std::int64_t id = 0;
  std::string order_no;
};

// The methods a voucher by hand may name in each direction.
bool hand_method(std::string_view direction, std::string_view sub_type);
// The method's display text, or the code itself for one we do not know.
std::string sub_type_text(std::string_view sub_type);

// Books a voucher by hand with its lines, inside the caller's transaction.
// A line of a product that is not the store's goods is refused, and an
// outbound line beyond the stock with "「name」库存不足".
core::Result<PostedVoucher> post_voucher(db::Database& tx, const VoucherHead& head,
                                         const std::vector<VoucherLine>& lines,
                                         const core::MovementSource& from);

// The voucher a booking's movement of `kind` and signed `amount` belongs
// to: the one its order already has in that direction, else a new one.
core::Result<std::int64_t> booking_voucher(db::Database& tx, std::string_view kind, std::int64_t amount,
                                           const core::MovementSource& from);

}  // namespace tolvane::product
