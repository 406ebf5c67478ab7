#pragma once
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// Unpacks `archive` (a ZIP held in memory) into hot_root/<version>.tmp, moves
// it to hot_root/<version>, records it in current.json and prunes older
// bundle folders. Fails with the user-facing text of the step that failed.
//
// Killing the process at any moment leaves a hot root whose current.json
// names a complete bundle: files are only ever written below the .tmp
// folder, the folder becomes visible by one rename, and current.json is
// replaced by another.
std::expected<void, std::string> install_bundle(const std::filesystem::path& hot_root,
                                                std::string_view version, std::string_view archive);

// Deletes every bundle folder of the hot root but `kept` and the one other
// with the greatest name. Folders ending in ".tmp" are never touched.
void prune_old_versions(const std::filesystem::path& hot_root, std::string_view kept);

// An archive entry's name as a relative path below the unpacking folder, or
// none when the entry must be skipped (NUL, root, drive, or leaving the top
// through ".."). Both "/" and "\" separate components.
std::optional<std::filesystem::path> safe_entry_path(std::string_view name);

}  // namespace tolvane
