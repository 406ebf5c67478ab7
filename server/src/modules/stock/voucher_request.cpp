/*
 * Turns a voucher body into a VoucherRequest and stops at the first problem found. Head fields are
 * read first, with defaults for the method and the date, and the method must be one
 * product::hand_method accepts for the direction. Each product line then goes through read_line,
 * and the booking key is read last. voucher_fingerprint hashes the parsed head and lines, so a
 * repeat under the same key can be compared with the first request.
 */
#include "modules/stock/voucher_request.h"

#include <fmt/format.h>

#include "auth/token.h"
#include "core/amount_bounds.h"
#include "core/clock.h"
#include "core/text_check.h"
#include "core/text_rules.h"
#include "http/fields.h"
#include "http/money_field.h"
#include "modules/booking/booking_keys.h"

namespace tolvane::stock {

namespace {

std::expected<product::VoucherLine, http::ApiError> read_line(const nlohmann::json& p,
                                                              std::string_view noun) {
  if (!p.is_object()) return http::bad_request("产品明细格式不正确");
  http::Fields f(p);
  // A missing quantity reads as 0 and is rejected below.
  product::VoucherLine line{f.integer("product_id"), f.optional_integer("quantity").value_or(0), 0};
  if (auto e = f.error()) return std::unexpected(*e);
  if (line.quantity < 1) return http::bad_request(fmt::format("请输入有效的{}数量", noun));
  // The cap on a single line is kMaxVoucherQuantity, 99,999.
  if (line.quantity > kMaxVoucherQuantity) return http::bad_request("数量过大");
  auto price = http::read_money(p, "price", "单价");
  if (!price) return std::unexpected(price.error());
  // An absent price counts as 0.
  line.price = price->value_or(0);
  // Quantity times price stays within one order's bound, so a voucher's
  // total is far from overflowing.
  auto worth = core::checked_mul(line.price, line.quantity);
  if (!worth || *worth > core::kMaxOrderFen) return http::bad_request("单价过大");
  return line;
}

}  // namespace

std::expected<VoucherRequest, http::ApiError> read_voucher_request(const nlohmann::json& body,
                                                                   std::string_view direction,
                                                                   std::int64_t now_ms) {
  if (!body.is_object()) return http::bad_request("请求格式不正确");
  // The noun only shapes the messages; any direction other than "in" uses the outbound word.
  const std::string_view noun = direction == "in" ? "入库" : "出库";
  VoucherRequest r;
  r.head.direction = std::string(direction);
  http::Fields f(body);
  // Without a sub_type, inbound defaults to "purchase" and outbound to "damage".
  r.head.sub_type = f.optional_text("sub_type", direction == "in" ? "purchase" : "damage");
  std::string date = f.optional_text("date");
  r.head.remark = f.optional_text("remark");
  if (auto e = f.error()) return std::unexpected(*e);
  if (!product::hand_method(direction, r.head.sub_type))
    return http::bad_request(fmt::format("{}方式不正确", noun));
  // An empty date takes the same now_ms the caller uses for the booking.
  if (date.empty()) {
    r.head.date_ms = now_ms;
  } else {
    auto at = core::local_time_ms(date);
    if (!at) return http::bad_request("时间格式不正确");
    r.head.date_ms = *at;
  }
  if (!core::is_clean_text(r.head.remark)) return http::bad_request("备注含有无效字符");
  // The limit counts characters with char_count, not bytes, so 50 Chinese characters pass.
  if (core::char_count(r.head.remark) > kMaxRemarkChars) return http::bad_request("备注不能超过50个字符");

  // A missing products field becomes an empty array and is refused as having no product.
  const nlohmann::json& products = body.value("products", nlohmann::json::array());
  if (!products.is_array() || products.empty()) return http::bad_request("请添加至少一个产品");
  // The line count is checked before any line is read.
  if (products.size() > kMaxVoucherLines) return http::bad_request("单据产品过多");
  // Lines keep the order they were sent in, and the first bad line rejects the whole voucher.
  for (const nlohmann::json& p : products) {
    auto line = read_line(p, noun);
    if (!line) return std::unexpected(line.error());
    r.lines.push_back(*line);
  }
  auto key = booking::read_booking_key(body);
  // The booking key's own error text is passed on to the caller.
  if (!key) return http::bad_request(key.error().text);
  r.booking_key = *key;
  return r;
}

std::string voucher_fingerprint(const VoucherRequest& r) {
  nlohmann::json lines = nlohmann::json::array();
  // Each line becomes [product_id, quantity, price] in sent order, so the same lines in another
  // order give a different fingerprint.
  for (const product::VoucherLine& l : r.lines) lines.push_back({l.product_id, l.quantity, l.price});
  nlohmann::json what = {{"direction", r.head.direction},
                         {"sub_type", r.head.sub_type},
                         {"date", r.head.date_ms},
                         {"remark", r.head.remark},
                         {"lines", lines}};
  return auth::sha256_hex(what.dump());
}

}  // namespace tolvane::stock
