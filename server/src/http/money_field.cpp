#include "http/money_field.h"

#include <fmt/format.h>

#include "core/mobile.h"
#include "core/money.h"

namespace tolvane::http {

std::expected<std::optional<std::int64_t>, http::ApiError> read_money(const nlohmann::json& body,
                                                                      std::string_view field,
                                                                      std::string_view label) {
  auto it = body.find(field);
  if (it == body.end() || it->is_null()) return std::optional<std::int64_t>{};
  std::string text;
  if (it->is_string()) {
    text = std::string(core::trim(it->get<std::string>()));
    if (text.empty()) return std::optional<std::int64_t>{};
  } else if (it->is_number_integer()) {
    text = fmt::format("{}", it->get<std::int64_t>());
  } else if (it->is_number_float()) {
    // The shortest text that reads back as the same double: 12.5 stays
    // "12.5", while 0.1 + 0.2 shows its third decimal and is refused.
    text = fmt::format("{}", it->get<double>());
  } else {
    return http::bad_request(fmt::format("{}格式不正确", label));
  }
  auto fen = core::parse_yuan(text);
  if (!fen) {
    // parse_yuan words its refusals for a bare amount; here they name the field.
    std::string_view why = fen.error() == "金额最多两位小数" ? "最多两位小数"
                           : fen.error() == "金额过大"       ? "过大"
                                                             : "格式不正确";
    return http::bad_request(fmt::format("{}{}", label, why));
  }
  return std::optional<std::int64_t>{*fen};
}

}  // namespace tolvane::http
