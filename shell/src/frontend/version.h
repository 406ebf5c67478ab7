#pragma once
#include <string_view>

namespace tolvane {

// True when version text `a` is newer than `b`: semantic-version precedence
// when both are semantic versions (leading "v"s ignored), otherwise byte
// order of the texts as given, the longer winning on a common prefix.
bool is_newer_version(std::string_view a, std::string_view b);

}  // namespace tolvane
