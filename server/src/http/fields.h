#pragma once
// Typed readers over a JSON request body. Each reader returns a usable value
// and remembers the first failure, so a handler reads all its fields and
// checks error() once:
//
//   Fields f = ctx.body();
//   auto mobile = f.text("mobile");
//   auto store_id = f.integer("store_id");
//   if (auto e = f.error()) return std::unexpected(*e);
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http/api_result.h"

namespace tolvane::http {

// A JSON whole number: an integer within the signed 64-bit range, or a
// float without fraction within ±9e15 (where doubles are still exact).
// Anything else, NaN and values past the range included, gives nothing:
// converting those would wrap or be undefined.
std::optional<std::int64_t> whole_number(const nlohmann::json& value);

class Fields {
 public:
  explicit Fields(const nlohmann::json& object) : object_(object) {}

  // Required text; blanks around it are kept, callers trim where they mean to.
  std::string text(std::string_view name);
  // Optional text: missing or null gives `fallback`.
  std::string optional_text(std::string_view name, std::string fallback = {});
  // Required whole number (a JSON integer, or a float without fraction).
  std::int64_t integer(std::string_view name);
  std::optional<std::int64_t> optional_integer(std::string_view name);
  bool flag(std::string_view name, bool fallback);

  const std::optional<ApiError>& error() const { return error_; }

 private:
  const nlohmann::json* find(std::string_view name) const;
  void missing(std::string_view name);
  void wrong_type(std::string_view name, std::string_view expected);

  const nlohmann::json& object_;
  std::optional<ApiError> error_;
};

}  // namespace tolvane::http
