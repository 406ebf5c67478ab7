/*
 * Reads typed values out of a JSON request object and keeps only the first problem it finds, so a
 * later reader never replaces an earlier message. find treats an absent key and a JSON null alike,
 * which is why null falls back like a missing field. The required readers check for presence first
 * and then reuse the optional readers for the type checks.
 */
#include "http/fields.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/text_check.h"

namespace tolvane::http {

const nlohmann::json* Fields::find(std::string_view name) const {
  auto it = object_.find(name);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

void Fields::missing(std::string_view name) {
  // Only the first error is kept; later calls leave it as it is.
  if (!error_) error_ = ApiError{kBadRequest, fmt::format("缺少参数 {}", name)};
}

namespace {
// Control and direction-override characters would be stored and shown to
// the next user as something other than what they are.
bool clean(const nlohmann::json& text) {
  return core::is_clean_text(text.get_ref<const std::string&>());
}
}  // namespace

void Fields::wrong_type(std::string_view name, std::string_view expected) {
  if (!error_) error_ = ApiError{kBadRequest, fmt::format("参数 {} 格式错误，应为{}", name, expected)};
}

std::string Fields::text(std::string_view name) {
  const nlohmann::json* value = find(name);
  if (!value) {
    missing(name);
    return {};
  }
  // On a wrong type or unclean text this returns the empty fallback with the error recorded.
  return optional_text(name, {});
}

std::string Fields::optional_text(std::string_view name, std::string fallback) {
  const nlohmann::json* value = find(name);
  if (!value) return fallback;
  if (!value->is_string()) {
    wrong_type(name, "文本");
    return fallback;
  }
  if (!clean(*value)) {
    wrong_type(name, "不含控制字符的文本");
    return fallback;
  }
  return value->get<std::string>();
}

std::optional<std::int64_t> whole_number(const nlohmann::json& value) {
  // An unsigned number past the signed range would wrap to a negative id.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) {
    return std::nullopt;
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    double d = value.get<double>();
    // 3.0 gives 3 and 3.5 gives nothing; 1e16 is rejected even though it is whole.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9e15) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<std::int64_t> Fields::optional_integer(std::string_view name) {
  const nlohmann::json* value = find(name);
  if (!value) return std::nullopt;
  auto number = whole_number(*value);
  if (!number) wrong_type(name, "整数");
  return number;
}

std::int64_t Fields::integer(std::string_view name) {
  if (!find(name)) {
    missing(name);
    return 0;
  }
  // A present value of the wrong type answers 0, with the error already recorded.
  return optional_integer(name).value_or(0);
}

bool Fields::flag(std::string_view name, bool fallback) {
  const nlohmann::json* value = find(name);
  if (!value) return fallback;
  if (value->is_boolean()) return value->get<bool>();
  // Integer 0 is false and any other integer true; strings and floats such as 1.0 are wrong types.
  if (value->is_number_integer()) return value->get<std::int64_t>() != 0;
  wrong_type(name, "布尔值");
  return fallback;
}

}  // namespace tolvane::http
