#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace tolvane {

// The whole content of `path` when it is an existing regular file that can be
// read to the end; anything else (missing, a folder, no permission, a read
// error) is nothing, so the caller falls through to the next source.
std::optional<std::string> read_regular_file(const std::filesystem::path& path);

}  // namespace tolvane
