#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// UTF-8 to the NUL-terminated UTF-16 the wide API takes.
std::wstring to_wide(std::string_view text);

// UTF-16 to UTF-8; nullopt when `text` holds unpaired surrogates.
std::optional<std::string> to_utf8(std::wstring_view text);

// The system's own message for an error code, without the trailing line
// break; the code itself when the system has no text for it.
std::string system_error_text(DWORD code);

}  // namespace tolvane
