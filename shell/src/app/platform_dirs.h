#pragma once
#include <filesystem>
#include <optional>

namespace tolvane {

// The operating system's per-user folders, as far as start-up needs them.
class PlatformDirs {
 public:
  virtual ~PlatformDirs() = default;
  // The folder under which applications keep per-user data (the XDG data
  // home, the roaming AppData folder), or nothing when it cannot be found.
  virtual std::optional<std::filesystem::path> user_data_dir() const = 0;
  virtual std::filesystem::path temp_dir() const = 0;
  // The folder for per-user settings (the XDG config home, the roaming
  // AppData folder); none by default.
  virtual std::optional<std::filesystem::path> user_config_dir() const { return std::nullopt; }
};

}  // namespace tolvane
