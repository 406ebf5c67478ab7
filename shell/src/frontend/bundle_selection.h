#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/builtin_store.h"
#include "frontend/frontend_state.h"

namespace tolvane {

// `version` of the built-in version.json, or "0" when it is missing or not a
// version file.
std::string read_builtin_version(const BuiltinStore& store);

// The hot bundle named by hot_root/current.json, when its index.html exists.
std::optional<ActiveBundle> read_active_bundle(const std::filesystem::path& hot_root);

// The start-up choice: the hot bundle only when it is newer than the
// built-in one. Logs the choice; changes nothing on disk.
std::optional<ActiveBundle> select_bundle(const std::filesystem::path& hot_root,
                                          std::string_view builtin_version);

}  // namespace tolvane
