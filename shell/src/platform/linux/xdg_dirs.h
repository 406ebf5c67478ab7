#pragma once
#include "app/platform_dirs.h"

namespace tolvane::linux_host {

// $XDG_DATA_HOME, else $HOME/.local/share; $XDG_CONFIG_HOME, else
// $HOME/.config; relative values are ignored as the XDG rules say. The
// temporary folder is $TMPDIR or /tmp.
class XdgDirs final : public PlatformDirs {
 public:
  std::optional<std::filesystem::path> user_data_dir() const override;
  std::filesystem::path temp_dir() const override;
  std::optional<std::filesystem::path> user_config_dir() const override;
};

}  // namespace tolvane::linux_host
