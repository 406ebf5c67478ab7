#pragma once
#include <filesystem>

#include "app/platform_dirs.h"

namespace tolvane {

// <user data dir>/<application identifier>/frontend, or <temp dir>/frontend
// when there is no user data folder. Creates nothing on disk.
std::filesystem::path determine_hot_root(const PlatformDirs& dirs);

}  // namespace tolvane
