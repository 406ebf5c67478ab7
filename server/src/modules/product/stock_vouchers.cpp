/*
 * Creates and numbers stock vouchers and maps movement kinds to voucher methods. post_voucher
 * books a manual voucher and moves each line's stock against it. booking_voucher gives a sale,
 * refund or form edit a voucher the first time that order moves stock in a direction.
 * insert_voucher fills in the order number from the new id when none is supplied.
 */
#include "modules/product/stock_vouchers.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "core/clock.h"
#include "modules/product/stock_ledger.h"

namespace tolvane::product {

namespace {

// One voucher method: its stored code, display text, direction ("in" or "out"), and whether a
// manual voucher may use it.
struct Method {
  std::string_view code;
  std::string_view text;
  std::string_view direction;
  bool by_hand;
};

// Looked up by a linear scan over code. A code not listed here is rejected by hand_method and
// shown as-is by sub_type_text.
constexpr std::array<Method, 13> kMethods{{
    {"purchase", "采购入库", "in", true},
    {"init", "初始化库存入库", "in", false},
    {"return", "退货入库", "in", false},
    {"overflow", "库存报溢", "in", true},
    {"other_in", "其他入库", "in", true},
    {"distribute_in", "配销入库", "in", false},
    {"consume_store", "销售出库-门店", "out", false},
    {"consume_online", "销售出库-网店", "out", false},
    {"point_exchange", "积分兑换出库", "out", false},
    {"group_buy", "拼团出库", "out", false},
    {"damage", "报损出库", "out", true},
    {"other_out", "其他出库", "out", true},
    {"distribute_out", "配销出库", "out", false},
}};

// The method a booking's movement is recorded under.
std::string booking_method(std::string_view kind, std::int64_t amount) {
  // An "edit" maps by its sign: +5 becomes "overflow" and -5 becomes "damage". Kinds not mapped,
  // such as a voucher's own sub_type, pass through unchanged.
  if (kind == "sale") return "consume_store";
  if (kind == "refund") return "return";
  if (kind == "initial") return "init";
  if (kind == "edit") return amount > 0 ? "overflow" : "damage";
  return std::string(kind);
}

// The voucher stores the operator's name as it reads at booking time. No operator, or an id with
// no user row, gives an empty name.
core::Result<std::string> operator_name(db::Database& tx, const core::MovementSource& from) {
  if (!from.operator_id) return std::string();
  auto user = tx.query_one("SELECT name FROM users WHERE id = ?", {*from.operator_id});
  if (!user) return core::storage_failure(user.error());
  return *user ? (*user)->text("name") : std::string();
}

// "RK" or "CK", the recording day and the voucher's id: unique and sortable.
std::string voucher_number(std::string_view direction, std::int64_t id, std::int64_t at_ms) {
  // Keeps the first ten characters of the formatted time and drops the dashes. The id is
  // zero-padded to six digits, so id 42 gives "000042" after the day.
  std::string day = core::format_time(at_ms).substr(0, 10);
  std::erase(day, '-');
  return fmt::format("{}{}{:06}", direction == "in" ? "RK" : "CK", day, id);
}

// Fields for one new voucher row. A manual voucher takes its date from the head, while a booking
// uses the time it is made.
struct NewVoucher {
  std::string direction;
  std::string sub_type;
  std::int64_t date_ms = 0;
  std::string remark;
  std::string order_no;  // empty: numbered after its id
};

// The number comes from the id, and the id exists only after the INSERT. So an unnumbered voucher
// is first inserted with an empty order_no and then updated.
core::Result<PostedVoucher> insert_voucher(db::Database& tx, const NewVoucher& v,
                                           const core::MovementSource& from) {
  auto name = operator_name(tx, from);
  if (!name) return std::unexpected(name.error());
  auto inserted = tx.query(
      "INSERT INTO stock_vouchers (store_id, direction, sub_type, order_no, order_id, user_id, "
      "operator_name, "
      "remark, date_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      {from.store_id, v.direction, v.sub_type, v.order_no, db::nullable(from.order_id),
       db::nullable(from.operator_id), *name, v.remark, v.date_ms, from.at_ms});
  if (!inserted) return core::storage_failure(inserted.error());
  PostedVoucher posted{inserted->front().integer("id"), v.order_no};
  if (posted.order_no.empty()) {
    posted.order_no = voucher_number(v.direction, posted.id, from.at_ms);
    auto numbered =
        tx.query("UPDATE stock_vouchers SET order_no = ? WHERE id = ?", {posted.order_no, posted.id});
    if (!numbered) return core::storage_failure(numbered.error());
  }
  return posted;
}

}  // namespace

