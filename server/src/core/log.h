#pragma once
// One line per event on standard output: "[server] <area> <text>".
#include <string_view>

namespace tolvane::core {

void log_line(std::string_view area, std::string_view text);

}  // namespace tolvane::core
