/*
 * Resolves the user's data, config and temporary folders from environment variables.
 * absolute_variable treats a variable that is unset, or not an absolute path, as absent. Each
 * folder then falls back to one under $HOME, and to none if HOME is also unusable.
 */
#include "platform/linux/xdg_dirs.h"

#include <cstdlib>
#include <system_error>

namespace tolvane::linux_host {

namespace {
std::optional<std::filesystem::path> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::filesystem::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}
}  // namespace

std::optional<std::filesystem::path> XdgDirs::user_data_dir() const {
  if (auto data = absolute_variable("XDG_DATA_HOME")) return data;
  if (auto home = absolute_variable("HOME")) return *home / ".local" / "share";
  return std::nullopt;
}

std::optional<std::filesystem::path> XdgDirs::user_config_dir() const {
  if (auto config = absolute_variable("XDG_CONFIG_HOME")) return config;
  if (auto home = absolute_variable("HOME")) return *home / ".config";
  return std::nullopt;
}

std::filesystem::path XdgDirs::temp_dir() const {
  std::error_code error;
  auto dir = std::filesystem::temp_directory_path(error);
  // temp_directory_path fails when the folder it finds does not exist or is not a directory; the
  // fallback keeps the result non-empty.
  if (error) return "/tmp";
  return dir;
}

}  // namespace tolvane::linux_host