// True only if the method is in the table, is marked for manual use, and matches the direction.
// For example, ("out", "purchase") is false.
bool hand_method(std::string_view direction, std::string_view sub_type) {
  for (const Method& m : kMethods)
    if (m.code == sub_type) return m.by_hand && m.direction == direction;
  return false;
}

std::string sub_type_text(std::string_view sub_type) {
  for (const Method& m : kMethods)
    if (m.code == sub_type) return std::string(m.text);
  return std::string(sub_type);
}

// Every line moves stock with voucher_id set, so log_stock does not make a second voucher. The
// loop stops at the first failing line, and earlier lines are already written in `tx`.
core::Result<PostedVoucher> post_voucher(db::Database& tx, const VoucherHead& head,
                                         const std::vector<VoucherLine>& lines,
                                         const core::MovementSource& from) {
  auto voucher = insert_voucher(tx, {head.direction, head.sub_type, head.date_ms, head.remark, ""}, from);
  if (!voucher) return voucher;
  core::MovementSource on_voucher = from;
  on_voucher.voucher_id = voucher->id;
  // Quantities are positive, so outbound lines become negative movements. For example, quantity 3
  // on an "out" voucher gives -3.
  const std::int64_t sign = head.direction == "in" ? 1 : -1;
  for (const VoucherLine& line : lines) {
    auto goods =
        tx.query_one("SELECT type FROM products WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                     {line.product_id, from.store_id});
    if (!goods) return core::storage_failure(goods.error());
    // Only live goods (type 1) of this store are accepted; any other type is answered as a missing
    // product.
    if (!*goods || (*goods)->integer("type") != 1) return core::missing("产品不存在");
    auto moved = move_stock_at(tx, line.product_id, {head.sub_type, sign * line.quantity, head.remark},
                               line.price, on_voucher);
    if (!moved) return std::unexpected(moved.error());
  }
  return voucher;
}

core::Result<std::int64_t> booking_voucher(db::Database& tx, std::string_view kind, std::int64_t amount,
                                           const core::MovementSource& from) {
  // A zero amount counts as "out", but the ledger never asks for a voucher for a zero change.
  const std::string direction = amount > 0 ? "in" : "out";
  std::string order_no;
  // An order keeps at most one voucher per direction. Every line of a sale joins the same outbound
  // voucher, numbered after the order's order_number.
  if (from.order_id) {
    auto held =
        tx.query_one("SELECT id FROM stock_vouchers WHERE order_id = ? AND direction = ? AND store_id = ?",
                     {*from.order_id, direction, from.store_id});
    if (!held) return core::storage_failure(held.error());
    if (*held) return (*held)->integer("id");
    auto order = tx.query_one("SELECT order_number FROM orders WHERE id = ?", {*from.order_id});
    if (!order) return core::storage_failure(order.error());
    if (*order) order_no = (*order)->text("order_number");
  }
  // Without an order, order_no stays empty, so insert_voucher numbers the voucher after its id.
  auto made = insert_voucher(tx, {direction, booking_method(kind, amount), from.at_ms, "", order_no}, from);
  if (!made) return std::unexpected(made.error());
  return made->id;
}

}  // namespace tolvane::product
