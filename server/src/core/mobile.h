#pragma once
#include <string_view>

namespace tolvane::core {

// A mainland mobile number: 11 digits, a leading 1, then 3 to 9.
bool is_mobile(std::string_view text);
// `text` without blanks around it.
std::string_view trim(std::string_view text);

}  // namespace tolvane::core
