#pragma once
// What text the service stores: valid UTF-8 without control characters
// (tab and line breaks aside) and without the bidirectional overrides and
// isolates that make a name read differently from what it holds.
#include <string_view>

namespace tolvane::core {

bool is_valid_utf8(std::string_view text);
// Valid UTF-8 and none of the characters above.
bool is_clean_text(std::string_view text);

}  // namespace tolvane::core
