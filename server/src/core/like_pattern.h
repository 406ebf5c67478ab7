#pragma once
// A LIKE pattern (with ESCAPE '\') that finds `words` anywhere, the
// wildcards typed taken literally.
#include <string>
#include <string_view>

namespace tolvane::core {

inline std::string contains_pattern(std::string_view words) {
  std::string pattern = "%";
  for (char c : words) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

}  // namespace tolvane::core
