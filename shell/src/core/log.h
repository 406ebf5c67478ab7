#pragma once
#include <string_view>

namespace tolvane {

// One line per event on standard output, always prefixed with "[frontend] ".
// Safe to call from any thread: lines never interleave.
void log_line(std::string_view text);

}  // namespace tolvane
