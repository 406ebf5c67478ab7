#pragma once
#include <optional>
#include <string_view>

namespace tolvane {

// The part of the last path component after its last ".", when that "." is
// not the component's first character ("a." has the empty extension,
// ".hidden" has none). Both "/" and "\" end a component.
std::optional<std::string_view> file_extension(std::string_view name);

// MIME type for a file name by its extension, ignoring case;
// "application/octet-stream" for no extension or an unknown one.
std::string_view mime_type_for(std::string_view name);

}  // namespace tolvane
