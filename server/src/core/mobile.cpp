#include "core/mobile.h"

#include <algorithm>

namespace tolvane::core {

bool is_mobile(std::string_view text) {
  // The size test comes first, so text[0] and text[1] are read only on an 11-character text.
  return text.size() == 11 && text[0] == '1' && text[1] >= '3' && text[1] <= '9' &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(kBlanks);
  // The result views the caller's text, so it must not outlive it; an all-blank text gives an
  // empty view.
  return text.substr(first, last - first + 1);
}

}  // namespace tolvane::core
