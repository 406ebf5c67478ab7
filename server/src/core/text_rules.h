#pragma once
// Checks shared by the member form and the member import (dates: core/clock.h).
#include <cstddef>
#include <string_view>

namespace tolvane::core {

// Characters as a person counts them (UTF-8 code points).
std::size_t char_count(std::string_view text);

}  // namespace tolvane::core
