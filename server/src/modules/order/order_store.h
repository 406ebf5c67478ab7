#pragma once
// Booking an order: one row with the figures of the sale and one row per
// line, written inside the caller's transaction.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace tolvane::order {

inline constexpr int kTypeNormal = 1;  // product and service sale
// Card sales: a card of a template ("办卡"), a top-up ("充值") and extra
// uses ("充次").
inline constexpr int kTypeCardSale = 2;
inline constexpr int kTypeTopUp = 3;
inline constexpr int kTypeAddUses = 4;
// A sale by amount alone ("快捷收款"): no product lines; its one line is
// the amount itself.
inline constexpr int kTypeQuickAmount = 5;
// Uses or balance taken from a held card at the counter ("扣卡").
inline constexpr int kTypeUseCard = 6;

struct NewOrderLine {
  std::int64_t product_id = 0;
  int type = 1;
  std::string product_name;
  std::int64_t price = 0;
  std::int64_t original_price = 0;
  std::int64_t number = 1;
  std::int64_t total_price = 0;
  std::int64_t deduct_amount = 0;
  std::int64_t grade_discount = 0;
  bool is_custom_price = false;
  // A card-sale line has no product: it names the template sold (none for
  // a top-up or extra uses) and is kept in order_card_lines.
  bool card_line = false;
  std::optional<std::int64_t> card_id;
};

struct NewOrder {
  // Taken beforehand (reserve_order_id) when movements naming the order are
  // booked before it; else taken as it is written.
  std::optional<std::int64_t> id;
  std::int64_t store_id = 0;
  int type = kTypeNormal;
  std::optional<std::int64_t> member_id;
  std::string member_name, member_mobile, member_avatar;
  std::int64_t operator_id = 0;
  std::string remark;
  std::vector<std::string> images;
  std::int64_t total_original_price = 0, deduct_amount = 0, grade_discount_price = 0, change_give = 0,
               card_deduct = 0, integral_deduct = 0, use_integral = 0, balance = 0;
  std::int64_t coupon_id = 0;
  std::string coupon_name;
  std::int64_t coupon_discount = 0, pay_amount = 0;
  std::optional<std::int64_t> payment_id;
  std::string payment_name;
  std::int64_t created_at = 0;
  std::vector<NewOrderLine> lines;
};

// The id of an order about to be booked. A booking books its movements
// under it first and writes the order last, so the store's day counter (its
// number) is held for the shortest time.
std::expected<std::int64_t, std::string> reserve_order_id(db::Database& tx);

// Answers the new order's id; its number is the day and the order's place in
// that day at the store (yyMMdd + at least four digits). `line_ids`, when
// given, receives the id of each line's row, in the order of `order.lines`.
std::expected<std::int64_t, std::string> insert_order(db::Database& tx, const NewOrder& order,
                                                      std::vector<std::int64_t>* line_ids = nullptr);

}  // namespace tolvane::order
