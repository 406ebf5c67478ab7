/*
 * Reads the applyCard body into a CardSaleRequest, stopping at the first invalid field with a bad
 * request. The common deal fields go through the deal reader with the top-level products removed;
 * then the mode, the mode's own form, the staff credits and the booking key are read. Alongside
 * the request it builds a fingerprint object from the fields that decide the sale and dumps it to
 * a string.
 */
#include "modules/card_sale/card_sale_request.h"

#include "core/amount_bounds.h"
#include "http/fields.h"
#include "http/money_field.h"
#include "modules/booking/booking_keys.h"

namespace tolvane::card_sale {

namespace {

// Upper bound on the uses added to one product.
constexpr std::int64_t kMaxUses = 99999;
// Upper bound on the number of products in one add-uses request.
constexpr std::size_t kMaxServices = 100;

std::expected<std::int64_t, http::ApiError> positive_money(const nlohmann::json& form, const char* field,
                                                           const char* missing, const char* label) {
  auto fen = http::read_money(form, field, label);
  if (!fen) return std::unexpected(fen.error());
  // A missing amount and a zero or negative one both get the caller's "missing" message.
  if (!*fen || **fen <= 0) return http::bad_request(missing);
  if (**fen > core::kMaxOrderFen) return http::bad_request(core::kOrderTooLarge);
  return **fen;
}

std::expected<void, http::ApiError> read_uses(const nlohmann::json& form, CardSaleRequest& r) {
  // An absent products list defaults to an empty array and is refused as "nothing chosen".
  const nlohmann::json& list = form.value("products", nlohmann::json::array());
  if (!list.is_array() || list.empty()) return http::bad_request("请选择充值项目");
  if (list.size() > kMaxServices) return http::bad_request("充次项目过多");
  for (const nlohmann::json& p : list) {
    if (!p.is_object()) return http::bad_request("充次项目格式不正确");
    http::Fields f(p);
    // The number defaults to 1 when absent.
    AddedUses uses{f.integer("product_id"), f.optional_integer("number").value_or(1)};
    if (auto e = f.error()) return std::unexpected(*e);
    if (uses.number < 1) return http::bad_request("充次次数至少为 1");
    if (uses.number > kMaxUses) return http::bad_request("充次次数不能超过 99999");
    r.uses.push_back(uses);
  }
  return {};
}

}  // namespace

std::expected<CardSaleRequest, http::ApiError> read_card_sale_request(const nlohmann::json& body) {
  if (!body.is_object()) return http::bad_request("请求格式不正确");
  // The common fields read as every deal reads them; a card sale has no
  // product list of its own at the top.
  nlohmann::json common = body;
  // Without this erase, the deal reader would read the add-uses products list as its own.
  common.erase("products");
  auto base = deal::read_deal_request(common);
  if (!base) return std::unexpected(base.error());
  CardSaleRequest r;
  r.common = std::move(*base);
  // The type may be a string or a number. A number is dumped to text, so 2 and "2" both give "2",
  // while 2.0 dumps as "2.0" and is refused. An absent type means a card sale.
  std::string mode = body.value("type", nlohmann::json("1")).is_string()
                         ? body.value("type", std::string("1"))
                         : body.value("type", nlohmann::json(1)).dump();
  if (mode == "1")
    r.mode = Mode::kCard;
  else if (mode == "2")
    r.mode = Mode::kTopUp;
  else if (mode == "3")
    r.mode = Mode::kAddUses;
  else
    return http::bad_request("办卡类型不正确");

  // An absent member or payment is fingerprinted as 0.
  nlohmann::json fingerprint{{"type", mode},
                             {"member", r.common.member_id.value_or(0)},
                             {"mobile", r.common.member_mobile},
                             {"payment", r.common.payment_id.value_or(0)}};
  if (r.mode == Mode::kCard) {
    http::Fields f(body);
    // An absent card_id reads as 0 and is refused just below.
    r.card_id = f.optional_integer("card_id").value_or(0);
    if (auto e = f.error()) return std::unexpected(*e);
    if (r.card_id <= 0) return http::bad_request("请选择卡项");
    auto price = http::read_money(body, "pay_amount", "售价");
    if (!price) return std::unexpected(price.error());
    r.price = *price;
    if (r.price && *r.price > core::kMaxOrderFen) return http::bad_request(core::kOrderTooLarge);
    fingerprint["card"] = r.card_id;
    // -1 marks "no typed price" in the fingerprint, so a request that sends a typed price never
    // matches one that uses the template price.
    fingerprint["price"] = r.price.value_or(-1);
  } else {
    const char* form_name = r.mode == Mode::kTopUp ? "amount_form" : "times_form";
    // An absent form is an empty object, so its amounts are reported as missing rather than
    // malformed.
    const nlohmann::json& form = body.value(form_name, nlohmann::json::object());
    if (!form.is_object()) return http::bad_request("请求格式不正确");
    if (r.mode == Mode::kTopUp) {
      auto amount = positive_money(form, "amount", "请输入充值金额和实收金额", "充值金额");
      if (!amount) return std::unexpected(amount.error());
      r.top_up_amount = *amount;
    } else if (auto uses = read_uses(form, r); !uses) {
      return std::unexpected(uses.error());
    }
    auto received = positive_money(
        form, "price", r.mode == Mode::kTopUp ? "请输入充值金额和实收金额" : "请输入实收金额", "实收金额");
    if (!received) return std::unexpected(received.error());
    r.received = *received;
    // In top-up mode no uses are read and the uses key stays absent; in add-uses mode the amount
    // is 0.
    fingerprint["amount"] = r.top_up_amount;
    fingerprint["received"] = r.received;
    for (const AddedUses& u : r.uses) fingerprint["uses"].push_back({u.product_id, u.number});
  }
  auto staffs = commission::read_staff_credits(body.value("staffs", nlohmann::json::array()));
  if (!staffs) return std::unexpected(staffs.error());
  r.staffs = std::move(*staffs);
  // Added only when credited, so a sale booked before staff were credited
  // keeps the fingerprint it was stored under.
  for (const commission::StaffCredit& s : r.staffs)
    fingerprint["staffs"].push_back({s.staff_id, s.designated, s.manual, s.manual ? s.manual_commission : 0});
  auto key = booking::read_booking_key(body);
  if (!key) return http::bad_request(key.error().text);
  // An empty key is how older pages sent none.
  r.booking_key = key->value_or("");
  // nlohmann::json objects keep their keys sorted, so the dumped fingerprint does not depend on
  // the order of the insertions above.
  r.fingerprint = fingerprint.dump();
  return r;
}

}  // namespace tolvane::card_sale
