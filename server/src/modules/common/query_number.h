#pragma once
// A whole number from a GET request's query, for paging parameters.
#include <cstdint>
#include <string>

#include "http/request_context.h"

namespace tolvane::common {

// The parameter `name` kept within [low, high]; `fallback` when it is
// missing or not a plain number.
inline std::int64_t query_number(const http::RequestContext& ctx, const std::string& name,
                                 std::int64_t fallback, std::int64_t low, std::int64_t high) {
  std::string text = ctx.query(name);
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return fallback;
  std::int64_t value = std::stoll(text);
  return value < low ? low : value > high ? high : value;
}

}  // namespace tolvane::common
