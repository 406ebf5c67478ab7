#pragma once
// Putting outside text into markup safely.
#include <string>
#include <string_view>

namespace tolvane::core {

// `text` with < > & " written as entities, for HTML and XML alike.
std::string escape_markup(std::string_view text);

}  // namespace tolvane::core
