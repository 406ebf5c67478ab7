#pragma once
// A LIKE pattern matching `words` anywhere, the words taken literally: use
// with `LIKE ? ESCAPE '\'`.
#include <string>
#include <string_view>

namespace tolvane::db {

inline std::string contains_pattern(std::string_view words) {
  std::string pattern = "%";
  for (char c : words) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

}  // namespace tolvane::db
