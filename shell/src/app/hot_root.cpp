/*
 * Builds the hot root only as a path from the platform folders, with the temp folder used solely
 * as the fallback.
 */
#include "app/hot_root.h"

#include "core/product.h"

namespace tolvane {

std::filesystem::path determine_hot_root(const PlatformDirs& dirs) {
  if (auto data = dirs.user_data_dir()) {
    return *data / std::string(product::identifier) / "frontend";
  }
  return dirs.temp_dir() / "frontend";
}

}  // namespace tolvane
