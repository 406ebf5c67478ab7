/*
 * Reads a deal's JSON body into a DealRequest, checking each field and turning bad input into a
 * bad-request error that carries the counter's message. read_deal_request reads the member, the
 * lines, the payment, the two flags, the coupon, the order discount, the images, the remark and
 * the booking key in that order, and stops at the first failure. read_quick_amount_request runs it
 * on a copy of the body with no products and no change_give, then adds one line without a product
 * that carries the amount. deal_fingerprint hashes what a booking depends on, so a repeated
 * checkout can be matched to its first booking.
 */
#include "modules/deal/deal_request.h"

#include "auth/token.h"
#include "core/amount_bounds.h"
#include "http/fields.h"
#include "http/money_field.h"
#include "modules/booking/booking_keys.h"

namespace tolvane::deal {

namespace {

// A products array longer than this is refused before any line is read.
constexpr std::int64_t kMaxLines = 200;
constexpr std::int64_t kMaxNumber = 99999;
// Counted in UTF-8 characters by utf8_length, not in bytes.
constexpr std::size_t kMaxRemark = 150;

// Takes a JSON number through http::whole_number, or a string of digits with an optional leading
// minus; "", "-", "+4", "1.5" and " 7" all give nullopt, as does any other JSON type.
std::optional<std::int64_t> whole_number(const nlohmann::json& v) {
  if (v.is_number()) return http::whole_number(v);
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    // At most 15 characters, so at most 15 digits, which keeps std::stoll far inside int64 and
    // stops it from throwing out_of_range.
    if (s.empty() || s.size() > 15) return std::nullopt;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return std::nullopt;
    for (std::size_t k = i; k < s.size(); ++k)
      if (s[k] < '0' || s[k] > '9') return std::nullopt;
    return std::stoll(s);
  }
  return std::nullopt;
}

// Counts every byte that is not a continuation byte (10xxxxxx), which is one per code point in
// valid UTF-8: "备注" is 6 bytes but counts 2.
std::size_t utf8_length(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// An absent or null member, or one whose id is null, absent or 0, leaves member_id empty and is
// read as a walk-in. A negative or unreadable id is refused.
std::expected<void, http::ApiError> read_member(const nlohmann::json& body, DealRequest& r) {
  auto it = body.find("member");
  if (it == body.end() || it->is_null()) return {};
  if (!it->is_object()) return http::bad_request("会员信息格式不正确");
  const nlohmann::json& m = *it;
  if (auto id = m.find("id"); id != m.end() && !id->is_null()) {
    auto value = whole_number(*id);
    if (!value || *value < 0) return http::bad_request("会员信息格式不正确");
    if (*value > 0) r.member_id = value;
  }
  if (auto name = m.find("name"); name != m.end() && name->is_string())
    r.member_name = name->get<std::string>();
  if (auto mobile = m.find("mobile"); mobile != m.end() && mobile->is_string())
    r.member_mobile = mobile->get<std::string>();
  // "-" is how deal_result_json shows a walk-in with no mobile, so getting it back means no
  // mobile.
  if (r.member_mobile == "-") r.member_mobile.clear();
  auto balance = http::read_money(m, "balance", "会员余额");
  // The shown balance only narrows what a commit may take; a value the
  // service cannot read counts as not shown.
  if (balance) r.shown_balance = *balance;
  return {};
}

// An absent or null products key gives an empty cart. Each entry must be an object with a positive
// id and a number from 1 to 99999.
std::expected<void, http::ApiError> read_lines(const nlohmann::json& body, DealRequest& r) {
  auto it = body.find("products");
  if (it == body.end() || it->is_null()) return {};
  if (!it->is_array()) return http::bad_request("项目列表格式不正确");
  if (static_cast<std::int64_t>(it->size()) > kMaxLines) return http::bad_request("单笔订单项目过多");
  for (const nlohmann::json& p : *it) {
    if (!p.is_object()) return http::bad_request("项目列表格式不正确");
    RequestLine line;
    auto id = whole_number(p.value("id", nlohmann::json()));
    if (!id || *id <= 0) return http::bad_request("项目不存在");
    line.product_id = *id;
    auto number = whole_number(p.value("number", nlohmann::json()));
    if (!number || *number < 1) return http::bad_request("数量必须为正整数");
    if (*number > kMaxNumber) return http::bad_request("数量过大");
    line.number = *number;
    const nlohmann::json custom = p.value("is_custom_price", nlohmann::json(false));
    // A boolean is taken as it is; otherwise any nonzero whole number, such as 1 or "1", means
    // custom, and anything unreadable, such as "yes", means not custom.
    line.is_custom_price = custom.is_boolean() ? custom.get<bool>() : whole_number(custom).value_or(0) != 0;
    auto price = http::read_money(p, "price", "售价");
    // The price is read even when the line is not custom, so a malformed price refuses the line
    // either way; it is kept only for a custom line.
    if (!price) return std::unexpected(price.error());
    if (line.is_custom_price) {
      if (!*price) return http::bad_request("请输入售价");
      line.price = **price;
    }
    // When the key is present, whatever it holds goes to read_staff_credits, and that function's
    // error refuses the whole request.
    if (auto staffs = p.find("staffs"); staffs != p.end()) {
      auto credits = commission::read_staff_credits(*staffs);
      if (!credits) return std::unexpected(credits.error());
      line.staffs = std::move(*credits);
    }
    r.lines.push_back(line);
  }
  return {};
}

}  // namespace

// Each check returns at once, so the counter sees the first failing field in reading order.
std::expected<DealRequest, http::ApiError> read_deal_request(const nlohmann::json& body) {
  DealRequest r;
  if (auto m = read_member(body, r); !m) return std::unexpected(m.error());
  if (auto l = read_lines(body, r); !l) return std::unexpected(l.error());
  // A payment that is not an object is ignored. An id that is not a whole number is refused, and a
  // missing or null id leaves payment_id empty.
  if (auto p = body.find("payment"); p != body.end() && p->is_object()) {
    if (auto id = p->find("id"); id != p->end() && !id->is_null()) {
      auto value = whole_number(*id);
      if (!value) return http::bad_request("收款方式不存在");
      r.payment_id = value;
    }
    if (auto name = p->find("name"); name != p->end() && name->is_string())
      r.payment_name = name->get<std::string>();
  }
  const nlohmann::json submit = body.value("submit", nlohmann::json(false));
  // Same rule as is_custom_price: true, 1 or "1" turns it on, and an unreadable value leaves it
  // off.
  r.submit = submit.is_boolean() ? submit.get<bool>() : whole_number(submit).value_or(0) != 0;
  const nlohmann::json use = body.value("use_integral", nlohmann::json(0));
  r.use_integral = use.is_boolean() ? use.get<bool>() : whole_number(use).value_or(0) != 0;
  if (auto coupon = body.find("coupon_id"); coupon != body.end() && !coupon->is_null()) {
    auto value = whole_number(*coupon);
    // 0 is the default and means no coupon; a negative id is refused.
    if (!value || *value < 0) return http::bad_request("优惠券不存在");
    r.coupon_id = *value;
  }
  auto change = http::read_money(body, "change_give", "订单优惠");
  if (!change) return std::unexpected(change.error());
  r.change_give = change->value_or(0);
  if (auto images = body.find("images"); images != body.end() && images->is_array()) {
    // More than 9 entries are refused, counting entries that are not strings, which are then
    // dropped without an error.
    if (images->size() > 9) return http::bad_request("订单图片最多 9 张");
    for (const nlohmann::json& image : *images)
      if (image.is_string()) r.images.push_back(image.get<std::string>());
  }
  if (auto remark = body.find("remark"); remark != body.end() && remark->is_string())
    r.remark = remark->get<std::string>();
  // Checked after reading, so an absent or non-string remark passes as empty.
  if (utf8_length(r.remark) > kMaxRemark) return http::bad_request("备注最多 150 个字");
  auto key = booking::read_booking_key(body);
  if (!key) return http::refused(key.error());
  r.booking_key = *key;
  return r;
}

// Rejects a body that is not an object before copying it, since erase needs an object.
std::expected<DealRequest, http::ApiError> read_quick_amount_request(const nlohmann::json& body) {
  if (!body.is_object()) return http::bad_request("请求格式不正确");
  // The copy keeps the caller's body whole, because price and staffs are still read from it below;
  // read_deal_request ignores both at the top level.
  nlohmann::json common = body;
  common.erase("products");
  // The screen has no order discount.
  common.erase("change_give");
  auto r = read_deal_request(common);
  if (!r) return r;
  auto amount = http::read_money(body, "price", "收款金额");
  if (!amount) return std::unexpected(amount.error());
  if (!*amount || **amount <= 0) return http::bad_request("请输入正确的收款金额");
  if (**amount > core::kMaxOrderFen) return http::bad_request(core::kOrderTooLarge);
  r->quick_amount = true;
  // Aggregate order is product_id 0, price as the amount, number 1, not custom, and no staff, so a
  // body with price "12.50" becomes one line of 1250 fen.
  r->lines = {RequestLine{0, **amount, 1, false, {}}};
  if (auto staffs = body.find("staffs"); staffs != body.end()) {
    auto credits = commission::read_staff_credits(*staffs);
    if (!credits) return std::unexpected(credits.error());
    r->lines.front().staffs = std::move(*credits);
  }
  return r;
}

// Prices of non-custom lines go in as 0 because they are priced from stored data, and a manual
// commission counts only when manual is set. shown_balance, payment_name, submit and the booking
// key stay out.
std::string deal_fingerprint(const DealRequest& r) {
  nlohmann::json lines = nlohmann::json::array();
  for (const RequestLine& l : r.lines) {
    nlohmann::json staffs = nlohmann::json::array();
    for (const commission::StaffCredit& s : l.staffs)
      staffs.push_back({s.staff_id, s.designated, s.manual, s.manual ? s.manual_commission : 0});
    lines.push_back({l.product_id, l.number, l.is_custom_price,
                     l.is_custom_price || r.quick_amount ? l.price : 0, staffs});
  }
  nlohmann::json what = {{"member", r.member_id ? nlohmann::json(*r.member_id) : nlohmann::json()},
                         {"member_name", r.member_name},
                         {"member_mobile", r.member_mobile},
                         {"payment", r.payment_id ? nlohmann::json(*r.payment_id) : nlohmann::json()},
                         {"lines", lines},
                         {"use_integral", r.use_integral},
                         {"coupon", r.coupon_id},
                         {"change_give", r.change_give},
                         {"images", r.images},
                         {"remark", r.remark}};
  // nlohmann::json keeps object keys sorted, so the same request always dumps to the same text and
  // hashes alike.
  return auth::sha256_hex(what.dump());
}

}  // namespace tolvane::deal
