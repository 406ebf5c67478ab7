#pragma once
// The one home of the service's bounds on money and points, and of checked
// arithmetic on them. A figure outside these bounds is a typing slip or an
// attack, never a sale; refusing it with a clear text keeps every sum the
// service keeps far from the 64-bit edge, where SQLite would silently turn
// an integer into a real.
#include <cstdint>
#include <optional>

namespace tolvane::core {

// One order (and each of its lines) at most ¥1,000,000.00.
inline constexpr std::int64_t kMaxOrderFen = 100'000'000;
inline constexpr const char* kOrderTooLarge = "订单金额过大，单笔订单不能超过 1000000 元";
// A member's points and lifetime totals stay below these.
inline constexpr std::int64_t kMaxPoints = 1'000'000'000'000;
inline constexpr std::int64_t kMaxMemberTotalFen = 1'000'000'000'000'000;
inline constexpr const char* kPointsFull = "会员积分已达上限";
// Points earned per yuan, and points that pay one yuan.
inline constexpr std::int64_t kMaxPointsRate = 10'000;

inline std::optional<std::int64_t> checked_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
  return out;
}

inline std::optional<std::int64_t> checked_mul(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
  return out;
}

}  // namespace tolvane::core
