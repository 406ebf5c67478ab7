/*
 * Converts products between a database row, the ProductRecord struct and the JSON the API returns.
 * record_from_row fills a record from a kProductSelect row. apply_request lays a request body over
 * a record, changing only the keys the body contains and checking each one along with the fields
 * it depends on. product_json builds the reply from a row. Prices are kept as integer fen, null
 * when unset, and formatted as yuan text only on output; applying a body to a record loaded by
 * record_from_row leaves the fields the body omits as they are stored.
 */
#include "modules/product/product_record.h"

#include <charconv>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/mobile.h"
#include "core/money.h"
#include "core/text_rules.h"
#include "http/fields.h"
#include "http/money_field.h"

namespace tolvane::product {

// The trailing space lets callers append WHERE or ORDER BY directly. The LEFT JOIN keeps products
// with no category, whose category_name is then null.
const char* const kProductSelect =
    "SELECT p.*, c.name AS category_name FROM products p LEFT JOIN product_categories c ON c.id = "
    "p.category_id ";

namespace {

// Keeps a null price apart from a price of 0 fen.
std::optional<std::int64_t> optional_fen(const db::Row& row, std::string_view column) {
  if (row.is_null(column)) return std::nullopt;
  return row.integer(column);
}

nlohmann::json money_or_null(const std::optional<std::int64_t>& fen) {
  return fen ? nlohmann::json(core::format_yuan(*fen)) : nlohmann::json(nullptr);
}

// Present fields only; a null or empty value clears.
std::expected<void, http::ApiError> read_text(const nlohmann::json& body, const char* field,
                                              std::string& target, std::size_t limit, const char* label) {
  // A missing key leaves target untouched, whereas null or blank text clears it.
  auto it = body.find(field);
  if (it == body.end()) return {};
  if (it->is_null()) {
    target.clear();
    return {};
  }
  if (!it->is_string()) return http::bad_request(fmt::format("参数 {} 格式错误，应为文本", field));
  target = std::string(core::trim(it->get<std::string>()));
  if (core::char_count(target) > limit) return http::bad_request(fmt::format("{}最多 {} 个字", label, limit));
  return {};
}

std::expected<void, http::ApiError> read_whole(const nlohmann::json& body, const char* field,
                                               std::int64_t& target, const char* label) {
  auto it = body.find(field);
  if (it == body.end()) return {};
  std::optional<std::int64_t> value;
  // Null or blank text means 0, numbers go through http::whole_number and booleans give 1 or 0.
  // Other text must parse completely: "12" gives 12, but "1.5" fails. Anything else, such as an
  // array, leaves value empty and is rejected.
  if (it->is_null() || (it->is_string() && core::trim(it->get<std::string>()).empty())) {
    value = 0;
  } else if (it->is_number()) {
    value = http::whole_number(*it);
  } else if (it->is_boolean()) {
    value = it->get<bool>() ? 1 : 0;
  } else if (it->is_string()) {
    std::string_view text = core::trim(it->get<std::string>());
    std::int64_t parsed = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec == std::errc() && end == text.data() + text.size()) value = parsed;
  }
  if (!value) return http::bad_request(fmt::format("{}应为整数", label));
  // This range applies to every whole-number field, type included, so a type of -1 gets the range
  // message before the type check runs.
  if (*value < 0 || *value > 1'000'000'000)
    return http::bad_request(fmt::format("{}应在 0 到 1000000000 之间", label));
  target = *value;
  return {};
}

std::expected<void, http::ApiError> read_price(const nlohmann::json& body, const char* field,
                                               std::optional<std::int64_t>& target, const char* label) {
  // Only a missing key keeps the loaded price; a key that is present, even as null, is handed to
  // http::read_money.
  if (!body.contains(field)) return {};
  auto fen = http::read_money(body, field, label);
  if (!fen) return std::unexpected(fen.error());
  target = *fen;
  return {};
}

}  // namespace

ProductRecord record_from_row(const db::Row& row) {
  ProductRecord r;
  r.type = row.integer("type");
  r.name = row.text("name");
  r.bar_code = row.text("bar_code");
  if (!row.is_null("category_id")) r.category_id = row.integer("category_id");
  // Parsing with exceptions turned off yields a discarded value for malformed text, so bad stored
  // JSON or a non-array becomes an empty list instead of throwing.
  r.images = nlohmann::json::parse(row.text("images"), nullptr, false);
  if (!r.images.is_array()) r.images = nlohmann::json::array();
  r.price = optional_fen(row, "price");
  r.member_price = optional_fen(row, "member_price");
  r.cost_price = optional_fen(row, "cost_price");
  r.original_price = optional_fen(row, "original_price");
  r.stock = row.integer("stock");
  r.stock_warn = row.integer("stock_warn");
  r.online = row.integer("online");
  r.integral_switch = row.integer("integral_switch");
  r.integral = row.integer("integral");
  r.cover = row.text("cover");
  r.description = row.text("description");
  r.subtitle = row.text("subtitle");
  r.unit = row.text("unit");
  r.remark = row.text("remark");
  r.content = row.text("content");
  return r;
}

std::expected<void, http::ApiError> apply_request(ProductRecord& r, const nlohmann::json& body) {
  if (auto ok = read_whole(body, "type", r.type, "产品类型"); !ok) return ok;
  // This checks the resulting value, so it also catches an invalid stored type when the body omits
  // type.
  if (r.type != 1 && r.type != 2) return http::bad_request("产品类型只能是产品或服务");
  if (auto ok = read_text(body, "name", r.name, 30, "产品名称"); !ok) return ok;
  if (r.name.empty()) return http::bad_request("请输入产品名称");
  if (auto ok = read_text(body, "bar_code", r.bar_code, 30, "产品条码"); !ok) return ok;
  if (auto it = body.find("category_id"); it != body.end()) {
    if (it->is_null()) {
      r.category_id.reset();
    } else if (!it->is_number_integer()) {
      return http::bad_request("参数 category_id 格式错误，应为整数");
    } else {
      std::int64_t id = it->get<std::int64_t>();
      // A zero or negative id clears the category just as null does. The id is not checked against
      // the store's categories here.
      r.category_id = id > 0 ? std::optional<std::int64_t>(id) : std::nullopt;
    }
  }
  if (auto it = body.find("images"); it != body.end()) {
    // A null images value means an empty list. Each entry must be a string of 1 to 500 bytes, with
    // at most 20 entries.
    nlohmann::json images = it->is_null() ? nlohmann::json::array() : *it;
    if (!images.is_array()) return http::bad_request("产品图片地址格式错误");
    if (images.size() > 20) return http::bad_request("产品图片最多 20 张");
    for (const auto& image : images)
      if (!image.is_string() || image.get<std::string>().empty() || image.get<std::string>().size() > 500)
        return http::bad_request("产品图片地址格式错误");
    r.images = std::move(images);
  }
  if (auto ok = read_price(body, "price", r.price, "产品价格"); !ok) return ok;
  // The price is required even when the body leaves it out, because the record itself must already
  // have one.
  if (!r.price) return http::bad_request("请输入产品价格");
  if (auto ok = read_price(body, "member_price", r.member_price, "会员价"); !ok) return ok;
  if (auto ok = read_price(body, "cost_price", r.cost_price, "成本价"); !ok) return ok;
  if (auto ok = read_price(body, "original_price", r.original_price, "划线价"); !ok) return ok;
  if (auto ok = read_whole(body, "stock", r.stock, "库存"); !ok) return ok;
  if (auto ok = read_whole(body, "stock_warn", r.stock_warn, "库存预警"); !ok) return ok;
  if (auto ok = read_whole(body, "online", r.online, "上架状态"); !ok) return ok;
  if (auto ok = read_whole(body, "integral_switch", r.integral_switch, "积分兑换"); !ok) return ok;
  if (auto ok = read_whole(body, "integral", r.integral, "积分价格"); !ok) return ok;
  // These are normalised after the range check, so any value from 1 to 1000000000 is stored as 1;
  // for example, online 5 becomes 1.
  r.online = r.online != 0;
  r.integral_switch = r.integral_switch != 0;
  // Turning on points redemption requires a positive points price, whether that price comes from
  // the body or from the record.
  if (r.integral_switch && r.integral <= 0) return http::bad_request("请输入兑换所需积分");
  // Services are not counted in stock.
  if (r.type == 2) r.stock = 0;
  // The JSON key doubles as the label in the error message, and each limit counts characters after
  // trimming.
  for (auto [field, target, limit] : {std::tuple{"cover", &r.cover, 500},
                                      {"description", &r.description, 200},
                                      {"subtitle", &r.subtitle, 100},
                                      {"unit", &r.unit, 10},
                                      {"remark", &r.remark, 200},
                                      {"content", &r.content, 20000}}) {
    if (auto ok = read_text(body, field, *target, static_cast<std::size_t>(limit), field); !ok) return ok;
  }
  return {};
}

// sales_count, id and the timestamps are read straight from the row rather than from
// ProductRecord, so apply_request never changes them.
nlohmann::json product_json(const db::Row& row) {
  ProductRecord r = record_from_row(row);
  nlohmann::json category = nullptr;
  // The category object appears only when the join found a row. A category_id whose category no
  // longer exists keeps category_id in the reply but gives category null.
  if (r.category_id && !row.is_null("category_name"))
    category = {{"id", *r.category_id}, {"name", row.text("category_name")}};
  std::string cover = r.cover;
  // An empty cover falls back to the first image.
  if (cover.empty() && !r.images.empty()) cover = r.images.front().get<std::string>();
  return {{"id", row.integer("id")},
          {"type", r.type},
          {"name", r.name},
          {"bar_code", r.bar_code},
          {"category_id", r.category_id ? nlohmann::json(*r.category_id) : nlohmann::json(nullptr)},
          {"category", category},
          {"images", r.images},
          {"price", money_or_null(r.price)},
          {"member_price", money_or_null(r.member_price)},
          {"cost_price", money_or_null(r.cost_price)},
          {"original_price", money_or_null(r.original_price)},
          {"stock", r.stock},
          {"stock_warn", r.stock_warn},
          {"sales_count", row.integer("sales_count")},
          {"online", r.online},
          {"integral_switch", r.integral_switch},
          {"integral", r.integral},
          {"cover", cover},
          {"description", r.description},
          {"subtitle", r.subtitle},
          {"unit", r.unit},
          {"remark", r.remark},
          {"content", r.content},
          {"created_at", core::format_time(row.integer("created_at"))},
          {"updated_at", core::format_time(row.integer("updated_at"))}};
}

}  // namespace tolvane::product
