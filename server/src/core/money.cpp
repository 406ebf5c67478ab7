#include "core/money.h"

#include <fmt/format.h>

namespace tolvane::core {

std::string format_yuan(std::int64_t fen) {
  std::uint64_t magnitude =
      fen < 0 ? static_cast<std::uint64_t>(-(fen + 1)) + 1 : static_cast<std::uint64_t>(fen);
  return fmt::format("{}{}.{:02d}", fen < 0 ? "-" : "", magnitude / 100, magnitude % 100);
}

std::expected<std::int64_t, std::string> parse_yuan(std::string_view text) {
  constexpr std::int64_t kLimitFen = 100'000'000'000;  // a billion yuan
  std::int64_t whole = 0;
  std::size_t i = 0;
  std::size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    whole = whole * 10 + (text[i] - '0');
    // The check runs after each digit, which keeps the value far from overflow; the tenth digit of
    // "1000000000" makes 100,000,000,000 fen and is refused.
    if (whole * 100 >= kLimitFen) return std::unexpected(std::string("金额过大"));
  }
  if (digits == 0) return std::unexpected(std::string("金额格式错误"));
  std::int64_t cents = 0;
  if (i < text.size()) {
    if (text[i] != '.') return std::unexpected(std::string("金额格式错误"));
    ++i;
    std::size_t decimals = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals) {
      if (decimals == 2) return std::unexpected(std::string("金额最多两位小数"));
      cents = cents * 10 + (text[i] - '0');
    }
    if (i != text.size()) return std::unexpected(std::string("金额格式错误"));
    // One decimal means tenths: "12.5" reads cents 5, scales it to 50 and returns 1250.
    if (decimals == 1) cents *= 10;
  }
  return whole * 100 + cents;
}

}  // namespace tolvane::core
