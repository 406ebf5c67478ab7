#pragma once
// Which file of the releases folder a request under /desktop/ names. The
// channel holds two flat folders, frontend/ (bundle manifest and archives)
// and updater/ (release description and packages); nothing else of the
// folder is ever handed out.
#include <filesystem>
#include <optional>
#include <string_view>

namespace tolvane::modules::updates {

// `rest` is the request path after "/desktop/", already percent-decoded.
// Answers the file inside `releases` it names, or nothing for any other
// shape (other folders, dot names, separators, links leading outside).
std::optional<std::filesystem::path> release_file(const std::filesystem::path& releases,
                                                  std::string_view rest);

// The media type the channel answers a file with.
std::string_view release_content_type(std::string_view name);

}  // namespace tolvane::modules::updates
