/*
 * Checks and stores a store's profile from a JSON form, and reads it back as JSON. Text fields
 * come in through text_field, which trims them and treats a missing or non-string value as empty.
 * Their lengths are checked in characters against the kTexts table. Picture fields must pass
 * is_picture_address. The image list is saved as JSON text in one column, and load_profile parses
 * it back, falling back to an empty list when the stored text is not a JSON array. An industry is
 * written only after it is found in the industries table.
 */
#include "modules/account/store_profile.h"

#include <optional>

#include "core/mobile.h"
#include "core/text_rules.h"

namespace tolvane::store_profile {

namespace {

// Bounds the image list. kMaxAddress bounds each picture address in bytes, which is a separate
// limit from the 50-character store address in kTexts.
constexpr std::size_t kMaxImages = 5;
constexpr std::size_t kMaxAddress = 500;

// One length rule: the form field, its maximum in characters, and the message sent when that
// maximum is passed.
struct TextRule {
  const char* field;
  std::size_t max_chars;
  const char* too_long;
};

// Checked in this order, and the first field over its limit decides the reply. For example, a
// 31-character name together with a 200-character introduction reports only the name.
constexpr TextRule kTexts[] = {
    {"name", 30, "店铺名称不能超过30个字"},
    {"address", 50, "门店地址不能超过50个字"},
    {"contact_name", 10, "联系人不能超过10个字"},
    {"contact_wechat", 30, "微信号不能超过30个字"},
    {"province", 20, "省份名称过长"},
    {"city", 20, "城市名称过长"},
    {"area", 20, "区县名称过长"},
    {"introduction", 180, "门店简介不能超过180个字"},
};

// A number sent as a field, such as "name": 5, reads as "", just as if the field were missing.
std::string text_field(const nlohmann::json& form, const char* name) {
  auto it = form.find(name);
  return it != form.end() && it->is_string() ? std::string(core::trim(it->get<std::string>()))
                                             : std::string();
}

// Pictures are addresses this service stored or plain web addresses; nothing
// else goes into an <img> of another user's page.
bool is_picture_address(const std::string& text) {
  // Length is checked first, so an over-long address is refused whatever it starts with. The empty
  // string passes, which lets a form clear a picture. Any other scheme, such as "data:", is
  // refused.
  if (text.size() > kMaxAddress) return false;
  return text.empty() || text.starts_with("/") || text.starts_with("https://") || text.starts_with("http://");
}

}  // namespace

// The LEFT JOIN keeps a store with no industry. In that case both industry_id and industry come
// out as JSON null.
std::expected<nlohmann::json, std::string> load_profile(db::Database& db, std::int64_t store_id) {
  auto row = db.query_one(
      "SELECT s.id, s.name, s.avatar, s.industry_id, s.is_main, s.province, s.city, s.area, s.address, "
      "s.contact_name, "
      "s.contact_mobile, s.contact_wechat, s.official_account_qrcode, s.images, s.introduction, i.name AS "
      "industry_name "
      "FROM stores s LEFT JOIN industries i ON i.id = s.industry_id WHERE s.id = ?",
      {store_id});
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected("store missing");
  const db::Row& r = **row;
  // Parsed without exceptions: text that is not JSON yields a discarded value, and the next line
  // turns that, or any non-array, into an empty list.
  nlohmann::json images = nlohmann::json::parse(r.text("images"), nullptr, false);
  if (!images.is_array()) images = nlohmann::json::array();
  nlohmann::json industry = r.is_null("industry_id") ? nlohmann::json(nullptr)
                                                     : nlohmann::json{{"id", r.integer("industry_id")},
                                                                      {"name", r.text("industry_name")}};
  return nlohmann::json{{"id", r.integer("id")},
                        {"name", r.text("name")},
                        {"avatar", r.text("avatar")},
                        {"industry_id", r.is_null("industry_id") ? nlohmann::json(nullptr)
                                                                 : nlohmann::json(r.integer("industry_id"))},
                        {"industry", industry},
                        {"is_main", r.integer("is_main") != 0},
                        {"province", r.text("province")},
                        {"city", r.text("city")},
                        {"area", r.text("area")},
                        {"address", r.text("address")},
                        {"contact_name", r.text("contact_name")},
                        {"contact_mobile", r.text("contact_mobile")},
                        {"contact_wechat", r.text("contact_wechat")},
                        {"official_account_qrcode", r.text("official_account_qrcode")},
                        {"images", images},
                        {"introduction", r.text("introduction")}};
}

// Nothing is written until every check passes, so a rejected form leaves the store as it was.
// is_main and brand_id are not in the UPDATE.
std::expected<void, http::ApiError> save_profile(db::Database& db, std::int64_t store_id,
                                                 const nlohmann::json& form) {
  if (!form.is_object()) return http::bad_request("店铺信息格式错误");
  std::string name = text_field(form, "name");
  if (name.empty()) return http::bad_request("请输入店铺名称");
  // The name is also length-checked here, since "name" is the first rule in kTexts.
  for (const TextRule& rule : kTexts)
    if (core::char_count(text_field(form, rule.field)) > rule.max_chars)
      return http::bad_request(rule.too_long);
  std::string mobile = text_field(form, "contact_mobile");
  // Counted in bytes and limited to digits only, so an empty value passes. "13800138000" passes,
  // "138-0013" is refused, and a 12-digit number is refused.
  if (mobile.size() > 11 || mobile.find_first_not_of("0123456789") != std::string::npos)
    return http::bad_request("联系电话只能是不超过11位的数字");
  std::string avatar = text_field(form, "avatar");
  std::string qrcode = text_field(form, "official_account_qrcode");
  if (!is_picture_address(avatar) || !is_picture_address(qrcode)) return http::bad_request("图片地址无效");
  // A missing images field and an explicit null both mean no images. Any other non-array is
  // refused with the image-count message.
  nlohmann::json images = form.value("images", nlohmann::json::array());
  if (images.is_null()) images = nlohmann::json::array();
  if (!images.is_array() || images.size() > kMaxImages) return http::bad_request("门店图片最多5张");
  // Unlike the avatar, each listed image must be non-empty. An empty string in the list is refused
  // even though is_picture_address accepts it.
  for (const auto& image : images)
    if (!image.is_string() || image.get<std::string>().empty() ||
        !is_picture_address(image.get<std::string>()))
      return http::bad_request("图片地址无效");
  // Stays an empty db::Value unless a positive integer names an existing industry. A missing,
  // zero, negative or non-integer industry_id therefore clears the store's industry rather than
  // being refused.
  db::Value industry;
  if (auto it = form.find("industry_id");
      it != form.end() && it->is_number_integer() && it->get<std::int64_t>() > 0) {
    auto found = db.query_one("SELECT id FROM industries WHERE id = ?", {it->get<std::int64_t>()});
    if (!found) return http::internal_error(found.error());
    if (!*found) return http::bad_request("行业不存在");
    industry = it->get<std::int64_t>();
  }
  // Every profile column is overwritten. A field left out of the form is saved as "", not kept.
  auto saved = db.query(
      "UPDATE stores SET name = ?, avatar = ?, industry_id = ?, province = ?, city = ?, area = ?, address = "
      "?, "
      "contact_name = ?, contact_mobile = ?, contact_wechat = ?, official_account_qrcode = ?, images = ?, "
      "introduction = ? WHERE id = ?",
      {name, avatar, industry, text_field(form, "province"), text_field(form, "city"),
       text_field(form, "area"), text_field(form, "address"), text_field(form, "contact_name"), mobile,
       text_field(form, "contact_wechat"), qrcode, images.dump(), text_field(form, "introduction"),
       store_id});
  if (!saved) return http::internal_error(saved.error());
  return {};
}

}  // namespace tolvane::store_profile
