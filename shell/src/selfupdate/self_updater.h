#pragma once
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hotupdate/update_client.h"

namespace tolvane {

struct SelfUpdateConfig {
  std::string endpoint;    // the release description's address
  std::string public_key;  // base64 of the key's two-line text form
  std::string current_version;
  std::string platform;              // key into the description's `platforms`
  std::filesystem::path executable;  // the file that an update replaces
  // Installed by the system's package manager: updates come through it, and
  // the file is never replaced from here.
  bool package_managed = false;
};

// True for an executable the system's package manager owns: one under /usr
// (but not /usr/local, which is the administrator's own).
bool is_package_managed_path(const std::filesystem::path& executable);

// The shell's own settings: the build's endpoint and key, the product
// version and platform, and the running executable. While
// TOLVANE_DESKTOP_UPDATE_BASE is set, the description is taken from
// "<update base>/updater/latest.json" instead, like the UI bundles.
SelfUpdateConfig default_self_update_config();

// An update offered for this platform, newer than the running version.
struct UpdateOffer {
  std::string version;
  std::string current_version;
  std::optional<std::string> date;
  std::optional<std::string> body;  // release notes
  std::string url;
  std::string signature;
  bool package_managed = false;  // to be installed through the package manager
};

std::expected<std::optional<UpdateOffer>, std::string> check_for_update(const SelfUpdateConfig& config);

// Checks again, downloads the package (reporting progress), verifies its
// signature and replaces the executable. Nothing on disk changes unless the
// signature verifies. Fails with "当前已是最新版本" when nothing is offered,
// and without downloading anything when the package manager owns the file.
std::expected<void, std::string> download_and_install(const SelfUpdateConfig& config,
                                                      const DownloadProgress& progress);

// Writes `content` beside `executable`, flushes it to disk and renames it
// over the executable, so that the file is always either the old program
// or the new one.
std::expected<void, std::string> replace_executable(const std::filesystem::path& executable,
                                                    std::string_view content);

// Replaces the process with `executable` run with `args` (args[0] included).
// Returns only when that fails, with the reason.
std::string restart_executable(const std::filesystem::path& executable, const std::vector<std::string>& args);

// The running process's arguments, as it was started.
std::vector<std::string> current_arguments();

}  // namespace tolvane
