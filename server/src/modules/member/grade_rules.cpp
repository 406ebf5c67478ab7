/*
 * Turns a discount sent as text, integer or float into the payable percent by parsing its digits
 * by hand, so only whole tenths from 0.1 to 9.9 pass.
 */
#include "modules/member/grade_rules.h"

#include <fmt/format.h>

#include "core/mobile.h"

namespace tolvane::member {

std::expected<std::int64_t, std::string> read_grade_discount(const nlohmann::json& value) {
  constexpr const char* kMissing = "请输入等级折扣";
  constexpr const char* kRange = "等级折扣应为 0.1 到 9.9 折，最多一位小数";
  std::string text;
  if (value.is_string()) {
    text = std::string(core::trim(value.get<std::string>()));
  } else if (value.is_number_integer()) {
    text = fmt::format("{}", value.get<std::int64_t>());
  } else if (value.is_number_float()) {
    text = fmt::format("{}", value.get<double>());
  } else if (!value.is_null()) {
    return std::unexpected(std::string(kRange));
  }
  if (text.empty()) return std::unexpected(std::string(kMissing));
  // The length cap keeps whole from overflowing; "9.5" gives whole 9 and tenths 5, so percent 95.
  if (text.size() > 10) return std::unexpected(std::string(kRange));
  // Whole tenths only: "9", "9.5", "09.50" are fine, "9.55" or "1e1" are not.
  std::int64_t whole = 0, tenths = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) whole = whole * 10 + (text[i] - '0');
  if (i == 0) return std::unexpected(std::string(kRange));
  if (i < text.size()) {
    if (text[i] != '.' || i + 1 == text.size()) return std::unexpected(std::string(kRange));
    for (std::size_t d = i + 1; d < text.size(); ++d) {
      if (text[d] < '0' || text[d] > '9') return std::unexpected(std::string(kRange));
      // Only the first decimal counts and later digits must be zero, so "9.50" passes and "0.05"
      // is refused.
      if (d == i + 1)
        tenths = text[d] - '0';
      else if (text[d] != '0')
        return std::unexpected(std::string(kRange));
    }
  }
  std::int64_t percent = whole * 10 + tenths;
  // "10" gives 100 and "0" gives 0, both outside 1..99.
  if (percent < 1 || percent > 99) return std::unexpected(std::string(kRange));
  return percent;
}

}  // namespace tolvane::member
